#include "app/main_form.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "app/form_controls.h"
#include "files/definition_loader.h"
#include "files/output_name.h"
#include "platform/fault.h"
#include "platform/fault_report.h"

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight;
// The layout was made for text about 12 pixels high; at 12 every text fits its box.
constexpr int kControlFontPixels = 12;

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// printf-style formatting of a short text (g++ 12 warns falsely on some string sums).
std::string format(const char* pattern, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

ControlDescription label(std::string name, std::string text, int x, int y, int w, int h,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    return {std::move(name), ControlKind::Label, std::move(text), x, y, w, h, alignment};
}

ControlDescription edit(std::string name, std::string text, int x, int y, int w, int h, int limit,
                        bool digitsOnly = false)
{
    return {std::move(name), ControlKind::EditBox, std::move(text), x, y, w, h, Qt::AlignLeft,
            limit, digitsOnly};
}

ControlDescription button(std::string name, ControlKind kind, std::string text, int x, int y,
                          int w, int h)
{
    return {std::move(name), kind, std::move(text), x, y, w, h};
}

// The controls by name, as the form describes them.
std::map<std::string, ControlDescription> describedControls()
{
    std::vector<ControlDescription> all = {
        // Section 1, fixed controls.
        label("TEXT01", "1. Definition of Polynomial  f (x)", 8, 10, 192, 18),
        button("GROUP1", ControlKind::GroupBox, "", 8, 28, 306, 30),
        button("RADIO1", ControlKind::OptionButton, "by Coefficients", 14, 34, 120, 22),
        button("RADIO2", ControlKind::OptionButton, "by Roots of  f (x) = 0", 158, 34, 148, 22),
        label("TEXT66", "Coefficient of Highest-order", 182, 66, 174, 16, kCentred),
        edit("EDITCHO", "1", 358, 74, 76, 18, 10),
        label("TEXT66B", "(real number)", 226, 82, 84, 16, kCentred),
        label("TEXT02", "Order", 14, 82, 38, 14, kCentred),
        label("TEXT02B", "of x", 20, 96, 28, 16, kCentred),
        label("TEXT03", "Coefficient", 56, 82, 80, 14, kCentred),
        label("TEXT03B", "(real number)", 54, 96, 84, 16, kCentred),
        label("TEXT04", "No. ", 156, 106, 28, 14, kCentred),
        label("TEXT04B", "of", 154, 120, 28, 14, kCentred),
        label("TEXT04C", "root", 154, 134, 28, 14, kCentred),
        label("TEXT05", "Real root", 188, 106, 82, 14, kCentred),
        label("TEXT05B", "or", 188, 120, 82, 14, kCentred),
        label("TEXT05C", "Real part", 188, 134, 82, 14, kCentred),
        label("TEXT05D", "(real number)", 188, 148, 82, 14, kCentred),
        label("TEXT06", "None or", 290, 106, 78, 14, kCentred),
        label("TEXT06B", "Imaginary", 290, 120, 78, 16, kCentred),
        label("TEXT06C", "part", 290, 134, 78, 16, kCentred),
        label("TEXT06D", "(0 or plus)", 290, 148, 78, 16, kCentred),
        label("TEXT07", "Multiplicity", 378, 106, 98, 16, kCentred),
        label("TEXT07B", "(one pair of", 376, 120, 98, 14, kCentred),
        label("TEXT07C", "conjugate roots", 378, 134, 98, 14, kCentred),
        label("TEXT07D", "is counted as 1)", 378, 148, 98, 14, kCentred),
        // Section 2.
        label("TEXT31", "2. Condition of Search and Plot", 8, 418, 190, 18),
        label("TEXT32", "Range of Search and Plot", 140, 442, 158, 18),
        label("TEXT32B", "Search step", 304, 442, 78, 18),
        label("TEXT32C", "Magnification", 390, 442, 84, 18),
        label("TEXT33", "x  Real part", 18, 466, 102, 18),
        edit("EDITXRMIN", "-10", 140, 466, 60, 18, 8),
        label("TEXT36", "---", 208, 468, 24, 18),
        edit("EDITXRMAX", "10", 236, 466, 60, 18, 8),
        edit("EDITXRSTEP", "0.01", 310, 466, 60, 18, 8),
        label("TEXT37", "1 (fix)", 402, 468, 40, 18),
        label("TEXT34", "x  Imaginary part", 18, 490, 104, 18),
        label("TEXT38", "0", 164, 492, 14, 18),
        label("TEXT39", "---", 182, 492, 24, 18),
        label("TEXT40", "+/-", 212, 492, 24, 18),
        edit("EDITXIMAX", "10", 236, 490, 60, 18, 8),
        edit("EDITXISTEP", "0.01", 310, 490, 60, 18, 8),
        label("TEXT41", "1 (fix)", 402, 492, 40, 18),
        label("TEXT35", "f (x)  Real part", 18, 514, 102, 18),
        edit("EDITFXMIN", "-10", 140, 514, 60, 18, 8),
        label("TEXT42", "---", 208, 516, 24, 18),
        edit("EDITFXMAX", "10", 236, 514, 60, 18, 8),
        edit("EDITFXSTEP", "0.01", 310, 514, 60, 18, 8),
        edit("EDITFXMAG", "0.0001", 386, 514, 82, 18, 10),
        // Section 3 and the push buttons.
        label("TEXT43", "3. File Output of Result", 8, 546, 146, 18),
        button("CHECK1", ControlKind::CheckBox, "Image (bmp)", 16, 572, 96, 22),
        button("CHECK2", ControlKind::CheckBox, "Numerical (csv)", 124, 572, 120, 22),
        button("BUTTON3", ControlKind::PushButton, "Input of Followings by Dialogbox", 258, 572, 204, 22),
        label("TEXT44", "Drive and Dir. (ex. D:\\graph\\)", 18, 600, 184, 18),
        edit("EDITDD", "", 204, 598, 260, 18, 256),
        label("TEXT45", "File name (without extension)", 18, 624, 184, 18),
        edit("EDITFN", "", 204, 622, 260, 18, 256),
        button("BUTTON4", ControlKind::PushButton, "File Input of Def. etc.", 16, 656, 140, 30),
        button("BUTTON1", ControlKind::PushButton, "Clear and Exec", 180, 656, 134, 30),
        button("BUTTON2", ControlKind::PushButton, "Exec without Clear", 328, 656, 134, 30),
    };

    // TEXT08: 27 bars that the narrow box wraps into a dotted vertical line.
    std::string bars = "|";
    for (int i = 1; i < 27; ++i)
        bars += " |";
    all.push_back(label("TEXT08", bars, 144, 30, 6, 376));

    // Section 1, regular rows.
    for (int i = 0; i <= 10; ++i) {
        all.push_back(label(format("TEXT%d", 10 + i), format("%2d", i), 26, 124 + 24 * i, 16, 18, kRight));
        all.push_back(edit(controlName("EDITC", i), "0", 56, 122 + 24 * i, 76, 18, 10));
    }
    for (int k = 1; k <= 10; ++k) {
        const int y = 24 * k;
        all.push_back(label(format("TEXT%d", 20 + k), k < 10 ? format(" (%d)", k) : "(10)", 154,
                            148 + y, 26, 18, kRight));
        all.push_back(edit(controlName("EDITR", k), "0", 192, 146 + y, 76, 18, 10));
        all.push_back(label(format("TEXT%d", 45 + k), "+/-", 270, 148 + y, 24, 18));
        all.push_back(edit(controlName("EDITI", k), "0", 294, 146 + y, 76, 18, 10));
        all.push_back(label(format("TEXT%d", 55 + k), "i", 372, 148 + y, 10, 18));
        all.push_back(edit(controlName("EDITM", k), "0", 402, 146 + y, 46, 18, 4, true));
    }

    std::map<std::string, ControlDescription> byName;
    for (ControlDescription& d : all)
        byName.emplace(d.name, std::move(d));
    return byName;
}

// The names in the order the controls are created (and so the focus order).
std::vector<std::string> creationOrder()
{
    std::vector<std::string> names = {"RADIO1", "RADIO2", "GROUP1"};
    auto add = [&names](const std::string& prefix, int from, int to, bool twoDigit) {
        for (int n = from; n <= to; ++n)
            names.push_back(prefix + format(twoDigit ? "%02d" : "%d", n));
    };
    add("TEXT0", 1, 8, false);
    add("TEXT", 10, 30, false);
    add("EDITC", 0, 10, true);
    add("EDITR", 1, 10, true);
    add("EDITI", 1, 10, true);
    add("EDITM", 1, 10, true);
    add("TEXT", 31, 38, false);
    for (const char* name : {"EDITXRMIN", "EDITFXMIN", "TEXT39", "TEXT41", "TEXT42", "EDITXRMAX",
                             "EDITXIMAX", "EDITFXMAX", "EDITXRSTEP", "EDITXISTEP", "EDITFXSTEP",
                             "EDITFXMAG", "TEXT43", "TEXT44", "TEXT45", "EDITDD", "EDITFN",
                             "BUTTON1", "BUTTON2", "BUTTON3"})
        names.push_back(name);
    add("TEXT", 46, 55, false);
    names.push_back("CHECK1");
    names.push_back("CHECK2");
    add("TEXT", 56, 65, false);
    for (const char* name : {"EDITCHO", "TEXT66", "BUTTON4", "TEXT02B", "TEXT03B", "TEXT66B",
                             "TEXT04B", "TEXT04C", "TEXT05B", "TEXT05C", "TEXT05D", "TEXT06B",
                             "TEXT06C", "TEXT06D", "TEXT07B", "TEXT07C", "TEXT07D", "TEXT32B",
                             "TEXT32C", "TEXT40"})
        names.push_back(name);
    return names;
}

QFont controlFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(kControlFontPixels);
    return font;
}

