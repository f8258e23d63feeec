/*
 * Checks the plain text helpers behind the window's status display: grouped numbers and durations,
 * the title line and its announcement key, the title timer's rules, the list labels, caption and
 * tray hint, and the status bar panels and their widths. Three local builders fill a TTitleEntry
 * for a file or a radio station and wrap it in a TTitleLineInput with index, count, status and
 * position, so each case is one call. The checks compare results with literal texts or with each
 * other, and no window or player is created.
 */
#include "status_texts.h"
#include "window_texts.h"

#include <gtest/gtest.h>

using namespace sonavo::app;

namespace {

// Fills only the fields the title line reads. The length defaults to 225 s, which shows as 3:45m
// in most of the expected texts below.
TTitleEntry File(QString artist, QString title, QString album, QString year, QString path = {},
                 qint64 len = 225)
{
    TTitleEntry e;
    e.Artist = std::move(artist);
    e.Title = std::move(title);
    e.Album = std::move(album);
    e.Year = std::move(year);
    e.FilePath = std::move(path);
    e.LengthSeconds = len;
    return e;
}

// HasEntry is set, so the helper treats Entry as present. CurrentIndex is zero-based and shown
// one-based, so index 4 of 120 shows as 5/120.
TTitleLineInput Line(TTitleEntry e, int index, int count, int status, double pos = 0)
{
    TTitleLineInput in;
    in.Entry = std::move(e);
    in.HasEntry = true;
    in.CurrentIndex = index;
    in.Count = count;
    in.Status = status;
    in.PositionSeconds = pos;
    return in;
}

// A radio entry carries no length or tags, only the station name the line shows.
TTitleEntry Radio(QString name)
{
    TTitleEntry e;
    e.IsRadio = true;
    e.StationName = std::move(name);
    return e;
}

} // namespace

// Grouping puts a dot every three digits from the right, so 1000023 gives 1.000.023. Durations go
// from m:ss to h:mm at 3600 s, so 3720 s (1 h 2 min) gives 1:02h. They go to whole days at 72
// hours, which makes 71:59h the longest hour form.
TEST(StatusTexts, GroupedNumbersAndDurations)
{
    const std::pair<qint64, const char*> grouped[] = {
        {0, "0"},        {999, "999"},           {1000, "1.000"},
        {1234, "1.234"}, {1234567, "1.234.567"}, {1000023, "1.000.023"}};
    for (const auto& [value, text] : grouped)
        EXPECT_EQ(GroupedNumber(value), QString::fromLatin1(text)) << value;
    const std::pair<qint64, const char*> durations[] = {
        {0, "0:00m"},         {45, "0:45m"},   {59, "0:59m"},
        {60, "1:00m"},        {185, "3:05m"},  {3599, "59:59m"},
        {3600, "1:00h"},      {3720, "1:02h"}, {71 * 3600 + 3599, "71:59h"},
        {72 * 3600, "3 Tage"}};
    for (const auto& [value, text] : durations)
        EXPECT_EQ(DurationText(value), QString::fromLatin1(text)) << value;
}

