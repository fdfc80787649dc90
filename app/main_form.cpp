/*
 * Builds the window from formDescription(), gives a run access to its controls by name, and keeps
 * the screen in step with the backing picture. A click goes through the event loop to runButton(),
 * which hands the execute procedure host_, a bundle of references to the picture and to this form.
 * The run reads its input through the Controls methods and draws into picture_, whose callbacks
 * come back here to resize or repaint. Faults are caught in runButton() and queued, so that their
 * report appears after the procedure has ended.
 */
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

// The layout was made for text about 12 pixels high; at 12 every text fits its box.
constexpr int kControlFontPixels = 12;

// Works byte by byte on its own copy. The lambda takes unsigned char because toupper is undefined
// for the negative values a plain char can hold.
std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The second family is used where the first is not installed. The size is in pixels, not points,
// so the text does not grow with the screen's DPI and out of its fixed boxes.
QFont controlFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(kControlFontPixels);
    return font;
}

// Only the active and inactive groups are changed; disabled controls keep the colours of the
// palette passed in.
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

// Called while MainForm's members are initialised, before the window stands on a screen of its
// own, hence the primary one. The QApplication must already exist.
QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

}  // namespace

// Keeps a reference to the image, not a copy: later drawing shows at the next paint, and the image
// must outlive any painting.
DrawingArea::DrawingArea(QWidget* parent, const QImage& picture)
    : QWidget(parent), picture_(picture)
{
    // Qt no longer erases the background before a paint, so paintEvent() has to cover the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window itself takes the focus after the last control.
    setFocusPolicy(Qt::TabFocus);
}

// Copies the exposed rectangle from the same coordinates of the picture and fills the rest white.
// With a picture 1000 pixels wide and columns 900 to 1099 exposed, 900 to 999 come from the
// picture and 1000 to 1099 turn white.
void DrawingArea::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    const QRect area = e->rect();
    painter.drawImage(area.topLeft(), picture_, area);
    const QRegion beyond = QRegion(area) - QRegion(picture_.rect());
    for (const QRect& r : beyond)
        painter.fillRect(r, Qt::white);
}

// The members are initialised in the order the class declares them: picture_ has to precede
// client_ and host_, which refer to it. The callbacks are connected only once the menu and the
// controls exist.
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

    // The fault is captured by value because the report is shown later, when the exception object
    // it came from is gone.
    host_.reportFault = [this](const RuntimeFault& fault) {
        events_->afterProcedure([this, fault] { showFaultReport(this, fault); });
    };
    events_->procedure = [this](int button) { runButton(button); };
    events_->onProcedureStart = [this] { repaintClock_.start(); };
    // Shows whatever drawn() held back during the last 30 ms of the run.
    events_->onProcedureEnd = [this] { client_->update(); };
    picture_.onClientSize = [this](int width, int height) { setClientAreaSize(width, height); };
    picture_.onDrawn = [this](bool now) { drawn(now); };

    move(-5, 0);
    // Gives 1024 - 16 = 1008 by 755 - 59 = 696 pixels below the menu bar.
    setClientAreaSize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);
}

// The members are destroyed after this body. Clearing the callbacks first keeps picture_ from
// calling into a form that is already partly gone.
MainForm::~MainForm()
{
    picture_.onClientSize = nullptr;
    picture_.onDrawn = nullptr;
}