QPalette controlPalette(QPalette palette)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
    }
    // The selection stays as visible when the window loses the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    return palette;
}

QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

}  // namespace

std::vector<ControlDescription> formDescription()
{
    std::map<std::string, ControlDescription> byName = describedControls();
    std::vector<ControlDescription> ordered;
    for (const std::string& name : creationOrder())
        ordered.push_back(byName.at(name));
    return ordered;
}

DrawingArea::DrawingArea(QWidget* parent, const QImage& picture)
    : QWidget(parent), picture_(picture)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window itself takes the focus after the last control.
    setFocusPolicy(Qt::TabFocus);
}

void DrawingArea::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    const QRect area = e->rect();
    painter.drawImage(area.topLeft(), picture_, area);
    const QRegion beyond = QRegion(area) - QRegion(picture_.rect());
    for (const QRect& r : beyond)
        painter.fillRect(r, Qt::white);
}

MainForm::MainForm(QWidget* parent)
    : QMainWindow(parent),
      runProcedure(QUENZELOR),
      picture_(screenSize().width(), screenSize().height()),
      client_(new DrawingArea(this, picture_.image())),
      events_(new EventLoop(this)),
      dialogs_(this),
      host_{picture_, *this, nullptr}
{
    setWindowTitle(QStringLiteral("  Tarvoline"));
    createMenu();
    setCentralWidget(client_);
    createControls();

    host_.reportFault = [this](const RuntimeFault& fault) {
        events_->afterProcedure([this, fault] { showFaultReport(this, fault); });
    };
    events_->procedure = [this](int button) { runButton(button); };
    events_->onProcedureStart = [this] { repaintClock_.start(); };
    events_->onProcedureEnd = [this] { client_->update(); };
    picture_.onClientSize = [this](int width, int height) { setClientAreaSize(width, height); };
    picture_.onDrawn = [this](bool now) { drawn(now); };

    move(-5, 0);
    setClientAreaSize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);
}

