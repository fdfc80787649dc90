/*
 * Works Qt's file dialogs as a user would and checks what QtDialogs returns and what the main
 * window's buttons write into its boxes. Opening a dialog does not return until the dialog is
 * closed, so a test first hands whenModal the actions for the dialog and only then makes the call.
 * The actions note what they see in local variables, which are checked after the call has come
 * back. The DialogsTest fixture supplies the folder of files, and ButtonDialogsTest puts a
 * MainForm on top and collects the faults it reports.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "app/main_form.h"
#include "gui_test_support.h"
#include "hang_guard.h"
#include "platform/fault.h"
#include "platform/qt_dialogs.h"

namespace {

const std::string kSaveTitle = " Input or Selection of File Name (without extension), etc.  ";
const std::string kSaveFilter = "Image, Numerical (*.bmp, *.csv)";
const std::string kOpenTitle = " Selection of File ";
const std::string kOpenFilter = "Numerical (*.csv)";

// Returns the names a user could pick in the dialog, sorted so that the order of listing does not
// matter. The model covers more than the shown folder, hence the count of rows below the view's
// root index. Rows that are present but disabled are left out.
QStringList listed(QFileDialog* d)
{
    auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (view->model()->flags(index) & Qt::ItemIsEnabled)
            names << index.data().toString();
    }
    names.sort();
    return names;
}

QLineEdit* fileNameEdit(QFileDialog* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void typeAndEnter(QFileDialog* d, const QString& path)
{
    QLineEdit* edit = fileNameEdit(d);
    // keyClicks adds to the text already present, so any suggested name has to go first.
    edit->clear();
    QTest::keyClicks(edit, path);
    // The completion list would take the Return key (and may pick another entry).
    if (edit->completer() && edit->completer()->popup())
        edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"a.bmp", "b.csv", "c.txt", "empty.csv"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // empty.csv keeps a length of 0, which makes loading it run past the end at once.
            if (QByteArray(name) != "empty.csv")
                f.write("x");
        }
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        owner.show();
        startDir = QDir::currentPath();
    }
    void TearDown() override
    {
        // An action whose dialog never appeared must not wait on into the next test.
        dropPendingModalActions();
        // Browsing in a dialog must leave the process's working directory alone.
        EXPECT_EQ(QDir::currentPath(), startDir);
    }

    // Opens the folder in the dialog and waits until its files are listed.
    void openFolder(QFileDialog* d, const QStringList& expected)
    {
        // The listing is filled in while events are processed, some time after the folder is set,
        // so a comparison made straight away could see an incomplete list.
        d->setDirectory(folder.path());
        EXPECT_TRUE(processUntil([&] { return listed(d) == expected; })) << listed(d).join(',').toStdString();
    }
    std::string path(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdString(); }
    // What a user does: goes to the folder, then types the file's name there.
    void goTo(QFileDialog* d)
    {
        // The folder sub is listed under either filter, so it serves as the sign that the folder
        // has been read.
        d->setDirectory(folder.path());
        EXPECT_TRUE(processUntil([&] { return listed(d).contains(QStringLiteral("sub")); }));
    }
    void choose(QFileDialog* d, const char* name)
    {
        goTo(d);
        typeAndEnter(d, QString::fromUtf8(name));
    }

    QTemporaryDir folder;
    QWidget owner;
    // Takes the address of owner, which must therefore stay declared before it, to be built first
    // and destroyed later.
    QtDialogs dialogs{&owner};
    QString startDir;
};

TEST_F(DialogsTest, SaveDialogShowsOneFilterEntryMatchingBothPatterns)
{
    QString title, typedAfterReselect;
    QStringList entries, afterReselect;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // Without a combo box the list stays empty and the check after the call fails, instead of
        // this loop crashing.
        for (int i = 0; combo && i < combo->count(); ++i)
            entries << combo->itemText(i);
        openFolder(d, {"a.bmp", "b.csv", "empty.csv", "sub"});
        // Choosing the entry again keeps both the listing and the typed ending.
        fileNameEdit(d)->setText(QStringLiteral("run1.csv"));
        if (combo) {
            // Choosing the entry that is already current changes no index, so the signals of such
            // a choice are sent by hand.
            emit combo->activated(0);
            emit combo->textActivated(combo->itemText(0));
        }
        QCoreApplication::processEvents();
        afterReselect = listed(d);
        typedAfterReselect = fileNameEdit(d)->text();
        choose(d, "run1.bmp");
    });
    EXPECT_EQ(dialogs.openSaveDialog(kSaveTitle, "", kSaveFilter), path("run1.bmp"));
    EXPECT_EQ(title, QString::fromStdString(kSaveTitle));
    EXPECT_EQ(entries, QStringList{QString::fromStdString(kSaveFilter)});
    EXPECT_EQ(afterReselect, (QStringList{"a.bmp", "b.csv", "empty.csv", "sub"}));
    EXPECT_EQ(typedAfterReselect, QStringLiteral("run1.csv"));
}

TEST_F(DialogsTest, SaveDialogAddsNoExtensionAndReturnsUtf8)
{
    whenModal<QFileDialog>([&](QFileDialog* d) {
        goTo(d);
        // QTest types ASCII only: the name arrives whole, as an input method commits it.
        fileNameEdit(d)->setText(folder.filePath(QStringLiteral("結果")));
        QTest::keyClick(fileNameEdit(d), Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.openSaveDialog(kSaveTitle, "", kSaveFilter), path("結果"));
}

TEST_F(DialogsTest, SaveDialogAsksBeforeReplacingAFile)
{
    QString question;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        // The Return key typed in choose opens the question while choose is still running, so the
        // answer has to be registered beforehand.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        }, d);
        choose(d, "a.bmp");
    });
    EXPECT_EQ(dialogs.openSaveDialog(kSaveTitle, "", kSaveFilter), path("a.bmp"));
    EXPECT_TRUE(question.contains(QStringLiteral("a.bmp"))) << question.toStdString();
}

TEST_F(DialogsTest, SaveDialogRefusesAMissingFolder)
{
    bool warned = false, stillOpen = false;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        whenModal<QMessageBox>([&](QMessageBox* box) {
            warned = true;
            box->button(QMessageBox::Ok)->click();
        }, d);
        choose(d, "missing/run1.bmp");
        // The warning has been answered by the time choose returns. The dialog must still be open
        // for another try, and Escape then closes it, or the save call below would never return.
        stillOpen = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.openSaveDialog(kSaveTitle, "", kSaveFilter), kDialogCancelled);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stillOpen);
}

TEST_F(DialogsTest, EscapeCancelsEitherDialog)
{
    for (bool save : {true, false}) {
        whenModal<QFileDialog>([](QFileDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        const std::string chosen = save ? dialogs.openSaveDialog(kSaveTitle, "", kSaveFilter)
                                        : dialogs.openFileDialog(kOpenTitle, "", kOpenFilter);
        EXPECT_EQ(chosen, kDialogCancelled) << save;
    }
}

TEST_F(DialogsTest, OpenDialogListsAndReturnsAnExistingFile)
{
    QString title;
    QStringList entries;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        entries = d->nameFilters();
        // a.bmp and c.txt do not match the filter, while the folder sub is listed whatever its
        // name.
        openFolder(d, {"b.csv", "empty.csv", "sub"});
        typeAndEnter(d, QStringLiteral("b.csv"));
    });
    EXPECT_EQ(dialogs.openFileDialog(kOpenTitle, "", kOpenFilter), path("b.csv"));
    EXPECT_EQ(title, QString::fromStdString(kOpenTitle));
    EXPECT_EQ(entries, QStringList{QString::fromStdString(kOpenFilter)});
}

TEST_F(DialogsTest, OpenDialogRefusesAMissingFile)
{
    bool warned = false, stillOpen = false;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        whenModal<QMessageBox>([&](QMessageBox* box) {
            warned = true;
            box->button(QMessageBox::Ok)->click();
        }, d);
        choose(d, "none.csv");
        stillOpen = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.openFileDialog(kOpenTitle, "", kOpenFilter), kDialogCancelled);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stillOpen);
}

TEST(FilterPatterns, BetweenTheParentheses)
{
    // Commas, semicolons and blanks all separate patterns, alone or together, and a text without
    // parentheses gives an empty list.
    const struct { const char* filter; QStringList patterns; } cases[] = {
        {"Image, Numerical (*.bmp, *.csv)", {"*.bmp", "*.csv"}},
        {"Numerical (*.csv)", {"*.csv"}},
        {"Both (*.a;*.b *.c)", {"*.a", "*.b", "*.c"}},
        {"No patterns", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterPatterns(QString::fromLatin1(c.filter)), c.patterns) << c.filter;
}

class ButtonDialogsTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // By default Qt quits the application when its last window closes, and the tests that
        // follow still need it.
        QApplication::setQuitOnLastWindowClosed(false);
        form = std::make_unique<MainForm>();
        form->show();
        // Faults are collected as numbers through the form's report hook, so a test can compare
        // them.
        form->host().reportFault = [this](const RuntimeFault& f) { faults.push_back(f.error()); };
    }
    void press(const char* button)
    {
        QTest::mouseClick(form->control(button), Qt::LeftButton);
        // The button's work may go on after the click has returned, so this waits until the form's
        // events are idle. The actions for a dialog must be registered before press is called.
        ASSERT_TRUE(processUntil([this] { return form->events().idle(); }));
    }

    std::unique_ptr<MainForm> form;
    std::vector<int> faults;
};

TEST_F(ButtonDialogsTest, OutputNameDialogFillsDirectoryAndName)
{
    QString title;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        choose(d, "run1.bmp");
    });
    press("BUTTON3");
    EXPECT_EQ(title, QString::fromStdString(kSaveTitle));
    // The chosen path is split: the folder goes into EDITDD with its closing slash, and the name
    // into EDITFN without .bmp.
    EXPECT_EQ(form->readControlText("EDITDD"), folder.path().toStdString() + "/");
    EXPECT_EQ(form->readControlText("EDITFN"), "run1");

    // Cancelling leaves both boxes as they were.
    whenModal<QFileDialog>([](QFileDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    press("BUTTON3");
    EXPECT_EQ(form->readControlText("EDITFN"), "run1");
}

TEST_F(ButtonDialogsTest, AFailedLoadIsReported)
{
    whenModal<QFileDialog>([&](QFileDialog* d) { choose(d, "empty.csv"); });
    press("BUTTON4");
    EXPECT_EQ(faults, std::vector<int>{ErrReadPastEnd});
    EXPECT_TRUE(form->isVisible());   // the program goes on
}

TEST_F(ButtonDialogsTest, APipeOrADeviceIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(path("fifo.csv").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero.csv").c_str()), 0);
    form->setControlText("EDITFN", "kept");
    // The load is started from this test's own thread, so a hang there would keep the checks below
    // from being reached. The guard lives until the test ends.
    HangGuard guard(20, "loading a pipe and a device through the window");
    for (const char* name : {"fifo.csv", "zero.csv"}) {
        SCOPED_TRACE(name);
        faults.clear();
        whenModal<QFileDialog>([&](QFileDialog* d) { choose(d, name); });
        press("BUTTON4");
        EXPECT_EQ(faults, std::vector<int>{ErrAccessDenied});
        EXPECT_EQ(form->readControlText("EDITFN"), "kept");
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(ButtonDialogsTest, EditBoxesKeepTheirSelectionsAcrossTheFileDialogs)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SelectionsMade selections;
    selections.make(form->findChild<QLineEdit*>(QStringLiteral("EDITXRSTEP")), QStringLiteral("0.01"), 2, 2);
    selections.make(form->findChild<QLineEdit*>(QStringLiteral("EDITFN")), QStringLiteral("run1"), 3, -2);
    for (const char* button : {"BUTTON3", "BUTTON4"}) {
        SCOPED_TRACE(button);
        // Selections that stayed would prove nothing if no dialog had opened, so the test also
        // notes that it did.
        bool shown = false;
        whenModal<QFileDialog>([&](QFileDialog* d) {
            shown = true;
            QTest::keyClick(d, Qt::Key_Escape);
        });
        press(button);
        ASSERT_TRUE(shown);
        // The window manager gives the window the focus back.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Lets the focus change reach the edit boxes before their selections are compared.
        QCoreApplication::processEvents();
        selections.expectKept();
    }
}
