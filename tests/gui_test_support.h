#pragma once
// Helpers for tests that drive modal Qt windows: a modal dialog blocks in exec(), so
// what the user would do is scheduled beforehand and runs inside the dialog's loop.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Once a modal widget of type W other than `except` is active, runs `act` on it (once).
template <class W>
void whenModal(std::function<void(W*)> act, QWidget* except = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, except] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || w == except || !w->isVisible())
            return;
        timer->stop();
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
