#pragma once
// Measuring functions and the main window layout computed from the program-wide font.
#include <QFont>
#include <QRect>
#include <QString>

namespace sonavo::app {

enum class TControlKind
{
    Label,
    Edit,
    CheckBox,
    Button,
    StatusBar
};

// Height of "M" as a one-line label, plus 8 (edit, check box), 12 (button) or 6 (status bar).
int ControlHeightForFont(const QFont& font, TControlKind kind);
// Width of the text followed by one blank.
int TextWidthForFont(const QFont& font, const QString& text);
// One-line label size of a text.
int LabelHeight(const QFont& font);

// Fonts of the main window derived from the program-wide font.
QFont TitleFont(const QFont& programFont);       // 3 points larger, bold, underlined
QFont VolumeLabelFont(const QFont& programFont); // 3 points larger

struct TMainLayoutInput
{
    int W = 0, H = 0;   // client size
    int LabelH = 0;     // one-line label in the program font
    int TitleH = 0;     // the title line in its own font
    int ButtonH = 0;    // ControlHeightForFont(..., Button)
    int CheckBoxH = 0;  // ControlHeightForFont(..., CheckBox)
    int StatusBarH = 0; // ControlHeightForFont(..., StatusBar)
    int B = 0;          // TextWidthForFont(program font, "Mikro (AltGr)MM")
    int VolLabelH = 0;  // volume labels in their larger font
    int VolLabelW[2] = {0, 0};
};

struct TMainLayout
{
    QRect Titel, PlaylistStatus, Playlist, Mikrofon, Steuerung, AuswahlStatus, MedienBibStatus, MedienBib;
    QRect Suchen, SucheVor, SucheRueck, LblTbPlaylist, LblTbHeadset, TbPlaylist, TbHeadset, StatusBar;
    int PanelWidths[4] = {0, 0, 0, 0};
};

TMainLayoutInput MeasureMainLayout(const QFont& programFont, int w, int h);
TMainLayout ComputeMainLayout(const TMainLayoutInput& in);

// Dialog placement: centred on the screen, never above or left of its edge.
QPoint CentredTopLeft(const QSize& screen, const QSize& window);

} // namespace sonavo::app
