#include "platform/qt_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QRegularExpression>

QStringList filterPatterns(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1)
        .split(QRegularExpression(QStringLiteral("[,; ]+")), Qt::SkipEmptyParts);
}

namespace {

// Qt's save dialog takes a name in a folder that does not exist; this one refuses it
// as the open dialog refuses a missing file.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && !files.isEmpty()) {
            const QFileInfo chosen(files.constFirst());
            if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1\nFolder not found.\nPlease verify the correct path was given.")
                                         .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::string QtDialogs::run(bool save, const std::string& title, const std::string& initialName,
                           const std::string& filter)
{
    FileDialog dialog(owner_, QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString());
    dialog.setWindowTitle(QString::fromStdString(title));

    // One entry shown by the whole filter text. Qt would split the patterns on blanks
    // only ("*.bmp," would match nothing), so the dialog's model gets them from here,
    // and choosing the entry again must not bring Qt's reading back.
    const QString filterText = QString::fromStdString(filter);
    const QStringList patterns = filterPatterns(filterText);
    dialog.setNameFilter(filterText);
    auto* model = dialog.findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (combo)
        QObject::disconnect(combo, SIGNAL(activated(int)), &dialog, nullptr);
    if (model)
        model->setNameFilters(patterns);

    if (!initialName.empty())
        dialog.selectFile(QString::fromStdString(initialName));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return kDialogCancelled;
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath().toStdString();
}

std::string QtDialogs::openSaveDialog(const std::string& title, const std::string& initialName,
                                      const std::string& filter)
{
    return run(true, title, initialName, filter);
}

std::string QtDialogs::openFileDialog(const std::string& title, const std::string& initialName,
                                      const std::string& filter)
{
    return run(false, title, initialName, filter);
}
