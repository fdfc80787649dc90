#pragma once
// MAINFORM: the program's one window. Its client area below the menu bar is the
// drawing surface (it shows the backing picture pixel for pixel); the 143 controls
// stand over it.
#include <QElapsedTimer>
#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/execute_buttons.h"
#include "app/form_layout.h"
#include "platform/backing_picture.h"
#include "platform/controls.h"
#include "platform/qt_dialogs.h"

class QAction;

// The client area: paints the backing picture 1:1 at its origin.
class DrawingArea : public QWidget {
public:
    DrawingArea(QWidget* parent, const QImage& picture);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const QImage& picture_;
};

class MainForm : public QMainWindow, public Controls {
public:
    static constexpr int kOuterWidth = 1024;
    static constexpr int kOuterHeight = 755;
    // The frame the layout was designed for (outer size minus client size).
    static constexpr int kFrameWidth = 16;
    static constexpr int kFrameHeight = 59;

    explicit MainForm(QWidget* parent = nullptr);
    ~MainForm() override;

    BackingPicture& picture() { return picture_; }
    DrawingArea* clientArea() const { return client_; }
    // The control of that name (any case), nullptr when there is none.
    QWidget* control(const std::string& name) const;
    // The controls in creation order.
    const std::vector<QWidget*>& controls() const { return order_; }
    QAction* menuItem(const char* name) const;

    RunHost& host() { return host_; }
    EventLoop& events() { return *events_; }
    QtDialogs& dialogs() { return dialogs_; }
    // What the execute buttons run: QUENZELOR; the tests put a stand-in here.
    RunProcedure runProcedure;

    // Restores a maximized or resized window and sizes its client area.
    void setClientAreaSize(int width, int height);
    // Puts the backing picture on the clipboard as a bitmap.
    void copyDrawing();

    std::string readControlText(const std::string& name) const override;
    void setControlText(const std::string& name, const std::string& text) override;
    int readCheckState(const std::string& name) const override;
    void setCheckState(const std::string& name, int state) override;
    std::string checkedOptionName(const std::string& name) const override;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Bits per pixel of the screen the window stands on now; 0 when it cannot be read.
    virtual int screenDepth() const;

private:
    void createMenu();
    void createControls();
    QWidget* existing(const std::string& name) const;
    void runButton(int button);
    void drawn(bool now);

    BackingPicture picture_;
    DrawingArea* client_;
    EventLoop* events_;
    QtDialogs dialogs_;
    RunHost host_;
    std::map<std::string, QWidget*> byName_;   // upper-case names
    std::vector<QWidget*> order_;
    std::vector<std::string> optionGroup_;
    QElapsedTimer repaintClock_;
};
