#pragma once
// Helpers for tests that drive modal Qt windows: a modal dialog blocks in exec(), so
// what the user would do is scheduled beforehand and runs inside the dialog's loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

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

// Selections a user leaves in edit boxes before the focus moves on: each box gets a text
// and a selection; the last one keeps the focus until the test moves it.
class SelectionsMade {
public:
    // Selects `length` characters from `start` (a negative length selects backwards, so
    // that the cursor stands at the selection's start).
    void make(QLineEdit* box, const QString& text, int start, int length)
    {
        box->setFocus();
        box->setText(text);
        box->setSelection(start, length);
        made_.push_back({box, box->selectedText(), box->cursorPosition()});
    }
    // Every box shows its selection as made, its cursor where it was.
    void expectKept() const
    {
        for (const Made& m : made_) {
            SCOPED_TRACE(m.box->objectName().toStdString());
            EXPECT_EQ(m.box->selectedText().toStdString(), m.selected.toStdString());
            EXPECT_EQ(m.box->cursorPosition(), m.cursor);
        }
    }

private:
    struct Made {
        QLineEdit* box;
        QString selected;
        int cursor;
    };
    std::vector<Made> made_;
};
