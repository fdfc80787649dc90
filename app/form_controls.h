#pragma once
// The kinds of control that stand on the main window, with the behaviour the window
// platform gives them: edit boxes with a length limit for typing only, three-state
// check boxes in the order clear -> checked -> indeterminate, option buttons whose
// exclusivity is kept by the form, and Enter acting like Space on every button.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

// Enter and Space on a focused button press it while the key is down and click it
// when the key is released (Qt does so for Space only).
template <class Button>
class KeyPressButton : public Button {
public:
    using Button::Button;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (isEnter(e)) {
            QKeyEvent space(e->type(), Qt::Key_Space, e->modifiers(), QStringLiteral(" "),
                            e->isAutoRepeat());
            Button::keyPressEvent(&space);
            e->setAccepted(space.isAccepted());
            return;
        }
        Button::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (isEnter(e)) {
            QKeyEvent space(e->type(), Qt::Key_Space, e->modifiers(), QStringLiteral(" "),
                            e->isAutoRepeat());
            Button::keyReleaseEvent(&space);
            e->setAccepted(space.isAccepted());
            return;
        }
        Button::keyReleaseEvent(e);
    }

private:
    static bool isEnter(const QKeyEvent* e)
    {
        return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    }
};

using PushButton = KeyPressButton<QPushButton>;

// A click cycles clear -> checked -> indeterminate -> clear.
class ThreeStateCheckBox : public KeyPressButton<QCheckBox> {
public:
    explicit ThreeStateCheckBox(QWidget* parent);

protected:
    void nextCheckState() override;
};

// One option of a group of two; a click checks it and clears its partner, a click on
// the checked one leaves it checked. Setting the state from code touches this one only.
class OptionButton : public KeyPressButton<QRadioButton> {
public:
    explicit OptionButton(QWidget* parent);
    void setPartner(OptionButton* partner) { partner_ = partner; }

protected:
    void nextCheckState() override;

private:
    OptionButton* partner_ = nullptr;
};

// Refuses what typing, pasting or dropping would insert beyond the limit (a paste is
// cut to what fits) and, for a digits-only box, any insertion holding a non-digit.
// Text set from code is taken whole, whatever its length.
class LimitValidator : public QValidator {
public:
    LimitValidator(int limit, bool digitsOnly, QObject* parent);
    State validate(QString& input, int& pos) const override;
    // The text as it stands before an edit; kept up to date by the edit box.
    void setCurrentText(const QString& text) { current_ = text; }
    void setProgrammatic(bool on) { programmatic_ = on; }

private:
    int limit_;
    bool digitsOnly_;
    QString current_;
    bool programmatic_ = false;
};

// A single-line edit box with a sunken edge that keeps its selection shown when it
// loses the focus, and keeps it when the window becomes active again (after a dialog).
class EditBox : public QLineEdit {
public:
    EditBox(QWidget* parent, int limit, bool digitsOnly, bool inputMethod);
    int limit() const { return limit_; }
    bool digitsOnly() const { return digitsOnly_; }
    // Sets the text exactly, beyond the limit too.
    void setTextFromCode(const QString& text);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int limit_;
    bool digitsOnly_;
    LimitValidator* validator_;
};
