#pragma once
// Tells the screen reader that the focused control has something new to say.
#include <QString>
#include <Qt>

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

} // namespace sonavo::app
