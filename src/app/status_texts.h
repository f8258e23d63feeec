#pragma once
// Texts the screen reader reads from the main window: title line, list status labels, caption,
// tray hint and status-bar panels. Pure functions, so every rule is testable without a window.
#include <QString>

namespace sonavo::app {

inline const QString kProgramName = QStringLiteral("Sonavo");
inline const QString kProgramVersionName = QStringLiteral("Sonavo V1.02"); // also the single-instance name

// Playlist status values as the playlist reports them.
enum TPlaylistStatus
{
    plsNone = 0,
    plsPlay = 1,
    plsPause = 2,
    plsStop = 3,
    plsEndFile = 4,
    plsErrFile = 5,
    plsNext = 6,
    plsPrev = 7,
    plsEndList = 8
};

// "1.234.567": groups of three digits separated by '.'.
QString GroupedNumber(qint64 value);
// Play time as "0:45m", "3:05m", "1:02h" or "3 Tage".
QString DurationText(qint64 seconds);
QString BoolWord(bool value); // "An" / "Aus"

// The current playlist entry as the title line needs it.
struct TTitleEntry
{
    bool IsRadio = false;
    QString StationName; // radio
    QString Artist, Title, Album, Year;
    QString FilePath; // file: full path; the name without folder and extension is the fallback
    qint64 LengthSeconds = 0;
};

struct TTitleLineInput
{
    int Count = 0;         // entries in the playlist
    int CurrentIndex = -1; // PlayingIndex1
    int Status = plsNone;
    bool HasEntry = false; // Entry is valid (CurrentIndex within the list)
    TTitleEntry Entry;
    double PositionSeconds = 0; // playing position of the current entry
    bool ShowsPosition = true;  // false: the text leaves the position out
};

// Name part of the title line for one entry ("Artist | Title [Album] [1999]").
QString TitleNameText(const TTitleEntry& entry);
QString TitleLineText(const TTitleLineInput& input);
// The same title line without the playing position: what changes when a title or its state does, and
// what is announced (a position frozen in a spoken text would be wrong a second later).
TTitleLineInput TitleLineWithoutPosition(TTitleLineInput input);
// What makes a title line news: the title and its state. Its place in the playlist and the number of
// entries are not (an entry added elsewhere is no new title). Empty while a title ends and the next
// is started (end of file, skips): that passing state is never news.
QString TitleStateKey(const TTitleLineInput& input);
// Title timer runs only while playing or in error; 700 ms in the tray, else 200 ms.
bool TitleTimerRuns(int playlistStatus);
int TitleTimerInterval(bool inTray);

QString LibraryStatusText(int selectedIndex, int count);
QString PlaylistStatusText(int selectedIndex, int count, qint64 totalSeconds);

// The window caption rule of SetPlaylistFilename.
struct TCaptionResult
{
    QString PlaylistFilename; // new value of the property
    QString Caption;          // "<name> - Sonavo V1.02"
};
TCaptionResult CaptionFor(const QString& value, const QString& currentPlaylistFilename,
                          const QString& programFolder);

QString TrayHintText(const QString& titleLine);

struct TStatusPanelInput
{
    int PlaylistVolume = 0, HeadsetVolume = 0;
    bool Random = false, Endless = false, Slide = false, AutoStop = false;
    bool Microphone = false, Echo = false, Hall = false;
    bool PlaylistChanged = false;
    QString SaveShortcutText = QStringLiteral("F2");
};
struct TStatusPanels
{
    QString Text[4];
};
TStatusPanels StatusPanelTexts(const TStatusPanelInput& input);
// Widths of the four panels for a status bar of the given width: 30 %, 35 %, 22 %, the rest.
void StatusPanelWidths(int barWidth, int widths[4]);

} // namespace sonavo::app
