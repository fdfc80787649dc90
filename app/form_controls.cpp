#include "app/form_controls.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <qdrawutil.h>

ThreeStateCheckBox::ThreeStateCheckBox(QWidget* parent) : KeyPressButton<QCheckBox>(parent)
{
    setTristate(true);
}

void ThreeStateCheckBox::nextCheckState()
{
    // Qt's own cycle runs clear -> indeterminate -> checked.
    switch (checkState()) {
    case Qt::Unchecked: setCheckState(Qt::Checked); break;
    case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
    case Qt::PartiallyChecked: setCheckState(Qt::Unchecked); break;
    }
}

OptionButton::OptionButton(QWidget* parent) : KeyPressButton<QRadioButton>(parent)
{
    // Qt's automatic exclusivity would refuse to clear the checked option from code.
    setAutoExclusive(false);
}

void OptionButton::nextCheckState()
{
    setChecked(true);
    if (partner_)
        partner_->setChecked(false);
}

LimitValidator::LimitValidator(int limit, bool digitsOnly, QObject* parent)
    : QValidator(parent), limit_(limit), digitsOnly_(digitsOnly)
{
}

QValidator::State LimitValidator::validate(QString& input, int& pos) const
{
    if (programmatic_ || input == current_)
        return Acceptable;
    const QString& before = current_;
    const qsizetype shorter = std::min(before.size(), input.size());

    // What the edit left in place after the cursor: the cursor stands right after the
    // inserted characters, so the tail from there on is the old tail.
    qsizetype tail = input.size() - pos;
    if (tail < 0 || tail > shorter || input.right(tail) != before.right(tail)) {
        tail = 0;
        while (tail < shorter && input[input.size() - 1 - tail] == before[before.size() - 1 - tail])
            ++tail;
    }
    qsizetype head = 0;
    while (head < shorter - tail && input[head] == before[head])
        ++head;
    const QString inserted = input.mid(head, input.size() - tail - head);
    if (inserted.isEmpty())
        return Acceptable;   // a deletion
    if (digitsOnly_) {
        for (QChar c : inserted)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
    }
    const qsizetype room = limit_ - (head + tail);
    if (inserted.size() <= room)
        return Acceptable;
    if (room <= 0)
        return Invalid;   // Qt takes the edit back
    // A paste that does not fit keeps its leading part.
    input = input.left(head) + inserted.left(room) + input.right(tail);
    pos = static_cast<int>(head + room);
    return Acceptable;
}

EditBox::EditBox(QWidget* parent, int limit, bool digitsOnly, bool inputMethod)
    : QLineEdit(parent), limit_(limit), digitsOnly_(digitsOnly),
      validator_(new LimitValidator(limit, digitsOnly, this))
{
    setFrame(false);
    setTextMargins(2, 2, 2, 2);   // inside the sunken edge
    setAcceptDrops(false);        // a dropped file or text has no effect
    setValidator(validator_);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { validator_->setCurrentText(text); });
    if (!inputMethod) {
        setAttribute(Qt::WA_InputMethodEnabled, false);
        setInputMethodHints(Qt::ImhPreferLatin | (digitsOnly ? Qt::ImhDigitsOnly : Qt::ImhNone));
    }
}

void EditBox::setTextFromCode(const QString& text)
{
    validator_->setProgrammatic(true);
    setText(text);
    validator_->setProgrammatic(false);
    validator_->setCurrentText(this->text());
    setCursorPosition(0);   // the box shows the start of a text wider than itself
}

bool EditBox::event(QEvent* e)
{
    // When its window becomes active again, QLineEdit drops the selection of every box
    // but the focused one, so each modal dialog would wipe them all; the box keeps it.
    if (e->type() == QEvent::WindowActivate)
        return QWidget::event(e);
    return QLineEdit::event(e);
}

void EditBox::keyPressEvent(QKeyEvent* e)
{
    // Undo and redo go back to texts the box held before; they are never refused.
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        validator_->setProgrammatic(true);
        QLineEdit::keyPressEvent(e);
        validator_->setProgrammatic(false);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EditBox::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        const bool undo = action->objectName() == QLatin1String("edit-undo");
        const bool redo = action->objectName() == QLatin1String("edit-redo");
        if (!undo && !redo)
            continue;
        action->disconnect(SIGNAL(triggered(bool)), nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, undo] {
            validator_->setProgrammatic(true);
            undo ? QLineEdit::undo() : QLineEdit::redo();
            validator_->setProgrammatic(false);
        });
    }
    menu->popup(e->globalPos());
}

void EditBox::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}

void EditBox::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Tabbing into a box selects its whole text, whatever selection it kept.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
        selectAll();
}

void EditBox::focusOutEvent(QFocusEvent* e)
{
    // Qt drops the selection when the focus leaves; the box keeps it.
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const bool cursorAtStart = cursorPosition() == start;
    QLineEdit::focusOutEvent(e);
    if (start >= 0 && length > 0) {
        if (cursorAtStart)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }
}
