/*
 * Runs button procedures one at a time from Qt's main loop and holds back input that reaches the
 * window while one runs. click() and afterProcedure() fill two queues, and schedule() arms a zero
 * timer whose step() takes one entry and arms the next. Around a procedure, begin() installs an
 * application-wide filter that stores copies of input events, and end() posts them again, followed
 * by a marker that ends the replay.
 */
#include "app/event_loop.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

const QEvent::Type kDeferredClose = static_cast<QEvent::Type>(QEvent::registerEventType());
// Posted after the held input: when it arrives, all of that input has been delivered.
const QEvent::Type kReplayDone = static_cast<QEvent::Type>(QEvent::registerEventType());

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

}  // namespace

InputDeferral::InputDeferral(QWidget* window) : window_(window) {}

InputDeferral::~InputDeferral()
{
    if (active_)
        QCoreApplication::instance()->removeEventFilter(this);
}

void InputDeferral::begin()
{
    if (active_)
        return;
    active_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void InputDeferral::end()
{
    if (!active_)
        return;
    active_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    // Posted events are delivered in the order posted, before the queue's next step.
    std::vector<Held> held;
    // held_ is left empty for the next begin(), while the local list owns the events still to be
    // posted.
    held.swap(held_);
    if (held.empty())
        return;
    // A receiver deleted in the meantime has turned its QPointer null, and its event is dropped.
    // Otherwise postEvent() takes ownership, hence release().
    for (Held& h : held) {
        if (!h.event)
            QCoreApplication::postEvent(this, new QEvent(kDeferredClose));
        else if (h.receiver)
            QCoreApplication::postEvent(h.receiver, h.event.release());
    }
    replaying_ = true;
    QCoreApplication::postEvent(this, new QEvent(kReplayDone));
}

bool InputDeferral::eventFilter(QObject* receiver, QEvent* event)
{
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    if (widget->window() != window_)
        return false;   // a dialog or a message box of its own
    if (event->type() == QEvent::Close && widget == window_) {
        // Ignoring the event keeps the window open for now; event() calls close() again when
        // kDeferredClose arrives.
        held_.push_back({receiver, nullptr});
        event->ignore();
        return true;
    }
    if (!isInput(event->type()))
        return false;
    // The event belongs to its sender and may be gone after delivery, so a copy is kept.
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    event->accept();   // no propagation to the parents
    return true;
}

bool InputDeferral::event(QEvent* event)
{
    if (event->type() == kDeferredClose) {
        window_->close();
        return true;
    }
    if (event->type() == kReplayDone) {
        replaying_ = false;
        return true;
    }
    return QObject::event(event);
}

EventLoop::EventLoop(QWidget* window) : QObject(window), deferral_(window) {}

void EventLoop::click(int button)
{
    // The click being run has already left the queue, so 64 more can wait beside it.
    if (closed_ || waiting() >= kCapacity)
        return;
    queue_.push_back(button);
    schedule();
}

void EventLoop::afterProcedure(std::function<void()> action)
{
    if (closed_)
        return;
    after_.push_back(std::move(action));
    schedule();
}

void EventLoop::windowClosed()
{
    closed_ = true;
    queue_.clear();
    after_.clear();
}

void EventLoop::schedule()
{
    if (scheduled_ || closed_)
        return;
    scheduled_ = true;
    // A zero timer fires after the pending input and posted events, so that every
    // click that waited in the window system is queued before the next one is taken.
    QTimer::singleShot(0, this, [this] { step(); });
}

void EventLoop::step()
{
    scheduled_ = false;
    if (busy_ || closed_)
        return;
    if (!after_.empty()) {
        // Taken off the queue before it runs, because the action may add to after_ or, by closing
        // the window, clear it.
        std::function<void()> action = std::move(after_.front());
        after_.pop_front();
        busy_ = true;
        action();
        busy_ = false;
        schedule();
        return;
    }
    if (queue_.empty())
        return;
    const int button = queue_.front();
    queue_.pop_front();
    busy_ = true;
    deferral_.begin();
    if (onProcedureStart)
        onProcedureStart();
    if (procedure)
        procedure(button);
    if (onProcedureEnd)
        onProcedureEnd();
    deferral_.end();
    busy_ = false;
    // A timer that fired in a nested event loop found busy_ set and did nothing, so the queues are
    // looked at again here.
    schedule();
}
