/*
 * Drives a MainForm with simulated mouse and key input and checks its layout, edit rules, focus
 * order, queued runs, menu, error report and picture output. Helpers build tables of expected
 * values, and the fixture gives its tests a fresh form. Tests about runs install a recording
 * procedure with standInRun, click a button, call settle until the queue is empty and then read
 * the RunLog. The procedure has to be in place before the click, and the log must outlive the runs
 * because it is held by reference. The last two tests do without the fixture and build what they
 * need themselves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/main_form.h"
#include "gui_test_support.h"
#include "platform/fault.h"
#include "platform/fault_report.h"
#include "platform/memory_controls.h"

namespace {

// One row of the layout table, filled by position. A row that stops after the height gets left
// alignment and a limit of 0, so a row that gives a limit must write its alignment too.
struct ExpectedControl {
    std::string name;
    ControlKind kind;
    std::string text;
    int x, y, width, height;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Largest number of characters that typing may leave in an edit box; it stays 0 for the other
    // kinds, which the typing test skips.
    int limit = 0;
    bool digitsOnly = false;
};

// Short names keep a table row on one line. A equals the default alignment and is written out
// where a limit has to follow it.
constexpr auto L = ControlKind::Label;
constexpr auto E = ControlKind::EditBox;
constexpr Qt::Alignment C = Qt::AlignHCenter;
constexpr Qt::Alignment R = Qt::AlignRight;
constexpr Qt::Alignment A = Qt::AlignLeft;

std::string numbered(const char* pattern, int n)
{
    // Room for 31 characters and the terminator. snprintf cuts a longer result instead of writing
    // past the end, so a longer pattern would give a shortened name and not a crash.
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// The form as the user sees it at start.
std::vector<ExpectedControl> expectedControls()
{
    // The single controls stand here with their literal places; the numbered rows of the
    // coefficient and root tables are added by the two loops below. The order of this table is
    // free, since the controls are looked up by name.
    std::vector<ExpectedControl> all = {
        {"TEXT01", L, "1. Definition of Polynomial  f (x)", 8, 10, 192, 18},
        {"GROUP1", ControlKind::GroupBox, "", 8, 28, 306, 30},
        {"RADIO1", ControlKind::OptionButton, "by Coefficients", 14, 34, 120, 22},
        {"RADIO2", ControlKind::OptionButton, "by Roots of  f (x) = 0", 158, 34, 148, 22},
        {"TEXT66", L, "Coefficient of Highest-order", 182, 66, 174, 16, C},
        {"EDITCHO", E, "1", 358, 74, 76, 18, A, 10},
        {"TEXT66B", L, "(real number)", 226, 82, 84, 16, C},
        {"TEXT02", L, "Order", 14, 82, 38, 14, C},
        {"TEXT02B", L, "of x", 20, 96, 28, 16, C},
        {"TEXT03", L, "Coefficient", 56, 82, 80, 14, C},
        {"TEXT03B", L, "(real number)", 54, 96, 84, 16, C},
        {"TEXT04", L, "No. ", 156, 106, 28, 14, C},
        {"TEXT04B", L, "of", 154, 120, 28, 14, C},
        {"TEXT04C", L, "root", 154, 134, 28, 14, C},
        {"TEXT05", L, "Real root", 188, 106, 82, 14, C},
        {"TEXT05B", L, "or", 188, 120, 82, 14, C},
        {"TEXT05C", L, "Real part", 188, 134, 82, 14, C},
        {"TEXT05D", L, "(real number)", 188, 148, 82, 14, C},
        {"TEXT06", L, "None or", 290, 106, 78, 14, C},
        {"TEXT06B", L, "Imaginary", 290, 120, 78, 16, C},
        {"TEXT06C", L, "part", 290, 134, 78, 16, C},
        {"TEXT06D", L, "(0 or plus)", 290, 148, 78, 16, C},
        {"TEXT07", L, "Multiplicity", 378, 106, 98, 16, C},
        {"TEXT07B", L, "(one pair of", 376, 120, 98, 14, C},
        {"TEXT07C", L, "conjugate roots", 378, 134, 98, 14, C},
        {"TEXT07D", L, "is counted as 1)", 378, 148, 98, 14, C},
        {"TEXT08", L, "| | | | | | | | | | | | | | | | | | | | | | | | | | |", 144, 30, 6, 376},
        {"TEXT31", L, "2. Condition of Search and Plot", 8, 418, 190, 18},
        {"TEXT32", L, "Range of Search and Plot", 140, 442, 158, 18},
        {"TEXT32B", L, "Search step", 304, 442, 78, 18},
        {"TEXT32C", L, "Magnification", 390, 442, 84, 18},
        {"TEXT33", L, "x  Real part", 18, 466, 102, 18},
        {"EDITXRMIN", E, "-10", 140, 466, 60, 18, A, 8},
        {"TEXT36", L, "---", 208, 468, 24, 18},
        {"EDITXRMAX", E, "10", 236, 466, 60, 18, A, 8},
        {"EDITXRSTEP", E, "0.01", 310, 466, 60, 18, A, 8},
        {"TEXT37", L, "1 (fix)", 402, 468, 40, 18},
        {"TEXT34", L, "x  Imaginary part", 18, 490, 104, 18},
        {"TEXT38", L, "0", 164, 492, 14, 18},
        {"TEXT39", L, "---", 182, 492, 24, 18},
        {"TEXT40", L, "+/-", 212, 492, 24, 18},
        {"EDITXIMAX", E, "10", 236, 490, 60, 18, A, 8},
        {"EDITXISTEP", E, "0.01", 310, 490, 60, 18, A, 8},
        {"TEXT41", L, "1 (fix)", 402, 492, 40, 18},
        {"TEXT35", L, "f (x)  Real part", 18, 514, 102, 18},
        {"EDITFXMIN", E, "-10", 140, 514, 60, 18, A, 8},
        {"TEXT42", L, "---", 208, 516, 24, 18},
        {"EDITFXMAX", E, "10", 236, 514, 60, 18, A, 8},
        {"EDITFXSTEP", E, "0.01", 310, 514, 60, 18, A, 8},
        {"EDITFXMAG", E, "0.0001", 386, 514, 82, 18, A, 10},
        {"TEXT43", L, "3. File Output of Result", 8, 546, 146, 18},
        {"CHECK1", ControlKind::CheckBox, "Image (bmp)", 16, 572, 96, 22},
        {"CHECK2", ControlKind::CheckBox, "Numerical (csv)", 124, 572, 120, 22},
        {"BUTTON3", ControlKind::PushButton, "Input of Followings by Dialogbox", 258, 572, 204, 22},
        {"TEXT44", L, "Drive and Dir. (ex. D:\\graph\\)", 18, 600, 184, 18},
        {"EDITDD", E, "", 204, 598, 260, 18, A, 256},
        {"TEXT45", L, "File name (without extension)", 18, 624, 184, 18},
        {"EDITFN", E, "", 204, 622, 260, 18, A, 256},
        {"BUTTON4", ControlKind::PushButton, "File Input of Def. etc.", 16, 656, 140, 30},
        {"BUTTON1", ControlKind::PushButton, "Clear and Exec", 180, 656, 134, 30},
        {"BUTTON2", ControlKind::PushButton, "Exec without Clear", 328, 656, 134, 30},
    };
    // Eleven coefficient rows, 24 pixels apart. For i = 10 this gives TEXT20 with the text "10" at
    // y = 364 and EDITC10 at y = 362; the label sits 2 pixels lower than its box.
    for (int i = 0; i <= 10; ++i) {
        all.push_back({numbered("TEXT%d", 10 + i), L, numbered("%2d", i), 26, 124 + 24 * i, 16, 18, R});
        all.push_back({numbered("EDITC%02d", i), E, "0", 56, 122 + 24 * i, 76, 18, A, 10});
    }
    // Ten root rows of six controls. Row k has its boxes at 146 + 24 * k, the same height as
    // coefficient row k + 1: for k = 1 both EDITR01 and EDITC01 stand at y = 170.
    for (int k = 1; k <= 10; ++k) {
        // The leading space makes " (1)" as many characters long as "(10)". It belongs to the text
        // that is compared, so it can't be dropped here alone.
        const std::string number = k < 10 ? numbered(" (%d)", k) : "(10)";
        all.push_back({numbered("TEXT%d", 20 + k), L, number, 154, 148 + 24 * k, 26, 18, R});
        all.push_back({numbered("EDITR%02d", k), E, "0", 192, 146 + 24 * k, 76, 18, A, 10});
        all.push_back({numbered("TEXT%d", 45 + k), L, "+/-", 270, 148 + 24 * k, 24, 18});
        all.push_back({numbered("EDITI%02d", k), E, "0", 294, 146 + 24 * k, 76, 18, A, 10});
        all.push_back({numbered("TEXT%d", 55 + k), L, "i", 372, 148 + 24 * k, 10, 18});
        // The limit here is 4 where the other boxes of the row have 10.
        all.push_back({numbered("EDITM%02d", k), E, "0", 402, 146 + 24 * k, 46, 18, A, 4, true});
    }
    return all;
}

// Both ends are included: "EDITC%02d" from 0 to 10 gives the eleven names EDITC00 to EDITC10. When
// from is greater than to, the result is empty.
std::vector<std::string> range(const char* pattern, int from, int to)
{
    std::vector<std::string> names;
    for (int n = from; n <= to; ++n)
        names.push_back(numbered(pattern, n));
    return names;
}

// Puts the lists one after another without sorting or dropping duplicates, so the order of the
// arguments is the order that gets compared.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The order in which form->controls() must list the controls. It differs from the layout table:
// TEXT02B, for example, stands beside TEXT02 on the form but comes near the end here. There is no
// TEXT09, hence the jump from 8 to 10.
std::vector<std::string> expectedCreationOrder()
{
    return joined({{"RADIO1", "RADIO2", "GROUP1"}, range("TEXT%02d", 1, 8), range("TEXT%d", 10, 30),
                   range("EDITC%02d", 0, 10), range("EDITR%02d", 1, 10), range("EDITI%02d", 1, 10),
                   range("EDITM%02d", 1, 10), range("TEXT%d", 31, 38),
                   {"EDITXRMIN", "EDITFXMIN", "TEXT39", "TEXT41", "TEXT42", "EDITXRMAX", "EDITXIMAX",
                    "EDITFXMAX", "EDITXRSTEP", "EDITXISTEP", "EDITFXSTEP", "EDITFXMAG", "TEXT43",
                    "TEXT44", "TEXT45", "EDITDD", "EDITFN", "BUTTON1", "BUTTON2", "BUTTON3"},
                   range("TEXT%d", 46, 55), {"CHECK1", "CHECK2"}, range("TEXT%d", 56, 65),
                   {"EDITCHO", "TEXT66", "BUTTON4", "TEXT02B", "TEXT03B", "TEXT66B", "TEXT04B",
                    "TEXT04C", "TEXT05B", "TEXT05C", "TEXT05D", "TEXT06B", "TEXT06C", "TEXT06D",
                    "TEXT07B", "TEXT07C", "TEXT07D", "TEXT32B", "TEXT32C", "TEXT40"}});
}

// The 61 controls that Tab stops at, in order: 53 edit boxes, four push buttons, two option
// buttons and two check boxes. Labels and the group box are left out.
std::vector<std::string> expectedFocusOrder()
{
    return joined({{"RADIO1", "RADIO2"}, range("EDITC%02d", 0, 10), range("EDITR%02d", 1, 10),
                   range("EDITI%02d", 1, 10), range("EDITM%02d", 1, 10),
                   {"EDITXRMIN", "EDITFXMIN", "EDITXRMAX", "EDITXIMAX", "EDITFXMAX", "EDITXRSTEP",
                    "EDITXISTEP", "EDITFXSTEP", "EDITFXMAG", "EDITDD", "EDITFN", "BUTTON1", "BUTTON2",
                    "BUTTON3", "CHECK1", "CHECK2", "EDITCHO", "BUTTON4"}});
}

// The kind is decided by the widget's actual class. The three button classes are siblings under
// QAbstractButton, so a check box does not pass for a push button, and a null widget matches no
// kind.
bool isKind(QWidget* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Label: return dynamic_cast<QLabel*>(w) != nullptr;
    case ControlKind::GroupBox: return dynamic_cast<QGroupBox*>(w) != nullptr;
    case ControlKind::OptionButton: return dynamic_cast<QRadioButton*>(w) != nullptr;
    case ControlKind::CheckBox: return dynamic_cast<QCheckBox*>(w) != nullptr;
    case ControlKind::EditBox: return dynamic_cast<QLineEdit*>(w) != nullptr;
    case ControlKind::PushButton: return dynamic_cast<QPushButton*>(w) != nullptr;
    }
    return false;
}

// Every click, in order, of the runs that a stand-in QUENZELOR saw.
struct RunLog {
    std::vector<int> modes;
    std::vector<std::string> fileNames;
    // Runs going on at this moment; deepest keeps the highest value reached. A deepest of 1 means
    // that runs followed each other, while 2 would mean that one began inside another.
    int depth = 0;
    int deepest = 0;
};

}  // namespace

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests close and destroy the last open window. With Qt's default setting that would ask
        // the shared application to quit while further tests still need its event loop.
        QApplication::setQuitOnLastWindowClosed(false);
        form = std::make_unique<MainForm>();
    }
    void TearDown() override
    {
        // The test body has returned, so its locals are gone, yet actions given to whenModal and
        // the form's run procedure may still refer to them. Leftover actions must not reach the
        // next test, and no run may start before the form is destroyed.
        dropPendingModalActions();
        form.reset();
        // The clipboard belongs to the whole application, so text left on it could be pasted by a
        // later test.
        QApplication::clipboard()->clear();
    }

    // Keyboard focus needs an active window, so tests that type or move the focus begin here. A
    // failed ASSERT leaves just this helper: the failure is recorded, but the calling test goes
    // on.
    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Lets the queued procedures and the input that waited for them run out.
    void settle()
    {
        // An idle queue can still leave ordinary Qt events undelivered, which is why one more
        // round of processEvents follows. As in showActive, a timeout here does not stop the
        // calling test.
        ASSERT_TRUE(processUntil([this] { return form->events().idle(); }));
        QCoreApplication::processEvents();
    }
    // A stand-in run that records its mode and does `during` while it runs.
    void standInRun(RunLog& log, std::function<void(int runNumber)> during = nullptr)
    {
        // Captures the log by reference and the callback by value. The RunLog must therefore live
        // until the last run has ended, while the callback passed in may be a temporary.
        form->runProcedure = [&log, during](int mode, std::string& dir, RunHost& host) {
            // Counts by scope, so the depth is also brought down when `during` throws. Tests that
            // end a run with a RuntimeFault would otherwise see the next run as nested.
            struct Depth {
                RunLog& log;
                explicit Depth(RunLog& l) : log(l) { log.deepest = std::max(log.deepest, ++log.depth); }
                ~Depth() { --log.depth; }
            } depth(log);
            log.modes.push_back(mode);
            // Read at the start of the run, before `during` acts, so the log shows which input had
            // reached the box by the time this run began.
            log.fileNames.push_back(host.controls.readControlText("EDITFN"));
            dir = host.controls.readControlText("EDITDD");
            // The mode has already been recorded, so the first run gets the number 1. Callbacks
            // compare with 1 to act in the first run and not again in the runs they cause.
            if (during)
                during(static_cast<int>(log.modes.size()));
        };
    }
    QWidget* w(const std::string& name) { return form->control(name); }
    // Gives null when the named control is not an edit box.
    QLineEdit* editBox(const std::string& name) { return dynamic_cast<QLineEdit*>(w(name)); }
    void click(const std::string& name) { QTest::mouseClick(w(name), Qt::LeftButton); }

    std::unique_ptr<MainForm> form;
};

TEST_F(MainFormTest, EveryControlStandsAtItsPlaceWithItsText)
{
    form->show();
    const std::vector<ExpectedControl> expected = expectedControls();
    // Both counts are needed: the loop below looks up the expected names, so it would not notice
    // an extra control on the form.
    ASSERT_EQ(expected.size(), 143u);
    ASSERT_EQ(form->controls().size(), 143u);
    for (const ExpectedControl& e : expected) {
        SCOPED_TRACE(e.name);
        QWidget* c = w(e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(isKind(c, e.kind));
        EXPECT_EQ(c->parentWidget(), form->clientArea());
        EXPECT_EQ(c->geometry(), QRect(e.x, e.y, e.width, e.height));
        EXPECT_EQ(form->readControlText(e.name), e.text);
        // GROUP1 is the one control that stays hidden while the form is shown.
        EXPECT_EQ(c->isVisible(), e.name != "GROUP1");
        if (auto* label = dynamic_cast<QLabel*>(c)) {
            // The mask leaves out the vertical flags, which the table does not describe.
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, e.alignment);
        }
    }
    EXPECT_EQ(form->readCheckState("RADIO1"), 1);
    EXPECT_EQ(form->readCheckState("RADIO2"), 0);
    EXPECT_EQ(form->readCheckState("CHECK1"), 0);
    EXPECT_EQ(form->readCheckState("CHECK2"), 0);
}

TEST_F(MainFormTest, TypingStopsAtEachBoxsLimit)
{
    showActive();
    for (const ExpectedControl& e : expectedControls()) {
        if (e.kind != ControlKind::EditBox)
            continue;
        SCOPED_TRACE(e.name);
        QLineEdit* box = editBox(e.name);
        box->setFocus();
        box->selectAll();
        // Three characters more than fit are typed over the selected start text. EDITCHO with
        // limit 10 gets 13 sevens and must keep 10. A digit is used because the multiplicity boxes
        // would refuse a letter.
        QTest::keyClicks(box, QString(e.limit + 3, QLatin1Char('7')));
        EXPECT_EQ(box->text(), QString(e.limit, QLatin1Char('7')));
    }
}

TEST_F(MainFormTest, EveryTextFitsItsBoxInTheControlFont)
{
    form->show();
    for (QWidget* c : form->controls()) {
        SCOPED_TRACE(c->objectName().toStdString());
        // QFontInfo tells which font is really in use, whereas QFont would repeat the name asked
        // for. A machine without this font fails here, before the width checks could mislead.
        EXPECT_EQ(QFontInfo(c->font()).family(), QStringLiteral("IPAPGothic"));
        const QFontMetrics fm(c->font());
        if (auto* label = dynamic_cast<QLabel*>(c)) {
            if (c->objectName() == QLatin1String("TEXT08")) {
                // Wrapped into one bar a line: a dotted vertical line within the box.
                const QRect lines = fm.boundingRect(QRect(0, 0, c->width(), 10000),
                                                    Qt::TextWordWrap, label->text());
                EXPECT_LE(lines.height(), c->height());
                // TEXT08 holds 27 bars, so this lower bound shows that each stands on its own
                // line; two bars on one line would take less height. With a line spacing of 13 and
                // no leading, 27 lines need 351 of the 376 pixels.
                EXPECT_GE(lines.height(), 27 * fm.lineSpacing() - fm.leading());
                EXPECT_LE(fm.horizontalAdvance(QLatin1Char('|')), c->width());
                continue;
            }
            EXPECT_LE(fm.horizontalAdvance(label->text()), c->width());
            EXPECT_LE(fm.height(), c->height());
        } else if (dynamic_cast<QLineEdit*>(c)) {
            // Takes 2 pixels for the edge at the top and 2 at the bottom, so in a box 18 pixels
            // high the font may be at most 14 high.
            EXPECT_LE(fm.height() + 4, c->height());   // inside the sunken edge
        } else if (auto* b = dynamic_cast<QAbstractButton*>(c)) {
            QStyleOptionButton option;
            // Gives the style the button's rectangle and state, from which subElementRect works
            // out the part left for the text. For check boxes and option buttons this excludes the
            // indicator, so the full widget width would be too generous.
            option.initFrom(b);
            option.text = b->text();
            QRect room = c->rect();
            if (dynamic_cast<QCheckBox*>(c))
                room = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c);
            else if (dynamic_cast<QRadioButton*>(c))
                room = c->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, c);
            else
                room = c->style()->subElementRect(QStyle::SE_PushButtonContents, &option, c);
            EXPECT_LE(fm.horizontalAdvance(b->text()), room.width());
            EXPECT_LE(fm.height(), room.height());
        }
    }
}

TEST_F(MainFormTest, LooksOfTheControls)
{
    form->show();
    for (QWidget* c : form->controls()) {
        SCOPED_TRACE(c->objectName().toStdString());
        const QPalette& p = c->palette();
        EXPECT_EQ(p.color(QPalette::Active, c->foregroundRole()), QColor(Qt::black));
        // Compares two truth values: the background must be white for controls other than push
        // buttons, and must not be white for push buttons.
        EXPECT_EQ(p.color(QPalette::Active, c->backgroundRole()) == QColor(Qt::white),
                  dynamic_cast<QPushButton*>(c) == nullptr);
        if (auto* edit = dynamic_cast<QLineEdit*>(c)) {
            // The input method is off except in the two boxes of the output name.
            const bool inputMethod = c->objectName() == QLatin1String("EDITDD") ||
                                     c->objectName() == QLatin1String("EDITFN");
            EXPECT_EQ(edit->testAttribute(Qt::WA_InputMethodEnabled), inputMethod);
            // The inactive colours equal the active ones, so a selection looks the same after the
            // window loses activation.
            EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight),
                      p.color(QPalette::Active, QPalette::Highlight));
            EXPECT_EQ(p.color(QPalette::Inactive, QPalette::HighlightedText),
                      p.color(QPalette::Active, QPalette::HighlightedText));
        }
    }
}

// Code run against MemoryControls sees the same start values as code run against the window. When
// a start text or state changes in one of them, the other has to follow.
TEST_F(MainFormTest, TheInMemoryControlsStartAsTheWindowDoes)
{
    const MemoryControls memory;
    int compared = 0;
    for (QWidget* c : form->controls()) {
        const std::string name = c->objectName().toStdString();
        SCOPED_TRACE(name);
        if (dynamic_cast<QLineEdit*>(c)) {
            EXPECT_EQ(memory.readControlText(name), form->readControlText(name));
            ++compared;
        } else if (dynamic_cast<QCheckBox*>(c) || dynamic_cast<QRadioButton*>(c)) {
            EXPECT_EQ(memory.readCheckState(name), form->readCheckState(name));
            ++compared;
        }
    }
    // Guards against a loop that compared too little: labels, push buttons and the group box are
    // passed over, and without the count a failed cast would go unnoticed.
    EXPECT_EQ(compared, 53 + 4);   // the 53 edit boxes, the two options, the two check boxes
    EXPECT_EQ(memory.checkedOptionName("Radio1"), form->checkedOptionName("Radio1"));
}

TEST_F(MainFormTest, ControlsAreCreatedInTheirOrder)
{
    std::vector<std::string> names;
    for (QWidget* c : form->controls())
        names.push_back(c->objectName().toStdString());
    EXPECT_EQ(names, expectedCreationOrder());
}

TEST_F(MainFormTest, TabRunsThroughTheControlsThenTheWindowAndWraps)
{
    showActive();
    w("RADIO1")->setFocus(Qt::TabFocusReason);
    // The client area takes the focus as well and is shown as "(window)". An empty string means
    // that no widget has the focus.
    auto focused = [this] {
        QWidget* f = QApplication::focusWidget();
        return f == form->clientArea() ? std::string("(window)") : f ? f->objectName().toStdString() : "";
    };
    std::vector<std::string> expected = expectedFocusOrder();
    expected.push_back("(window)");
    // RADIO1 stands at both ends of the list: 61 controls, the window and RADIO1 again make 63
    // entries, reached with 62 key presses. RADIO2 is a stop of its own although RADIO1 is the
    // checked option.
    expected.push_back("RADIO1");

    std::vector<std::string> forward{focused()};
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(focused());
    }
    EXPECT_EQ(forward, expected);

    // Starts where the forward pass ended, on RADIO1, so the reversed list applies as it is:
    // RADIO1, the window, BUTTON4 and so on back to RADIO1.
    std::vector<std::string> backward{focused()};
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(focused());
    }
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(backward, expected);
}

TEST_F(MainFormTest, EnterAndSpacePressWhileDownAndClickOnRelease)
{
    showActive();
    RunLog log;
    standInRun(log);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        auto* b = static_cast<QPushButton*>(w("BUTTON2"));
        b->setFocus();
        QTest::keyPress(b, key);
        EXPECT_TRUE(b->isDown());
        // Lets the queue run between press and release; a click that was already queued by the
        // press would show up in the log here.
        settle();
        EXPECT_TRUE(log.modes.empty());
        QTest::keyRelease(b, key);
        EXPECT_FALSE(b->isDown());
        settle();
        EXPECT_EQ(log.modes, std::vector<int>{2});
        log.modes.clear();
    }

    // The check box and the option buttons take both keys as well.
    w("CHECK1")->setFocus();
    // The key click holds both press and release. The box goes from 0 to 1 with Return and on to 2
    // with Space, so the two keys step through the same cycle.
    QTest::keyClick(w("CHECK1"), Qt::Key_Return);
    EXPECT_EQ(form->readCheckState("CHECK1"), 1);
    QTest::keyClick(w("CHECK1"), Qt::Key_Space);
    EXPECT_EQ(form->readCheckState("CHECK1"), 2);
    w("RADIO2")->setFocus();
    QTest::keyPress(w("RADIO2"), Qt::Key_Enter);
    // Any member's name stands for the group: asking with RADIO1 returns the name of whichever
    // option is checked, which is RADIO2 after the release.
    EXPECT_EQ(form->checkedOptionName("RADIO1"), "RADIO1");
    QTest::keyRelease(w("RADIO2"), Qt::Key_Enter);
    EXPECT_EQ(form->checkedOptionName("RADIO1"), "RADIO2");
}

TEST_F(MainFormTest, TheLimitHoldsForTypingAndPastingButNotForSetText)
{
    showActive();
    QLineEdit* box = editBox("EDITC00");
    box->setFocus();
    // The limit of this box is 10, but text set by code goes in whole.
    form->setControlText("EDITC00", "4.99999978172127");   // 16 characters
    EXPECT_EQ(form->readControlText("EDITC00"), "4.99999978172127");
    EXPECT_EQ(box->cursorPosition(), 0);   // shown from its start
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, "5");
    EXPECT_EQ(box->text(), QStringLiteral("4.99999978172127"));

    // Deleting is free; taking a deletion back never counts as typing.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("4.9999997817212"));
    // Undo brings the text from 15 back to 16 characters, still above the limit. Cutting the text
    // to 10 on each change would break this, so the limit has to act on what is being inserted.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("4.99999978172127"));
    QTest::keyClicks(box, "5");
    EXPECT_EQ(box->text(), QStringLiteral("4.99999978172127"));

    // Replacing the whole text: typing stops at 10.
    box->selectAll();
    QTest::keyClicks(box, "-123456789012");
    EXPECT_EQ(box->text(), QStringLiteral("-123456789"));

    // A paste keeps what fits, where it is put.
    box->setText(QStringLiteral("12"));
    box->setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("abcdefghijkl"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Two of the ten places are taken, so 8 of the 12 pasted characters fit. They go in at
    // position 1, the old "2" stays behind them, and the cursor ends at 1 + 8 = 9.
    EXPECT_EQ(box->text(), QStringLiteral("1abcdefgh2"));
    EXPECT_EQ(box->cursorPosition(), 9);
}

TEST_F(MainFormTest, MultiplicityBoxesTakeDigitsOnly)
{
    showActive();
    QLineEdit* box = editBox("EDITM01");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "a1-b2.c3 d4e5");
    // Letters, signs, the dot and the space are skipped one by one, leaving 1, 2, 3, 4 and 5; the
    // limit of 4 then drops the 5.
    EXPECT_EQ(box->text(), QStringLiteral("1234"));

    box->clear();
    QApplication::clipboard()->setText(QStringLiteral("12ab"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Unlike typing, a paste with a wrong character is refused as a whole: the box stays empty and
    // does not become "12". A paste of digits that is just too long is cut, as "98765" shows next.
    EXPECT_EQ(box->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("98765"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("9876"));

    // Other boxes take any character.
    QTest::keyClick(editBox("EDITR01"), Qt::Key_End);
    QTest::keyClicks(editBox("EDITR01"), "e-3");
    EXPECT_EQ(editBox("EDITR01")->text(), QStringLiteral("0e-3"));
}

TEST_F(MainFormTest, AnEditBoxKeepsItsSelectionWhenTheFocusLeaves)
{
    showActive();
    QLineEdit* box = editBox("EDITFN");
    box->setFocus();
    box->setText(QStringLiteral("12345"));
    // A negative length selects backwards: from position 4 down to 1, which covers "234" and
    // leaves the cursor at 1. Checking the cursor as well shows that the direction is kept.
    box->setSelection(4, -3);
    w("BUTTON1")->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), QStringLiteral("234"));
    EXPECT_EQ(box->cursorPosition(), 1);
}

TEST_F(MainFormTest, CheckBoxesCycleClearCheckedIndeterminate)
{
    form->show();
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        click("CHECK2");
        states.push_back(form->readCheckState("CHECK2"));
    }
    // Starting from 0, four clicks go through 1, 2 and 0 and reach 1 again, so the wrap is covered
    // too.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(form->readCheckState("CHECK1"), 0);

    form->setCheckState("CHECK1", 2);
    EXPECT_EQ(form->readCheckState("check1"), 2);
    form->setCheckState("CHECK1", 0);
    EXPECT_EQ(form->readCheckState("CHECK1"), 0);
}

TEST_F(MainFormTest, OptionButtonsAreOneGroup)
{
    form->show();
    click("RADIO2");
    EXPECT_EQ(form->checkedOptionName("Radio1"), "RADIO2");
    EXPECT_EQ(form->readCheckState("RADIO1"), 0);
    click("RADIO2");   // the checked one stays checked
    EXPECT_EQ(form->checkedOptionName("Radio1"), "RADIO2");
    click("RADIO1");
    EXPECT_EQ(form->checkedOptionName("radio2"), "RADIO1");
    EXPECT_EQ(form->readCheckState("RADIO2"), 0);

    // From code each option is set alone, so neither or both may be checked.
    form->setCheckState("RADIO1", 0);
    EXPECT_EQ(form->checkedOptionName("Radio1"), "");
    form->setCheckState("RADIO2", 1);
    EXPECT_EQ(form->checkedOptionName("Radio1"), "RADIO2");
    // A control outside the group has no checked option.
    EXPECT_EQ(form->checkedOptionName("CHECK1"), "");
}

TEST_F(MainFormTest, ControlNamesAreMatchedWithoutCase)
{
    form->setControlText("editfn", "run1");
    EXPECT_EQ(form->readControlText("EditFn"), "run1");
    EXPECT_EQ(form->readControlText("editxrmin"), "-10");
    try {
        form->readControlText("EDITXX");
        // Reached when no exception came; without it the test would pass for a lookup that
        // silently accepts unknown names.
        ADD_FAILURE() << "an unknown control was read";
    } catch (const RuntimeFault& fault) {
        EXPECT_EQ(fault.error(), ErrInvalid);
    }
}

TEST_F(MainFormTest, TheWindowAsCreated)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("  Tarvoline"));
    EXPECT_EQ(form->pos(), QPoint(-5, 0));
    // A native bar may be placed outside the window by the platform; the client position checked
    // below relies on the bar standing inside it.
    EXPECT_FALSE(form->menuBar()->isNativeMenuBar());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The outer size 1024 x 755 less the frame the layout was made for.
    EXPECT_EQ(form->clientArea()->size(), QSize(1008, 696));
    EXPECT_EQ(form->clientArea()->y(), form->menuBar()->height());
}

TEST_F(MainFormTest, ARunsClientSizeRestoresTheWindowFirst)
{
    form->showMaximized();
    // The window system applies size changes in its own time, so the states are waited for and not
    // read straight after the call.
    ASSERT_TRUE(processUntil([this] { return form->isMaximized(); }));
    form->picture().setClientSize(1008, 705);
    ASSERT_TRUE(processUntil([this] { return form->clientArea()->size() == QSize(1008, 705); }));
    EXPECT_FALSE(form->isMaximized());

    // Second case: a window that is not maximized but too small must grow to the requested client
    // size.
    form->resize(600, 400);
    ASSERT_TRUE(processUntil([this] { return form->width() == 600; }));
    form->picture().setClientSize(1008, 705);
    EXPECT_TRUE(processUntil([this] { return form->clientArea()->size() == QSize(1008, 705); }));
}

TEST_F(MainFormTest, TheClientAreaShowsTheBackingPicturePixelForPixel)
{
    form->show();
    BackingPicture& picture = form->picture();
    // The points tested lie clear of the controls, which end at x = 476; a control drawn on top
    // would hide the picture there. They cover two corners of the box, single pixels, a neighbour
    // of one and an untouched spot.
    picture.fillBox(600, 100, 700, 200, 5);
    picture.setPixel(650, 300, 3);
    picture.setPixel(2, 2, 9);   // beside the controls
    const QImage shown = form->clientArea()->grab().toImage();
    for (QPoint p : {QPoint(600, 100), QPoint(700, 200), QPoint(650, 300), QPoint(2, 2), QPoint(651, 300),
                     QPoint(800, 600)})
        EXPECT_EQ(shown.pixel(p), picture.image().pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(QColor(shown.pixel(650, 150)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(650, 300)), QColor(0, 0, 255));
}

TEST_F(MainFormTest, TheMenu)
{
    QMenuBar* bar = form->menuBar();
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("編集(&E)"));
    QMenu* edit = bar->actions()[0]->menu();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->actions().size(), 3);
    EXPECT_EQ(edit->actions()[0]->text(), QStringLiteral("コピー(&C)    Ctrl+C"));
    // "Ctrl+C" is just part of the caption; the action itself has no shortcut.
    EXPECT_TRUE(edit->actions()[0]->shortcut().isEmpty());
    EXPECT_TRUE(edit->actions()[1]->isSeparator());
    EXPECT_EQ(edit->actions()[2]->text(), QStringLiteral("終了(&X)"));

    form->show();
    form->picture().fillBox(700, 100, 710, 110, 13);
    form->menuItem("COPY")->trigger();
    // The copy is the backing picture itself, without the controls that lie over it in the window.
    EXPECT_EQ(QApplication::clipboard()->image(), form->picture().image());
    EXPECT_TRUE(form->isVisible());

    form->menuItem("EXIT")->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, ClicksMadeDuringARunStartFurtherRunsInTheirOrder)
{
    showActive();
    RunLog log;
    standInRun(log, [this](int run) {
        if (run != 1)
            return;
        click("BUTTON2");
        click("BUTTON1");
        QTest::keyClicks(editBox("EDITFN"), "abc");
        click("BUTTON2");
        // Nothing reaches the controls while the run goes on.
        EXPECT_EQ(form->readControlText("EDITFN"), "");
        // Input made during a run is held back before it reaches the buttons, so no click has been
        // queued yet at this point.
        EXPECT_EQ(form->events().waiting(), 0);
    });
    click("BUTTON1");
    settle();
    EXPECT_EQ(log.modes, (std::vector<int>{1, 2, 1, 2}));
    // The held input is delivered in full before the next run starts. So the second run already
    // sees "abc", although its click was made before the typing.
    EXPECT_EQ(log.fileNames, (std::vector<std::string>{"", "abc", "abc", "abc"}));
    EXPECT_EQ(log.deepest, 1);   // never one inside another
}

TEST_F(MainFormTest, AtMost64ClicksWaitTheRestAreDropped)
{
    form->show();
    RunLog log;
    standInRun(log, [this](int run) {
        if (run == 1)
            for (int i = 0; i < 70; ++i)
                click(i < 64 ? "BUTTON1" : "BUTTON2");
    });
    click("BUTTON1");
    settle();
    ASSERT_EQ(log.modes.size(), 65u);
    EXPECT_EQ(std::count(log.modes.begin(), log.modes.end(), 2), 0);
}

TEST_F(MainFormTest, ACloseDuringARunTakesEffectAfterIt)
{
    form->show();
    RunLog log;
    bool visibleAfterClose = false;
    standInRun(log, [&](int) {
        form->close();
        // Read inside the run: the close has been asked for, but the window must still be there.
        // The click after it is then discarded together with the window.
        visibleAfterClose = form->isVisible();
        click("BUTTON1");
    });
    click("BUTTON1");
    settle();
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(log.modes.size(), 1u);   // nothing runs once the window is gone
}

TEST_F(MainFormTest, ClosingWhenIdleEndsAtOnce)
{
    form->show();
    RunLog log;
    standInRun(log);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    click("BUTTON1");
    settle();
    EXPECT_TRUE(log.modes.empty());
}

TEST_F(MainFormTest, TheWindowIsRepaintedDuringARun)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            // Returning false passes the event on, so the client area still paints while it is
            // being counted.
            return false;
        }
    } counter;
    form->clientArea()->installEventFilter(&counter);
    // With both at -1, a run that did not take place fails the check at the end, since -1 is not
    // -1 + 1.
    int before = -1, after = -1;
    form->runProcedure = [&](int, std::string&, RunHost& host) {
        host.surface.fillBox(600, 100, 700, 200, 5);
        // Taken after the drawing, so only what onDrawn causes is counted. An ordinary update()
        // would be painted later from the event loop and leave the count unchanged here.
        before = counter.paints;
        form->picture().onDrawn(true);
        after = counter.paints;
    };
    click("BUTTON1");
    settle();
    EXPECT_EQ(after, before + 1);   // at once, inside the run
}

TEST_F(MainFormTest, AFaultEndsTheRunAndIsReported)
{
    form->show();
    std::vector<RuntimeFault> faults;
    // Collects the faults in place of the message box, which would wait for an answer.
    form->host().reportFault = [&](const RuntimeFault& f) { faults.push_back(f); };
    RunLog log;
    unsigned line = 0;
    standInRun(log, [&](int run) {
        if (run != 1)
            return;
        click("BUTTON2");
        // The fault has to carry the line of the raiseFault call, so that call must stay directly
        // below this statement.
        line = __LINE__ + 1;
        raiseFault(ErrDivideByZero);
    });
    click("BUTTON1");
    settle();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].error(), ErrDivideByZero);
    EXPECT_EQ(faults[0].line(), line);
    // The program goes on: the click made during the failed run is taken after it.
    EXPECT_EQ(log.modes, (std::vector<int>{1, 2}));
}

TEST_F(MainFormTest, TheErrorReportBoxComesAfterTheRunAndItsInput)
{
    showActive();
    RunLog log;
    standInRun(log, [this](int run) {
        if (run != 1)
            return;
        QTest::keyClicks(editBox("EDITFN"), "ab");
        click("BUTTON2");
        // A fixed line number is given so that the whole message can be compared below.
        throw RuntimeFault(ErrDivideByZero, 1234);
    });
    QString title, text, typed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    size_t runsBefore = 0;
    // Has to be registered before the click, because the box waits for its answer while settle is
    // processing events. The values are gathered while the box is open, which shows what had
    // happened by then.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        owner = box->parentWidget();
        typed = editBox("EDITFN")->text();
        runsBefore = log.modes.size();
        box->button(QMessageBox::Ok)->click();
    });
    click("BUTTON1");
    settle();
    EXPECT_EQ(title, QCoreApplication::applicationName() + QStringLiteral(".EXE"));
    // Qt takes the application name from the executable unless one is set, so renaming the test
    // program changes this title.
    EXPECT_EQ(title, QStringLiteral("quenzel_tests.EXE"));
    EXPECT_EQ(text, QStringLiteral("\r\nquenzel2018124 [1234行]:エラー[11]\r\n0 で除算しました。"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(owner, form.get());
    // The keys typed during the run have arrived; the click made then runs after the box.
    EXPECT_EQ(typed, QStringLiteral("ab"));
    EXPECT_EQ(runsBefore, 1u);
    EXPECT_EQ(log.modes, (std::vector<int>{1, 2}));
}

TEST_F(MainFormTest, EditBoxesKeepTheirSelectionsAcrossTheErrorReport)
{
    showActive();
    SelectionsMade selections;
    selections.make(editBox("EDITDD"), QStringLiteral("/tmp/graphs/"), 1, 3);
    // One selection runs forwards and one backwards, so that losing the direction would be noticed
    // as well.
    selections.make(editBox("EDITFN"), QStringLiteral("12345"), 4, -3);
    RunLog log;
    standInRun(log, [](int) { throw RuntimeFault(ErrDivideByZero, 1234); });
    bool reported = false;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        reported = true;
        box->button(QMessageBox::Ok)->click();
    });
    click("BUTTON1");
    settle();
    // Without this the test could pass although no box had opened and nothing had put the
    // selections at risk.
    ASSERT_TRUE(reported);
    // The window manager gives the window the focus back.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QCoreApplication::processEvents();
    selections.expectKept();
}

// A form on a screen of a chosen depth.
class FormOnScreenOfDepth : public MainForm {
public:
    explicit FormOnScreenOfDepth(int depth) : depth_(depth) {}

protected:
    // Takes effect once this object is built; during the MainForm constructor a call would still
    // reach the base version, as depth_ is not set by then.
    int screenDepth() const override { return depth_; }

private:
    int depth_;
};

TEST(ImageFileDepth, FollowsTheScreenTheWindowIsOn)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        int screenDepth;
        int bitsPerPixel;
        // The colour table has 4 bytes per entry: 256, 16 or 2 entries give 1024, 64 or 8. At 24
        // bits there is no table and a row takes 1224 bytes, so 54 + 710 * 1224 = 869094.
        std::uint32_t fileSize;   // 54 + colour table + 710 rows, each padded to 4 bytes
    } cases[] = {
        {8, 8, 54 + 1024 + 710 * 408},
        {4, 4, 54 + 64 + 710 * 204},
        {1, 1, 54 + 8 + 710 * 52},
        {16, 24, 869094},
        {24, 24, 869094},
        {32, 24, 869094},
        {0, 24, 869094},   // the depth could not be read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenDepth);
        FormOnScreenOfDepth form(c.screenDepth);
        form.show();
        form.setControlText("EDITC01", "1");
        form.setCheckState("CHECK1", 1);
        form.setControlText("EDITDD", folder.path().toStdString() + "/");
        // A name per depth keeps a file left by an earlier case from being read in place of a
        // missing one.
        const std::string name = "depth" + std::to_string(c.screenDepth);
        form.setControlText("EDITFN", name);
        QTest::mouseClick(form.control("BUTTON1"), Qt::LeftButton);
        ASSERT_TRUE(processUntil([&form] { return form.events().idle(); }));

        QFile file(folder.filePath(QString::fromStdString(name + ".bmp")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 54);
        // Reads a little-endian number from its highest byte down. The size 869094 is stored as E6
        // 42 0D 00 and builds up as 0, 0D, 0D42, 0D42E6. The cast to an unsigned byte matters: E6
        // as a signed char would fill the upper bits with ones.
        auto field = [&bytes](int offset, int width) {
            std::uint32_t value = 0;
            for (int i = width - 1; i >= 0; --i)
                value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
            return value;
        };
        // In a bitmap file the bits per pixel stand at offset 28 and the file size at offset 2.
        // The size is compared with the bytes really read as well, so a correct header on a
        // truncated file does not pass.
        EXPECT_EQ(field(28, 2), std::uint32_t(c.bitsPerPixel));
        EXPECT_EQ(field(2, 4), c.fileSize);
        EXPECT_EQ(std::uint32_t(bytes.size()), c.fileSize);
    }
}

TEST(FaultReport, TextWithoutDescription)
{
    // For an error number without a description the text ends right after the bracket, with no
    // trailing line break; a known one adds the break and its description.
    EXPECT_EQ(faultReportText(RuntimeFault(99, 7)), QStringLiteral("\r\nquenzel2018124 [7行]:エラー[99]"));
    EXPECT_EQ(faultReportText(RuntimeFault(ErrReadPastEnd, 42)),
              QStringLiteral("\r\nquenzel2018124 [42行]:エラー[54]\r\n") +
                  QString::fromStdString(faultDescription(ErrReadPastEnd)));
}