TEST(StatusTexts, TitleLine)
{
    struct TCase
    {
        TTitleLineInput In;
        const char* Expected;
    };
    TTitleLineInput empty;
    empty.Status = plsPlay;
    // Index 3 in a list of 2, with HasEntry cleared: neither the stale index nor the missing entry
    // may produce a title.
    TTitleLineInput noEntry = Line(File("A", "B", "", ""), 3, 2, plsStop); // index beyond the end
    noEntry.HasEntry = false;
    // First case traced: 83.4 s gives 1:23m, 225 s gives 3:45m and index 4 gives 5/120. Year 0 is
    // left out. A bare path falls back to the name without folder and extension, for both slash
    // styles. With nothing at all the line shows a dash. Stopped hides the position even at 50 s,
    // and 59.5 s paused shows as 1:00m. The end-of-file status adds no state word, and 1234 is
    // grouped.
    const TCase cases[] = {
        {Line(File("Artist", "Title", "Album", "1999"), 4, 120, plsPlay, 83.4),
         "Artist | Title [Album] [1999] | (1:23m/3:45m - 5/120 - Spielt ab)"},
        {empty, "(Kein Titel)"},
        {noEntry, "(Kein Titel)"},
        {Line(File("A", "", "X", "0"), 0, 1, plsNone), "A [X] | (3:45m - 1/1)"},
        {Line(File("", "", "", "", "/musik/a/song.mp3"), 0, 1, plsNone), "song | (3:45m - 1/1)"},
        {Line(File("", "", "", "", "C:\\a\\song.mp3"), 0, 1, plsNone), "song | (3:45m - 1/1)"},
        {Line(File("", "", "", "", ""), 0, 1, plsNone), "- | (3:45m - 1/1)"},
        {Line(File("", "T", "", "2001"), 0, 1, plsNone), "T [2001] | (3:45m - 1/1)"},
        {Line(File("", "", "Al", ""), 0, 1, plsNone), "Al | (3:45m - 1/1)"},
        {Line(Radio("Name"), 2, 12, plsPlay), "Name (Radiosender) | (3/12 - Spielt ab)"},
        {Line(File("A", "B", "", ""), 0, 3, plsStop, 50), "A | B | (3:45m - 1/3 - Gestoppt)"},
        {Line(File("A", "B", "", ""), 0, 3, plsPause, 59.5), "A | B | (1:00m/3:45m - 1/3 - Pausiert)"},
        {Line(File("A", "B", "", ""), 0, 3, plsErrFile), "A | B | (3:45m - 1/3 - Fehler!)"},
        {Line(File("A", "B", "", ""), 2, 3, plsEndList), "A | B | (3:45m - 3/3 - Fertig)"},
        {Line(File("A", "B", "", ""), 1233, 1234, plsEndFile), "A | B | (3:45m - 1.234/1.234)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TitleLineText(c.In), QString::fromUtf8(c.Expected));

    // What is announced names the title and its state, never a position that is wrong a moment later.
    EXPECT_EQ(TitleLineText(TitleLineWithoutPosition(Line(File("A", "B", "", ""), 0, 3, plsPause, 59.5))),
              QStringLiteral("A | B | (3:45m - 1/3 - Pausiert)"));
    // TitleLineWithoutPosition keeps title, count and state but drops the elapsed time, both while
    // playing and while paused.
    EXPECT_EQ(TitleLineText(TitleLineWithoutPosition(Line(File("A", "B", "", ""), 0, 3, plsPlay, 14))),
              QStringLiteral("A | B | (3:45m - 1/3 - Spielt ab)"));
}

// The key ignores position, place in the list and count, but changes with the title or the status.
TEST(StatusTexts, TitleStateKeyIsTheTitleAndItsState)
{
    const TTitleLineInput playing = Line(File("A", "B", "", ""), 0, 3, plsPlay, 14);
    const QString key = TitleStateKey(playing);
    EXPECT_FALSE(key.isEmpty());
    // Neither the position nor the place in the list nor the count is news.
    EXPECT_EQ(TitleStateKey(Line(File("A", "B", "", ""), 0, 3, plsPlay, 15)), key);
    EXPECT_EQ(TitleStateKey(Line(File("A", "B", "", ""), 1, 4, plsPlay, 14)), key);
    // Another title or another state is.
    EXPECT_NE(TitleStateKey(Line(File("A", "C", "", ""), 0, 3, plsPlay, 14)), key);
    EXPECT_NE(TitleStateKey(Line(File("A", "B", "", ""), 0, 3, plsPause, 14)), key);
    // Between one title's end and the next one's start nothing is news.
    for (int passing : {plsEndFile, plsNext, plsPrev})
        EXPECT_TRUE(TitleStateKey(Line(File("A", "B", "", ""), 0, 3, passing)).isEmpty()) << passing;
    EXPECT_FALSE(TitleStateKey(TTitleLineInput{}).isEmpty()); // "(Kein Titel)" is a state
}

// Of statuses 0 through 8, the timer runs only for play and file error. The interval is 200 or 700
// depending on the flag passed.
TEST(StatusTexts, TitleTimer)
{
    for (int status = 0; status <= 8; ++status)
        EXPECT_EQ(TitleTimerRuns(status), status == plsPlay || status == plsErrFile) << status;
    EXPECT_EQ(TitleTimerInterval(false), 200);
    EXPECT_EQ(TitleTimerInterval(true), 700);
}

TEST(StatusTexts, ListLabelsCaptionAndTrayHint)
{
    // The index is zero-based, so -1 shows as 0 and 1233 as 1.234. The total 100000 is grouped the
    // same way.
    EXPECT_EQ(LibraryStatusText(-1, 0), QStringLiteral("Mediathek-Eintrag: 0/0"));
    EXPECT_EQ(LibraryStatusText(1233, 100000), QStringLiteral("Mediathek-Eintrag: 1.234/100.000"));
    // 3720 s of playlist time takes the 1:02h form, and an empty list still shows 0:00m.
    EXPECT_EQ(PlaylistStatusText(2, 12, 3720), QStringLiteral("Playlist-Eintrag: 3/12 (1:02h)"));
    EXPECT_EQ(PlaylistStatusText(-1, 0, 0), QStringLiteral("Playlist-Eintrag: 0/0 (0:00m)"));

    struct TCase
    {
        const char *Value, *Current, *Filename, *Caption;
    };
    // CaptionFor yields the file to use and the caption. A file path in Value gives the file's
    // name as the caption. An empty Value takes the current file's folder, or the program folder
    // when there is none, and shows the no-name caption. A folder in Value is kept as the folder.
    const TCase cases[] = {
        {"", "", "/opt/sonavo/", "KeinName - Sonavo V1.02"},
        {"/home/u/party.m3u", "", "/home/u/party.m3u", "party.m3u - Sonavo V1.02"},
        {"", "/home/u/party.m3u", "/home/u/", "KeinName - Sonavo V1.02"},
        {"/media/stick/", "/home/u/party.m3u", "/media/stick/", "KeinName - Sonavo V1.02"},
    };
    for (const TCase& c : cases) {
        const TCaptionResult r = CaptionFor(QString::fromUtf8(c.Value), QString::fromUtf8(c.Current),
                                            QStringLiteral("/opt/sonavo/"));
        EXPECT_EQ(r.PlaylistFilename, QString::fromUtf8(c.Filename)) << c.Value;
        EXPECT_EQ(r.Caption, QString::fromUtf8(c.Caption)) << c.Value;
    }
    // The tray hint puts the program name on the first line and the quoted title line on the
    // second.
    EXPECT_EQ(TrayHintText(QStringLiteral("(Kein Titel)")), QStringLiteral("Sonavo V1.02\n\"(Kein Titel)\""));
}

// With only Slide on, the panels show the two volumes, the switches, the microphone off and the
// playlist as unchanged. Turning every flag on adds Echo and Hall to the microphone panel and
// turns the last panel into the prompt to save with F2.
TEST(StatusTexts, StatusBarPanels)
{
    TStatusPanelInput in;
    in.PlaylistVolume = 80;
    in.HeadsetVolume = 7;
    in.Slide = true;
    TStatusPanels p = StatusPanelTexts(in);
    EXPECT_EQ(p.Text[0], QStringLiteral("Playlist: 80% | Headset: 7%"));
    EXPECT_EQ(p.Text[1], QStringLiteral("Zuf.: Aus | Endl.: Aus | Slide: An | Autostopp: Aus"));
    EXPECT_EQ(p.Text[2], QStringLiteral("Mikro: Aus"));
    EXPECT_EQ(p.Text[3], QStringLiteral("Playlist OK"));
    in.Random = in.Endless = in.AutoStop = in.Microphone = in.Echo = in.Hall = in.PlaylistChanged = true;
    p = StatusPanelTexts(in);
    EXPECT_EQ(p.Text[1], QStringLiteral("Zuf.: An | Endl.: An | Slide: An | Autostopp: An"));
    EXPECT_EQ(p.Text[2], QStringLiteral("Mikro: An+Echo+Hall"));
    EXPECT_EQ(p.Text[3], QStringLiteral("Speichern (F2)"));

    // The four widths add up to the total given: 300 + 350 + 220 = 870, and the last panel takes
    // the remaining 131 of 1001.
    int w[4];
    StatusPanelWidths(1001, w);
    EXPECT_EQ(w[0], 300);
    EXPECT_EQ(w[1], 350);
    EXPECT_EQ(w[2], 220);
    EXPECT_EQ(w[3], 131);
}

// Both question texts are built with sample counts and checked for the right word and against the
// wrong one.
TEST(WindowTexts, RefreshQuestionsSpellAudiodateien)
{
    // The screen reader reads a misspelt word as a string of letters.
    for (const QString& text :
         {texts::AktualisiertUndNichtGefunden(1, 2), texts::NichtGefundeneEntfernenFrage(1, 2)}) {
        EXPECT_TRUE(text.contains(QStringLiteral("nicht gefundenen Audiodateien aus der")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Audodateien")));
    }
}