MainForm::~MainForm()
{
    picture_.onClientSize = nullptr;
    picture_.onDrawn = nullptr;
}

void MainForm::createMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("FORMMENU"));
    bar->setNativeMenuBar(false);   // inside the window, never a desktop-wide bar
    QMenu* edit = bar->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("EDIT"));
    // The copy of the drawing has no system menu to live in here; the "Ctrl+C" of its
    // text is bound to no key.
    QAction* copy = edit->addAction(QStringLiteral("コピー(&C)    Ctrl+C"));
    copy->setObjectName(QStringLiteral("COPY"));
    connect(copy, &QAction::triggered, this, &MainForm::copyDrawing);
    edit->addSeparator()->setObjectName(QStringLiteral("SEP1"));
    QAction* exit = edit->addAction(QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("EXIT"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void MainForm::createControls()
{
    client_->setFont(controlFont());
    client_->setPalette(controlPalette(client_->palette()));
    QWidget* lastTabStop = nullptr;
    int buttonNumber = 0;

    for (const ControlDescription& d : formDescription()) {
        const QString text = QString::fromStdString(d.text);
        QWidget* w = nullptr;
        switch (d.kind) {
        case ControlKind::Label: {
            auto* l = new QLabel(text, client_);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(d.alignment | Qt::AlignTop);
            l->setWordWrap(d.name == "TEXT08");
            w = l;
            break;
        }
        case ControlKind::GroupBox:
            w = new QGroupBox(text, client_);
            break;
        case ControlKind::OptionButton: {
            auto* o = new OptionButton(client_);
            o->setText(text);
            optionGroup_.push_back(d.name);
            w = o;
            break;
        }
        case ControlKind::CheckBox: {
            auto* c = new ThreeStateCheckBox(client_);
            c->setText(text);
            w = c;
            break;
        }
        case ControlKind::EditBox: {
            const bool inputMethod = d.name == "EDITDD" || d.name == "EDITFN";
            auto* e = new EditBox(client_, d.limit, d.digitsOnly, inputMethod);
            e->setTextFromCode(text);
            w = e;
            break;
        }
        case ControlKind::PushButton: {
            auto* b = new PushButton(text, client_);
            buttonNumber = d.name.back() - '0';
            connect(b, &QPushButton::clicked, this,
                    [this, n = buttonNumber] { events_->click(n); });
            w = b;
            break;
        }
        }
        w->setObjectName(QString::fromStdString(d.name));
        w->setGeometry(d.x, d.y, d.width, d.height);
        // Opaque like the platform's controls: the drawing does not show through them.
        if (d.kind == ControlKind::OptionButton || d.kind == ControlKind::CheckBox)
            w->setBackgroundRole(QPalette::Window);
        w->setAutoFillBackground(true);
        if (d.name == "GROUP1")
            w->hide();
        if (w->focusPolicy() & Qt::TabFocus)
            lastTabStop = w;
        byName_[d.name] = w;
        order_.push_back(w);
    }

    auto* radio1 = static_cast<OptionButton*>(byName_.at("RADIO1"));
    auto* radio2 = static_cast<OptionButton*>(byName_.at("RADIO2"));
    radio1->setPartner(radio2);
    radio2->setPartner(radio1);
    radio1->setChecked(true);

    // After the last control the focus goes to the window itself, then to the first.
    if (lastTabStop)
        QWidget::setTabOrder(lastTabStop, client_);
}

QWidget* MainForm::control(const std::string& name) const
{
    auto it = byName_.find(upper(name));
    return it == byName_.end() ? nullptr : it->second;
}

QWidget* MainForm::existing(const std::string& name) const
{
    QWidget* w = control(name);
    if (!w)
        raiseFault(ErrInvalid);   // no control of that name on the form
    return w;
}

QAction* MainForm::menuItem(const char* name) const
{
    return menuBar()->findChild<QAction*>(QString::fromLatin1(name));
}

void MainForm::setClientAreaSize(int width, int height)
{
    if (isVisible() && (isMaximized() || isMinimized() || isFullScreen()))
        showNormal();
    int menuHeight = menuBar()->heightForWidth(width);
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    resize(width, height + menuHeight);
}

void MainForm::copyDrawing()
{
    QGuiApplication::clipboard()->setImage(picture_.image());
}

std::string MainForm::readControlText(const std::string& name) const
{
    QWidget* w = existing(name);
    if (auto* e = dynamic_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* b = dynamic_cast<QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* l = dynamic_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* g = dynamic_cast<QGroupBox*>(w))
        return g->title().toStdString();
    return {};
}

void MainForm::setControlText(const std::string& name, const std::string& text)
{
    QWidget* w = existing(name);
    const QString t = QString::fromStdString(text);
    if (auto* e = dynamic_cast<EditBox*>(w))
        e->setTextFromCode(t);
    else if (auto* b = dynamic_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = dynamic_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* g = dynamic_cast<QGroupBox*>(w))
        g->setTitle(t);
}

int MainForm::readCheckState(const std::string& name) const
{
    QWidget* w = existing(name);
    if (auto* c = dynamic_cast<QCheckBox*>(w)) {
        switch (c->checkState()) {
        case Qt::Unchecked: return 0;
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        }
    }
    if (auto* o = dynamic_cast<QRadioButton*>(w))
        return o->isChecked() ? 1 : 0;
    return 0;
}

void MainForm::setCheckState(const std::string& name, int state)
{
    QWidget* w = existing(name);
    if (auto* c = dynamic_cast<QCheckBox*>(w))
        c->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    else if (auto* o = dynamic_cast<QRadioButton*>(w))
        o->setChecked(state == 1);   // the other option of the group keeps its state
}

std::string MainForm::checkedOptionName(const std::string& name) const
{
    const std::string key = upper(name);
    existing(key);
    if (std::find(optionGroup_.begin(), optionGroup_.end(), key) == optionGroup_.end())
        return {};
    for (const std::string& option : optionGroup_)
        if (static_cast<QRadioButton*>(byName_.at(option))->isChecked())
            return option;
    return {};
}

int MainForm::screenDepth() const
{
    const QScreen* s = screen();
    return s ? s->depth() : 0;
}

void MainForm::runButton(int button)
{
    try {
        // The image file follows the depth of the display at the time of the run; an
        // unknown depth gives the usual 24 bits.
        const int depth = screenDepth();
        picture_.setDisplayDepth(depth > 0 ? depth : 24);
        switch (button) {
        case 1: BUTTON1_ON(host_, runProcedure); break;
        case 2: BUTTON2_ON(host_, runProcedure); break;
        case 3: BUTTON3_ON(*this, dialogs_); break;
        case 4: BUTTON4_ON(*this, dialogs_); break;
        default: break;
        }
    } catch (const RuntimeFault& fault) {
        host_.reportFault(fault);
    } catch (const std::bad_alloc&) {
        host_.reportFault(RuntimeFault(ErrOutOfMemory, __LINE__));
    } catch (const std::exception&) {
        host_.reportFault(RuntimeFault(ErrOther, __LINE__));
    }
}

void MainForm::drawn(bool now)
{
    if (!events_->busy()) {
        client_->update();
        return;
    }
    // The main loop does not run during a run: repaint synchronously, at once when
    // asked and otherwise at least every 30 ms.
    if (now || !repaintClock_.isValid() || repaintClock_.elapsed() >= 30) {
        client_->repaint();
        repaintClock_.restart();
    }
}

void MainForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    events_->windowClosed();
}
