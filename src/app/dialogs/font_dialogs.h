#pragma once
// The program font and its text colour: the font dialog, the colour dialog that follows it, and the
// colour as the settings file stores it.
#include <QColor>
#include <QFont>

#include <optional>

class QFontDialog;
class QWidget;

namespace sonavo::app {

// A colour as the settings file's FontColor holds it (0x00BBGGRR).
int StoredFontColor(const QColor& color);

// Names the font dialog's lists that no label names (the size list has only its field's label).
void NameFontDialogControls(QFontDialog& dialog);

// Asks for the program font, starting at `current`; nothing when the dialog was cancelled.
std::optional<QFont> ChooseProgramFont(QWidget* parent, const QFont& current);
// Asks for the text colour, starting at `current`; nothing when the dialog was cancelled.
std::optional<QColor> ChooseFontColor(QWidget* parent, const QColor& current);

} // namespace sonavo::app
