/*
 * Derives control sizes and the main window's geometry from font metrics. MeasureMainLayout
 * collects all font-dependent sizes into a TMainLayoutInput, and ComputeMainLayout turns them with
 * the client size into rectangles, placing each one below or beside one already placed, from the
 * title down to the status bar. Widths and heights are clamped to at least 1, so a tiny window
 * gives no negative sizes. CentredTopLeft centres a window on a screen.
 */
#include "layout.h"

#include "status_texts.h"

#include <QFontMetrics>
#include <algorithm>

namespace sonavo::app {

int LabelHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// Adds padding to the text height per kind: with a line height of 16, edits and check boxes get
// 24, buttons 28, status bars 22 and labels 16.
int ControlHeightForFont(const QFont& font, TControlKind kind)
{
    const int h = LabelHeight(font);
    switch (kind) {
    case TControlKind::Edit:
    case TControlKind::CheckBox:
        return h + 8;
    case TControlKind::Button:
        return h + 12;
    case TControlKind::StatusBar:
        return h + 6;
    case TControlKind::Label:
        break;
    }
    return h;
}

int TextWidthForFont(const QFont& font, const QString& text)
{
    // The trailing space gives each measured text a little spare room.
    return QFontMetrics(font).horizontalAdvance(text + QLatin1Char(' '));
}

QFont TitleFont(const QFont& programFont)
{
    QFont f = programFont;
    f.setPointSizeF(programFont.pointSizeF() + 3);
    f.setBold(true);
    f.setUnderline(true);
    return f;
}

QFont VolumeLabelFont(const QFont& programFont)
{
    QFont f = programFont;
    f.setPointSizeF(programFont.pointSizeF() + 3);
    return f;
}

TMainLayoutInput MeasureMainLayout(const QFont& font, int w, int h)
{
    TMainLayoutInput in;
    in.W = w;
    in.H = h;
    in.LabelH = LabelHeight(font);
    in.TitleH = ControlHeightForFont(TitleFont(font), TControlKind::Edit);
    in.ButtonH = ControlHeightForFont(font, TControlKind::Button);
    in.CheckBoxH = ControlHeightForFont(font, TControlKind::CheckBox);
    in.StatusBarH = ControlHeightForFont(font, TControlKind::StatusBar);
    // B, the width of the right-hand column of buttons, is taken from a sample caption plus two
    // "M"s of margin.
    in.B = TextWidthForFont(font, QStringLiteral("Mikro (AltGr)MM"));
    const QFont vol = VolumeLabelFont(font);
    const QFontMetrics fm(vol);
    in.VolLabelH = fm.height();
    in.VolLabelW[0] = fm.horizontalAdvance(QStringLiteral("Playlist-Lautstärke:"));
    in.VolLabelW[1] = fm.horizontalAdvance(QStringLiteral("Headset-Lautstärke:"));
    return in;
}

// QRect::bottom() is top + height - 1, so bottom() + 1 is the first free row below a rectangle.
TMainLayout ComputeMainLayout(const TMainLayoutInput& in)
{
    TMainLayout l;
    const int W = in.W, H = in.H, B = in.B, bh = in.ButtonH;
    const int labelW = std::max(1, W - 20);
    l.Titel = QRect(10, 20, std::max(1, W - 20), in.TitleH);
    l.PlaylistStatus = QRect(10, l.Titel.bottom() + 1 + 50, labelW, in.LabelH);
    // The selectors are list views: each shows the rows a drop-down list would open with.
    const int selW = std::max(1, W - 30 - B);
    l.Playlist = QRect(10, l.PlaylistStatus.bottom() + 1 + 5, selW, 8 * bh);
    l.Mikrofon =
        QRect(l.Playlist.right() + 1 + 10, l.PlaylistStatus.bottom() + 1 - in.CheckBoxH, B, in.CheckBoxH);
    // Steuerung is centred vertically on the playlist, which is eight button rows high.
    l.Steuerung = QRect(l.Mikrofon.left(), l.Playlist.top() + (l.Playlist.height() - bh) / 2, B, bh);
    l.AuswahlStatus = QRect(10, l.Playlist.top() + 8 * bh + 10, labelW, in.LabelH);
    l.MedienBibStatus = QRect(10, l.AuswahlStatus.bottom() + 1 + 5, labelW, in.LabelH);
    const int sbTop = H - in.StatusBarH;
    const int mbTop = l.MedienBibStatus.bottom() + 1 + 5;
    // Room for the two volume rows under the library selector and under the search buttons that are
    // centred on it.
    const int volumeRows = 2 * in.VolLabelH + 20;
    // The first bound leaves room for the volume rows above the status bar; the second keeps the
    // three search buttons centred on the library above them. Example with 400 free rows, bh = 28
    // and volumeRows = 60: min(330, 520) = 330, clamped to 8 * 28 = 224.
    const int room =
        std::min(sbTop - mbTop - 10 - volumeRows, 2 * (sbTop - mbTop - 3 * bh - 10 - volumeRows) + bh);
    // Never lower than one button row nor higher than eight.
    l.MedienBib = QRect(10, mbTop, selW, std::clamp(room, bh, 8 * bh));
    l.Suchen = QRect(l.Steuerung.left(), l.MedienBib.top() + (l.MedienBib.height() - bh) / 2, B, bh);
    l.SucheVor = QRect(l.Steuerung.left(), l.Suchen.bottom() + 1 + 5, B, bh);
    l.SucheRueck = QRect(l.Steuerung.left(), l.SucheVor.bottom() + 1 + 5, B, bh);
    const int tbLeft = std::max(in.VolLabelW[0], in.VolLabelW[1]) + 15;
    // The volume bars take a tenth of the width right of the labels: W = 800 and tbLeft = 175 give
    // (800 - 175 - 10) * 10 / 100 = 61.
    const int tbW = std::max(1, (W - tbLeft - 10) * 10 / 100);
    // The bars start below whichever ends lower, the library list or the last search button.
    const int tbTop = std::max(l.SucheRueck.bottom(), l.MedienBib.bottom()) + 1 + 10;
    l.TbPlaylist = QRect(tbLeft, tbTop, tbW, in.VolLabelH);
    l.TbHeadset = QRect(tbLeft, l.TbPlaylist.bottom() + 1 + 10, tbW, in.VolLabelH);
    l.LblTbPlaylist = QRect(10, l.TbPlaylist.top() + (l.TbPlaylist.height() - in.VolLabelH) / 2,
                            in.VolLabelW[0], in.VolLabelH);
    l.LblTbHeadset = QRect(10, l.TbHeadset.top() + (l.TbHeadset.height() - in.VolLabelH) / 2, in.VolLabelW[1],
                           in.VolLabelH);
    l.StatusBar = QRect(0, sbTop, std::max(1, W), in.StatusBarH);
    // The panel widths are filled from the status bar's width.
    StatusPanelWidths(l.StatusBar.width(), l.PanelWidths);
    return l;
}

// Clamped to 0, so a window larger than the screen sits at its top-left corner; a 1920x1080 screen
// and a 500x300 window give (710, 390).
QPoint CentredTopLeft(const QSize& screen, const QSize& window)
{
    return QPoint(std::max(0, (screen.width() - window.width()) / 2),
                  std::max(0, (screen.height() - window.height()) / 2));
}

} // namespace sonavo::app
