#pragma once
// Helpers for tests that drive modal Qt windows: a modal dialog blocks in exec(), so
// what the user would do is scheduled beforehand and runs inside the dialog's loop.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Owns the actions still waiting for their modal widget.
inline QObject& pendingModalActions()
{
    static QObject owner;
    return owner;
}

// Drops the actions whose modal widget never came (a test's end).
inline void dropPendingModalActions()
{
    for (QObject* child : pendingModalActions().children())
        delete child;
}

// Once a modal widget of type W other than `except` is active, runs `act` on it (once).
template <class W>
void whenModal(std::function<void(W*)> act, QWidget* except = nullptr)
{
    auto* timer = new QTimer(&pendingModalActions());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, except] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || w == except || !w->isVisible())
            return;
        timer->stop();
        timer->setParent(nullptr);
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

// Processes events until `done` holds (or a generous number of rounds has passed).
inline bool processUntil(const std::function<bool()>& done, int rounds = 5000)
{
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        QTest::qWait(2);
    }
    return done();
}
