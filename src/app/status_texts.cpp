/*
 * Turns playlist and window state into the German lines the screen reader reads. GroupedNumber and
 * DurationText format the numbers used by the title line, the list status labels and the status
 * panels. TitleNameText names an entry from its tags and falls back to its file name.
 * TitleLineText adds play time, place in the list and state, while TitleStateKey keeps only name
 * and state for telling whether a line is news. Nothing here keeps state, and every function works
 * only from its arguments.
 */
#include "status_texts.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace sonavo::app {

QString GroupedNumber(qint64 value)
{
    const bool negative = value < 0;
    // The sign is taken off first so that only digits are grouped.
    QString digits = QString::number(negative ? -value : value);
    // Points go in from the right: for "1234567" at index 4 and then 1, giving "1.234.567".
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString DurationText(qint64 s)
{
    if (s < 0) s = 0;
    // %.2d pads to two digits: 45 s gives "0:45m", 185 s "3:05m", 3720 s "1:02h".
    if (s < 60) return QString::asprintf("0:%.2d%s", int(s), "m");
    if (s < 3600) return QString::asprintf("%d:%.2d%s", int(s / 60), int(s % 60), "m");
    const qint64 h = s / 3600;
    if (h < 72) return QString::asprintf("%d:%.2d%s", int(h), int((s / 60) % 60), "h");
    // From 72 hours on only whole days are given, truncated: 100 h gives "4 Tage".
    return QStringLiteral("%1 Tage").arg(h / 24);
}

QString BoolWord(bool value)
{
    return value ? QStringLiteral("An") : QStringLiteral("Aus");
}

QString TitleNameText(const TTitleEntry& e)
{
    // A station is named by its station name alone; its tags are not used.
    if (e.IsRadio) return e.StationName + QStringLiteral(" (Radiosender)");
    QString n = e.Artist;
    if (!e.Title.isEmpty()) n = n.isEmpty() ? e.Title : n + QStringLiteral(" | ") + e.Title;
    if (!e.Album.isEmpty()) n = n.isEmpty() ? e.Album : n + QStringLiteral(" [") + e.Album + QLatin1Char(']');
    // A year of "0" counts as none, and a year alone never makes a name.
    if (!n.isEmpty() && !e.Year.isEmpty() && e.Year != QLatin1String("0"))
        n += QStringLiteral(" [") + e.Year + QLatin1Char(']');
    if (n.isEmpty()) {
        // The stored path may come from the other platform; both delimiters end a folder.
        QString name = e.FilePath;
        // lastIndexOf gives -1 when neither delimiter is there, so mid(0) keeps the whole path.
        const qsizetype slash =
            std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
        name = name.mid(slash + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name.truncate(dot);
        // "C:\Music\song.mp3" gives "song"; a name that is empty without its extension gives "-".
        n = name.isEmpty() ? QStringLiteral("-") : name;
    }
    return n;
}

QString TitleLineText(const TTitleLineInput& in)
{
    // Any entry outside the list, or no entry, gives the placeholder below.
    const bool valid = in.HasEntry && in.CurrentIndex >= 0 && in.CurrentIndex < in.Count;
    const QString n = valid ? TitleNameText(in.Entry) : QString();
    if (n.isEmpty() || in.Count <= 0) return QStringLiteral("(Kein Titel)");

    QString s;
    // plsNone, plsEndFile, plsNext and plsPrev add no state text.
    switch (in.Status) {
    case plsPlay:
        s = QStringLiteral(" - Spielt ab");
        break;
    case plsPause:
        s = QStringLiteral(" - Pausiert");
        break;
    case plsStop:
        s = QStringLiteral(" - Gestoppt");
        break;
    case plsErrFile:
        s = QStringLiteral(" - Fehler!");
        break;
    case plsEndList:
        s = QStringLiteral(" - Fertig");
        break;
    default:
        break;
    }
    // Places are shown counting from 1.
    const QString p = GroupedNumber(in.CurrentIndex + 1);
    const QString c = GroupedNumber(in.Count);
    // A station line has no play time or length.
    if (in.Entry.IsRadio) return QStringLiteral("%1 | (%2/%3%4)").arg(n, p, c, s);
    QString e;
    // The position appears only while playing or paused; it is clamped at 0 and rounded to whole
    // seconds.
    if (in.ShowsPosition && (in.Status == plsPlay || in.Status == plsPause))
        e = DurationText(qint64(std::llround(std::max(0.0, in.PositionSeconds)))) + QLatin1Char('/');
    // Artist "A", title "T", 185 s long, index 0 of 10, playing at 44.6 s: "A | T | (0:45m/3:05m -
    // 1/10 - Spielt ab)".
    return QStringLiteral("%1 | (%2%3 - %4/%5%6)").arg(n, e, DurationText(in.Entry.LengthSeconds), p, c, s);
}

TTitleLineInput TitleLineWithoutPosition(TTitleLineInput in)
{
    in.ShowsPosition = false;
    return in;
}

QString TitleStateKey(const TTitleLineInput& in)
{
    if (in.Status == plsEndFile || in.Status == plsNext || in.Status == plsPrev) return {};
    const bool valid = in.HasEntry && in.CurrentIndex >= 0 && in.CurrentIndex < in.Count;
    // The status number follows a newline, e.g. "A | T\n1"; an invalid entry leaves only "\n" and
    // the status.
    return (valid ? TitleNameText(in.Entry) : QString()) + QStringLiteral("\n%1").arg(in.Status);
}

bool TitleTimerRuns(int playlistStatus)
{
    return playlistStatus == plsPlay || playlistStatus == plsErrFile;
}

int TitleTimerInterval(bool inTray)
{
    return inTray ? 700 : 200;
}

QString LibraryStatusText(int selectedIndex, int count)
{
    // Any index below -1 is treated as -1, so "no selection" shows as 0: index 4 of 10 gives
    // "5/10", -1 gives "0/10".
    return QStringLiteral("Mediathek-Eintrag: %1/%2")
        .arg(GroupedNumber(std::max(selectedIndex, -1) + 1), GroupedNumber(count));
}

QString PlaylistStatusText(int selectedIndex, int count, qint64 totalSeconds)
{
    return QStringLiteral("Playlist-Eintrag: %1/%2 (%3)")
        .arg(GroupedNumber(std::max(selectedIndex, -1) + 1), GroupedNumber(count),
             DurationText(totalSeconds));
}

TCaptionResult CaptionFor(const QString& value, const QString& current, const QString& programFolder)
{
    TCaptionResult r;
    const QString fileName = QFileInfo(value).fileName();
    QString shown;
    // "/x/list.m3u" gives the caption "list.m3u - Sonavo V1.02" and keeps that value.
    if (!value.isEmpty() && !fileName.isEmpty()) {
        r.PlaylistFilename = value;
        shown = fileName;
    } else {
        shown = QStringLiteral("KeinName");
        // A value without a file name part, e.g. "/x/", is kept but captioned "KeinName".
        if (!value.isEmpty()) {
            r.PlaylistFilename = value;
        } else {
            // With no value, the current file's folder up to its last '/' is used, or the program
            // folder when there is none.
            const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
            const QString folder = slash >= 0 ? current.left(slash + 1) : QString();
            r.PlaylistFilename = folder.isEmpty() ? programFolder : folder;
        }
    }
    r.Caption = QStringLiteral("%1 - %2").arg(shown, kProgramVersionName);
    return r;
}

QString TrayHintText(const QString& titleLine)
{
    return kProgramVersionName + QLatin1Char('\n') + QLatin1Char('"') + titleLine + QLatin1Char('"');
}

TStatusPanels StatusPanelTexts(const TStatusPanelInput& in)
{
    TStatusPanels p;
    p.Text[0] = QStringLiteral("Playlist: %1% | Headset: %2%").arg(in.PlaylistVolume).arg(in.HeadsetVolume);
    p.Text[1] =
        QStringLiteral("Zuf.: %1 | Endl.: %2 | Slide: %3 | Autostopp: %4")
            .arg(BoolWord(in.Random), BoolWord(in.Endless), BoolWord(in.Slide), BoolWord(in.AutoStop));
    p.Text[2] = QStringLiteral("Mikro: %1").arg(BoolWord(in.Microphone));
    // Echo and Hall are appended whether or not the microphone is on.
    if (in.Echo) p.Text[2] += QStringLiteral("+Echo");
    if (in.Hall) p.Text[2] += QStringLiteral("+Hall");
    p.Text[3] = in.PlaylistChanged ? QStringLiteral("Speichern (%1)").arg(in.SaveShortcutText)
                                   : QStringLiteral("Playlist OK");
    return p;
}

void StatusPanelWidths(int barWidth, int widths[4])
{
    // Integer division rounds each part down; the last panel takes the remainder, so the widths
    // always add up to barWidth: 1001 gives 300, 350, 220 and 131.
    widths[0] = barWidth * 30 / 100;
    widths[1] = barWidth * 35 / 100;
    widths[2] = barWidth * 22 / 100;
    widths[3] = barWidth - widths[0] - widths[1] - widths[2];
}

} // namespace sonavo::app
