#pragma once
// Tells the screen reader that the focused control has something new to say.
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace sonavo::app {

// Sends the text as a changed description of `control` over the accessibility bus, where Orca speaks
// it when the control has the focus. Qt 6.4's bridge sends such changes without their text, and
// Orca speaks text changes of a focused line only after some keys, so a new title would otherwise be
// heard after Ctrl+Right but not after Space. Returns false when no accessibility bus is there.
bool NotifyScreenReader(QWidget* control, const QString& text);

// Whether Orca reads a change of the focused line by itself after this key: after Tab and Enter it
// does (and keeps doing so until the next key), after other keys it stays silent.
bool ScreenReaderReadsChangeAfter(int key, Qt::KeyboardModifiers modifiers);

// Runs `change` without telling the screen reader that the text of `control` changed: the new text
// is there when it is read, but Orca does not speak it by itself (it would after Tab or Enter, on
// every change until the next key).
void ChangeTextQuietly(QWidget* control, const std::function<void()>& change);

} // namespace sonavo::app
