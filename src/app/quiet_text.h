#pragma once
// A text change that the screen reader does not speak by itself.
#include <functional>

class QWidget;

namespace sonavo::app {

// Runs `change` without telling the screen reader that the text of `control` changed: the new text
// is there when it is read, but Orca does not speak it by itself (it would after Tab or Enter, on
// every change until the next key).
void ChangeTextQuietly(QWidget* control, const std::function<void()>& change);

} // namespace sonavo::app