// The object names given here are the keys menuItem() searches for.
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
    // Goes through close(), so leaving by the menu also reaches closeEvent().
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void MainForm::createControls()
{
    // Set on the parent, the font and palette pass down to every control created in it below.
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
            o->setChecked(d.checkState == 1);
            // Collected in creation order for checkedOptionName().
            optionGroup_.push_back(d.name);
            w = o;
            break;
        }
        case ControlKind::CheckBox: {
            auto* c = new ThreeStateCheckBox(client_);
            c->setText(text);
            c->setCheckState(d.checkState == 1 ? Qt::Checked : Qt::Unchecked);
            w = c;
            break;
        }
        case ControlKind::EditBox: {
            // Only the output directory and the output name accept input method text; the other
            // edit boxes do not.
            const bool inputMethod = d.name == "EDITDD" || d.name == "EDITFN";
            auto* e = new EditBox(client_, d.limit, d.digitsOnly, inputMethod);
            e->setTextFromCode(text);
            w = e;
            break;
        }
        case ControlKind::PushButton: {
            auto* b = new PushButton(text, client_);
            // The last character is the number, so a name ending in 3 gives 3 and only one digit
            // can be told apart. The lambda takes its own copy, since the variable changes with
            // the next button.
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
        // Hidden, the group box still stands in byName_ and order_ and can be read and set by
        // name.
        if (d.name == "GROUP1")
            w->hide();
        if (w->focusPolicy() & Qt::TabFocus)
            lastTabStop = w;
        // Stored exactly as described, while control() looks up the upper-case form: a description
        // name with a lower-case letter would never be found.
        byName_[d.name] = w;
        order_.push_back(w);
    }

    // at() throws std::out_of_range if the description lacks either name, and the casts rely on
    // both being option buttons.
    auto* radio1 = static_cast<OptionButton*>(byName_.at("RADIO1"));
    auto* radio2 = static_cast<OptionButton*>(byName_.at("RADIO2"));
    radio1->setPartner(radio2);
    radio2->setPartner(radio1);

    // After the last control the focus goes to the window itself, then to the first.
    if (lastTabStop)
        QWidget::setTabOrder(lastTabStop, client_);
}

QWidget* MainForm::control(const std::string& name) const
{
    auto it = byName_.find(upper(name));
    return it == byName_.end() ? nullptr : it->second;
}

// Raises a fault for an unknown name where control() just returns nullptr. The Controls methods
// below all look up through here.
QWidget* MainForm::existing(const std::string& name) const
{
    QWidget* w = control(name);
    if (!w)
        raiseFault(ErrInvalid);   // no control of that name on the form
    return w;
}

// Searches the menus below the bar as well. Unlike control(), it needs the exact case; an unknown
// name gives nullptr.
QAction* MainForm::menuItem(const char* name) const
{
    return menuBar()->findChild<QAction*>(QString::fromLatin1(name));
}

// Adds the menu bar's height to the wanted client height: 1008 by 696 with a bar 22 pixels high
// makes the window 1008 by 718. A maximized, minimized or full-screen window is restored first, so
// that the new size can apply.
void MainForm::setClientAreaSize(int width, int height)
{
    if (isVisible() && (isMaximized() || isMinimized() || isFullScreen()))
        showNormal();
    // Asked for this width because a narrow bar can wrap onto more rows. A negative answer means
    // the height does not depend on the width, and the size hint serves instead.
    int menuHeight = menuBar()->heightForWidth(width);
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    resize(width, height + menuHeight);
}

void MainForm::copyDrawing()
{
    QGuiApplication::clipboard()->setImage(picture_.image());
}

// The text comes back as UTF-8. The button case covers option buttons, check boxes and push
// buttons alike; a widget of another kind gives an empty string.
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

// Edit boxes take the text through setTextFromCode(), as at creation, not through the plain
// setText().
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

// Returns 0 for unchecked, 1 for checked and 2 for the grey middle state, which only a check box
// can have. A control without a check state gives 0.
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

// Any option's name stands for the whole group: asking for RADIO1 while RADIO2 is checked returns
// "RADIO2". A control that is no option, or a group with nothing checked, gives an empty string;
// an unknown name is a fault.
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

// The exceptions handled here end as a fault report and do not reach Qt's event handling.
// runProcedure is read at each click, so a replacement takes effect with the next one.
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
        // bad_alloc is itself a std::exception, so its handler must come first to keep the
        // out-of-memory code.
        host_.reportFault(RuntimeFault(ErrOutOfMemory, __LINE__));
    } catch (const std::exception&) {
        host_.reportFault(RuntimeFault(ErrOther, __LINE__));
    }
}

// Outside a run, update() merely schedules a paint. During one, with the clock started at 0 and
// draws at 10, 20 and 35 ms, only the last repaints, unless a draw asks for it at once.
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
        // Restarted after the painting, so the time spent painting does not count towards the next
        // 30 ms.
        repaintClock_.restart();
    }
}

// The close is accepted even during a run; the event loop is then told that the window has gone.
void MainForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    events_->windowClosed();
}
