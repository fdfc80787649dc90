#pragma once
// The event queue of the main window: button clicks wait first in, first out (at most
// 64; more are dropped) and their procedures run one at a time from the main loop.
//
// A procedure runs on the GUI thread and processes no input, so what the user does
// meanwhile stays in the window system's queue and arrives, in order, once it has
// ended. Input that reaches the window while a procedure runs all the same (through a
// nested event loop, or sent directly) is held back by InputDeferral and posted again,
// in the order it came, when the procedure has ended.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class InputDeferral : public QObject {
public:
    explicit InputDeferral(QWidget* window);
    ~InputDeferral() override;
    // From begin() to end(), input to the window and its controls is held back.
    void begin();
    // Stops holding back and posts what was held, in its order.
    void end();
    bool active() const { return active_; }
    // Held input has been posted again and is not all delivered yet.
    bool replaying() const { return replaying_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;   // null for a close of the window
    };
    QWidget* window_;
    std::vector<Held> held_;
    bool active_ = false;
    bool replaying_ = false;
};

class EventLoop : public QObject {
public:
    static constexpr int kCapacity = 64;

    explicit EventLoop(QWidget* window);

    // The procedure of a push button (1..4); set by the window, replaced in tests.
    std::function<void(int button)> procedure;
    // Called around every procedure (the window's repaint clock).
    std::function<void()> onProcedureStart;
    std::function<void()> onProcedureEnd;

    // A click on a push button that has a procedure.
    void click(int button);
    // Runs once the current procedure has ended and before the next click is taken,
    // after the input made during the procedure (the error report).
    void afterProcedure(std::function<void()> action);
    // The window is gone: nothing more runs.
    void windowClosed();

    bool busy() const { return busy_; }
    int waiting() const { return static_cast<int>(queue_.size()); }
    // Nothing runs, waits or is still to be delivered.
    bool idle() const
    {
        return !busy_ && !scheduled_ && queue_.empty() && after_.empty() && !deferral_.replaying();
    }

private:
    void schedule();
    void step();

    InputDeferral deferral_;
    std::deque<int> queue_;
    std::deque<std::function<void()>> after_;
    bool busy_ = false;
    bool scheduled_ = false;
    bool closed_ = false;
};
