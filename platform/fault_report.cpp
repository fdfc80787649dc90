/*
 * Builds the caption and text of a fault message from a RuntimeFault and shows them in a modal
 * warning box.
 */
#include "platform/fault_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/fault.h"

QString faultReportCaption()
{
    QString name = QCoreApplication::applicationName();
    // The argument list is checked first because constFirst needs a non-empty list.
    if (name.isEmpty() && !QCoreApplication::arguments().isEmpty())
        name = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();
    return name + QStringLiteral(".EXE");
}

QString faultReportText(const RuntimeFault& fault)
{
    // asprintf reads the format as UTF-8, which the Japanese characters in it rely on.
    QString text = QString::asprintf("\r\n%s [%u行]:エラー[%d]", kFaultModuleName, fault.line(),
                                     fault.error());
    const std::string description = faultDescription(fault.error());
    if (!description.empty())
        text += QStringLiteral("\r\n") + QString::fromStdString(description);
    return text;
}

void showFaultReport(QWidget* owner, const RuntimeFault& fault)
{
    QMessageBox box(QMessageBox::Warning, faultReportCaption(), faultReportText(fault),
                    QMessageBox::Ok, owner);
    // Blocks until the user closes the box.
    box.exec();
}
