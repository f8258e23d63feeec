#pragma once
// The window's file dialogs and message boxes as the desktop shows them.
#include "commands/window_context.h"

class QWidget;

namespace sonavo::speech {
class TSrdManager;
}

namespace sonavo::app {

// The program's filters ("Alle Soundformate|*.mp3;*.ogg|Name (*.x)|*.x") in Qt's form, one filter a
// line: "Alle Soundformate (*.mp3 *.ogg)\nName (*.x)". "*.*" becomes "*" (every file, also one without
// a dot). A filter in Qt's form already comes back as it is. Every file dialog takes its filter from here.
QString QtNameFilters(const QString& filter);

// The extension a save dialog adds to a bare name: the first "*.ext" of its filter ("m3u").
QString DefaultSuffixOf(const QString& filter);

// Dialogs and boxes with PARENT as their parent; a start folder that does not exist is replaced by
// the music or home folder, never the working folder. SPEECH, when given, says what a file list
// cannot show (an empty folder).
TWindowDialogs NativeWindowDialogs(QWidget* parent, speech::TSrdManager* speech = nullptr);

} // namespace sonavo::app
