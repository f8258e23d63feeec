#pragma once
// The title line: read-only text that keeps its caret at the start. Entering it never selects the
// text, or the screen reader would add "selected" to every reading.
#include <QFocusEvent>
#include <QLineEdit>

namespace sonavo::app {

class TTitleLine : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
        event->accept();
    }
};

} // namespace sonavo::app
