#pragma once
// The window's file dialogs and message boxes as the desktop shows them.
#include "commands/window_context.h"

class QWidget;

namespace sonavo::app {

// The extension a save dialog adds to a bare name: the first "*.ext" of its filter ("m3u").
QString DefaultSuffixOf(const QString& filter);

// Dialogs and boxes with PARENT as their parent; a start folder that does not exist is replaced by
// the music or home folder, never the working folder.
TWindowDialogs NativeWindowDialogs(QWidget* parent);

} // namespace sonavo::app
