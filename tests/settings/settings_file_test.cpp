/*
 * Checks TSettingsFile, which loads the program's values from its ini file in the environment's
 * settings folder and saves them back. Damaged or out-of-range values are clamped or replaced by
 * defaults, and the start-up playlist is restored through a loader passed to LoadIni. The fixture
 * points a TSettingsEnvironment at a temporary folder and fixes the standard devices and
 * destination folder, from which several defaults follow. Most tests write a file, load it and
 * compare Values with DefaultValues(env) plus each case's changes. Others cover saving, restoring
 * the defaults, and setting aside an unreadable file as a .defekt copy.
 */
#include "settings/settings_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace sonavo::settings;
using namespace sonavo::settings::test;

namespace {

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder ends in a slash, as System also gives it; the expected file names below are
        // built on that.
        env.SettingsFolder = dir.path() + "/";
        env.ProgramName = "Sonavo";
        // These standard devices become the defaults: main and headset device 3, microphone 2.
        env.StandardPlaybackDevice = 3;
        env.StandardRecordingDevice = 2;
        // Becomes the default destination in CopyExSettings.
        env.DefaultDestinationDirectory = "/media/stick/";
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString ini() const { return path("Sonavo.ini"); }

    // Each test gets its own temporary folder, which is removed afterwards, so files never carry
    // over between tests.
    QTemporaryDir dir;
    TSettingsEnvironment env;
};

TEST_F(SettingsFile, SystemEnvironmentUsesTheConfigFolder)
{
    // XDG_CONFIG_HOME is saved and restored right after System has read it, so later tests see the
    // variable as before.
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const TSettingsEnvironment system = TSettingsEnvironment::System();
    if (had)
        qputenv("XDG_CONFIG_HOME", old);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // System places the settings in a Sonavo folder under the configuration folder.
    EXPECT_EQ(system.SettingsFolder, dir.path() + "/Sonavo/");
    EXPECT_EQ(TSettingsFile(system).IniFilename(), dir.path() + "/Sonavo/Sonavo.ini");
    EXPECT_TRUE(system.DefaultDestinationDirectory.endsWith('/'));
    EXPECT_FALSE(system.ProgramName.isEmpty());
}

TEST_F(SettingsFile, FirstStartWithoutFile)
{
    TSettingsFile s(env);
    // No file is not a failure: LoadIni returns true and every value takes its default.
    EXPECT_TRUE(s.LoadIni(true));
    const TSettingsValues& v = s.Values;
    EXPECT_EQ(v.MainVolume, 80);
    EXPECT_EQ(v.HeadsetVolume, 80);
    EXPECT_TRUE(v.Slidemodus);
    EXPECT_EQ(v.SlideDelay, 1500);
    EXPECT_EQ(v.NearDelay, 2000);
    EXPECT_EQ(v.FontName, "Arial");
    EXPECT_EQ(v.FontSize, 12);
    EXPECT_EQ(v.FontColor, -16777208);
    EXPECT_EQ(v.HintColor, 1);
    EXPECT_TRUE(v.ShowSplashScreen);
    EXPECT_TRUE(v.Ansagen);
    EXPECT_TRUE(v.AutoLoadPlaylist);
    EXPECT_TRUE(v.AutoLoadMedienBib);
    EXPECT_FALSE(v.AutoSaveMedienBib);
    EXPECT_EQ(v.RandomSettings, (TRandomSettings{100, false, false, 60, 240, 2015, 2025}));
    EXPECT_EQ(v.SearchSettings, TSearchSettings{});
    EXPECT_EQ(v.MainDevice, 3);
    // Without a standard headset device, the headset follows the standard playback device.
    EXPECT_EQ(v.HeadsetDevice, 3);
    EXPECT_EQ(v.MicrophoneDevice, 2);
    EXPECT_EQ(v.MicrophoneVolume, 100);
    EXPECT_EQ(v.MainVolumeReduktionByMicrophone, 75);
    EXPECT_EQ(v.CopyExSettings, (TCopyExSettings{"/media/stick/", rp_NoRename, false, true, false}));
    EXPECT_EQ(v.BibFilename, path("Sonavo.mbk"));
    EXPECT_EQ(v.PlaylistFilename, path("Sonavo.m3u")); // missing: the standard name, not loaded
    EXPECT_FALSE(s.PlaylistStart.Loaded);
    EXPECT_EQ(s.MB_History.Count() + s.PL_History.Count(), 0);
    // With no file, the splash-screen flag reads as its default, true.
    EXPECT_TRUE(ReadShowSplashScreen(ini()));
}

// With a second playback device the headset's default is that device; the file's value still wins.
TEST_F(SettingsFile, HeadsetDefaultsToItsOwnDevice)
{
    env.StandardHeadsetDevice = 5;
    TSettingsFile first(env);
    EXPECT_TRUE(first.LoadIni(true));
    EXPECT_EQ(first.Values.MainDevice, 3);
    EXPECT_EQ(first.Values.HeadsetDevice, 5);
    ASSERT_TRUE(writeFile(ini(), "[Player]\r\nHeadsetDevice=3\r\n"));
    TSettingsFile stored(env);
    EXPECT_TRUE(stored.LoadIni(true));
    // A stored value overrides the default from the environment.
    EXPECT_EQ(stored.Values.HeadsetDevice, 3);
}

// Stored files and the values they load (with the full load of the start).
TEST_F(SettingsFile, StoredFilesAndTheValuesTheyLoad)
{
    // The start folder and library file must exist for the case that keeps them; the missing ones
    // fall back to the defaults.
    ASSERT_TRUE(QDir().mkpath(path("start")));
    ASSERT_TRUE(writeFile(path("lib.mbk"), "MBK"));
    struct Case
    {
        const char* name;
        QByteArray stored;
        // Changes the defaults into the expected values, so each case lists only what differs.
        std::function<void(TSettingsValues&)> expect; // changes to the defaults
    };
    // Besides the named cases, the random dialog line splits at blanks, where a double blank
    // counts as one. Missing trailing fields and any field that is not a number take that field's
    // own default, as in "viele 1 1 x 300 1990 ja", where only the first, fourth and last fields
    // fall back to 100, 60 and 2025.
    const Case cases[] = {
        {"volume 0 loads as 1, above 100 as 100",
         ansi(lines({"[Player]", "MainVolume=0", "HeadsetVolume=150"})),
         [](TSettingsValues& v) {
             v.MainVolume = 1;
             v.HeadsetVolume = 100;
         }},
        {"negative volume never silent", ansi(lines({"[Player]", "MainVolume=-5", "HeadsetVolume=35"})),
         [](TSettingsValues& v) {
             // A negative volume is raised to 1, like 0, so a stored volume never silences the
             // player.
             v.MainVolume = 1;
             v.HeadsetVolume = 35;
         }},
        {"minimised loads as normal", ansi(lines({"[MainForm]", "WindowState=1"})), [](TSettingsValues&) {}},
        {"another station directory",
         ansi(lines({"[Radio]", "DirectoryHost=https://de1.api.radio-browser.info"})),
         [](TSettingsValues& v) { v.RadioDirectoryHost = "https://de1.api.radio-browser.info"; }},
        {"a station directory without TLS is not taken",
         ansi(lines({"[Radio]", "DirectoryHost=http://evil.example"})), [](TSettingsValues&) {}},
        {"the help menu's addresses",
         ansi(lines({"[Hilfe]", "Homepage= https://dj.example.org/ ", "Mail=dj@example.org", "Spenden="})),
         [](TSettingsValues& v) {
             // The value is trimmed, and the empty donation entry keeps its default.
             v.Homepage = "https://dj.example.org/";
             v.Mail = "dj@example.org";
         }},
        {"maximised", ansi(lines({"[MainForm]", "WindowState=2"})),
         [](TSettingsValues& v) { v.WindowState = 2; }},
        {"font style 3: bold italic",
         ansi(lines({"[MainForm]", "FontStyle=3", "FontName=Verdana", "FontSize=16"})),
         [](TSettingsValues& v) {
             v.FontStyle = 3;
             v.FontName = "Verdana";
             v.FontSize = 16;
         }},
        {"font style 2: bold", ansi(lines({"[MainForm]", "FontStyle=6"})),
         [](TSettingsValues& v) { v.FontStyle = 2; }},
        {"font style -7: regular", ansi(lines({"[MainForm]", "FontStyle=-7"})), [](TSettingsValues&) {}},
        {"background scheme outside 0 to 18", ansi(lines({"[MainForm]", "HintColor=19"})),
         [](TSettingsValues& v) { v.HintColor = 0; }},
        {"negative devices load as 0",
         ansi(lines({"[Player]", "MainDevice=-1", "HeadsetDevice=4", "MicrophoneDevice=-3"})),
         [](TSettingsValues& v) {
             v.MainDevice = 0;
             // Only negative devices are cut to 0; 4 is kept.
             v.HeadsetDevice = 4;
             v.MicrophoneDevice = 0;
         }},
        {"Booleans: any number but 0 is true, text the default",
         ansi(lines({"[Player]", "Slidemodus=0", "StopAfterTitle=7", "MicrophoneFxEcho=ja", "[MainForm]",
                     "AltGrEnabled=nein", "ShowSplashScreen= 0 ", "Ansagen=0"})),
         [](TSettingsValues& v) {
             // Only the numeric 0s and the 7 count. The text values "ja" and "nein" keep their
             // defaults, and " 0 " is trimmed to 0.
             v.Ansagen = false;
             v.Slidemodus = false;
             v.StopAfterTitle = true;
             v.ShowSplashScreen = false;
         }},
        {"broken integers take their defaults",
         ansi(lines({"[Player]", "SlideDelay=1,5", "NearDelay=", "MicrophoneVolume=60", "[MainForm]",
                     "FontSize=zwölf", "EffekteLastIndex=4"})),
         [](TSettingsValues& v) {
             // "1,5", an empty value and a word all fall back to the defaults; only the clean
             // numbers are taken.
             v.MicrophoneVolume = 60;
             v.EffekteLastIndex = 4;
         }},
        {"random dialog with missing fields", ansi(lines({"[RandomForm]", "Settings=50  1 0 30"})),
         [](TSettingsValues& v) { v.RandomSettings = {50, true, false, 30, 240, 2015, 2025}; }},
        {"random dialog with text fields", ansi(lines({"[RandomForm]", "Settings=viele 1 1 x 300 1990 ja"})),
         [](TSettingsValues& v) { v.RandomSettings = {100, true, true, 60, 300, 1990, 2025}; }},
        {"search dialog all empty", ansi(lines({"[SearchForm]", "Settings=| | | | 0 | 0"})),
         [](TSettingsValues&) {}},
        {"search dialog filled",
         ansi(lines({"[SearchForm]", "Settings=rock  live | Die Ärzte |  | Planet Punk | 1995 | 1"})),
         [](TSettingsValues& v) {
             // Fields split at '|' and are trimmed at their ends, while blanks inside a field
             // stay. An empty field stays empty, and the last two fields are the year and the
             // flag. In the next case, "19x" gives year 0 and flag 2 gives false.
             v.SearchSettings = {"rock  live", "Die Ärzte", "", "Planet Punk", 1995, true};
         }},
        {"search dialog broken year and flag",
         ansi(lines({"[SearchForm]", "Settings=a | b | c | d | 19x | 2"})),
         [](TSettingsValues& v) { v.SearchSettings = {"a", "b", "c", "d", 0, false}; }},
        {"copy dialog",
         ansi(lines({"[PlaylistCopyForm]", "DestinationDirectory=/media/usb/", "ReplacePattern=3",
                     "SpaceReplace=1", "CreateM3u=0", "CloseWindow=1"})),
         [](TSettingsValues& v) {
             // Stored renaming rule 3 is rp_Numbered; an unknown rule such as 9 keeps the default.
             v.CopyExSettings = {"/media/usb/", rp_Numbered, true, false, true};
         }},
        {"unknown renaming rule", ansi(lines({"[PlaylistCopyForm]", "ReplacePattern=9"})),
         [](TSettingsValues&) {}},
        {"library file and start folder that exist",
         utf8Bom(lines({"[MedienBib]", "AutoLoadMedienBib=0", "AutoSaveMedienBib=1"}) +
                 "BibFilename=" + path("lib.mbk") + "\r\nInitialDialogFolder=" + path("start") + "\r\n"),
         [this](TSettingsValues& v) {
             v.AutoLoadMedienBib = false;
             v.AutoSaveMedienBib = true;
             v.BibFilename = path("lib.mbk");
             // The folder that exists is taken with a trailing slash added.
             v.InitialDialogFolder = path("start") + "/";
         }},
        {"library file and start folder that are gone",
         utf8Bom(lines({"[MedienBib]"}) + "BibFilename=" + path("gone.mbk") +
                 "\r\nInitialDialogFolder=" + path("gone") + "\r\n"),
         [](TSettingsValues&) {}},
        {"windows-1252 text", ansi(lines({"[MainForm]", "FontName=Schrift für Blinde €"})),
         [](TSettingsValues& v) { v.FontName = "Schrift für Blinde €"; }},
        {"utf-16 little endian", utf16(lines({"[mainform]", "fontname=Шрифт Ω"}), false),
         [](TSettingsValues& v) { v.FontName = "Шрифт Ω"; }},
        {"utf-16 big endian", utf16(lines({"[MAINFORM]", "FONTNAME=Шрифт Ω", "HINTCOLOR=5"}), true),
         [](TSettingsValues& v) {
             // Names in upper case are still found in a big-endian UTF-16 file.
             v.FontName = "Шрифт Ω";
             v.HintColor = 5;
         }},
        {"binary noise", QByteArray("\x00\xFF\x13[\x80=]\x00\n=\n[", 12), [](TSettingsValues&) {}},
        {"empty file", QByteArray(), [](TSettingsValues&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file and loads it with a fresh TSettingsFile.
        ASSERT_TRUE(writeFile(ini(), c.stored));
        TSettingsFile s(env);
        // LoadIni succeeds even for noise and an empty file; those simply give the defaults.
        EXPECT_TRUE(s.LoadIni(true));
        TSettingsValues expected = DefaultValues(env);
        c.expect(expected);
        // Single fields are compared first, so a mismatch there is reported by field before the
        // full comparison.
        EXPECT_EQ(s.Values.MainVolume, expected.MainVolume);
        EXPECT_EQ(s.Values.WindowState, expected.WindowState);
        EXPECT_EQ(s.Values.FontStyle, expected.FontStyle);
        EXPECT_EQ(s.Values.RandomSettings, expected.RandomSettings);
        EXPECT_EQ(s.Values.SearchSettings, expected.SearchSettings);
        EXPECT_EQ(s.Values.CopyExSettings, expected.CopyExSettings);
        EXPECT_EQ(s.Values, expected); // everything else
    }
    TSettingsValues style;
    style.FontStyle = 3;
    // FontStyle 3 means bold and italic; -1 means neither.
    EXPECT_TRUE(style.FontBold() && style.FontItalic());
    style.FontStyle = -1;
    EXPECT_FALSE(style.FontBold() || style.FontItalic());
}

// The start-up restore of the playlist: which file is current, the indexes and the position.
TEST_F(SettingsFile, PlaylistOfTheStart)
{
    // pl/list.m3u and the standard playlist exist; the deleted playlist of one case does not.
    ASSERT_TRUE(writeFile(path("pl/list.m3u"), "#EXTM3U\n"));
    ASSERT_TRUE(writeFile(path("Sonavo.m3u"), "#EXTM3U\n"));
    struct Case
    {
        const char* name;
        QString stored;             // the [Playlist] keys
        std::optional<int> count;   // what loading gives
        QString current;            // PlaylistFilename after the load
        int index1, index2, time;   // positions after the load
        bool loaded, prepare, neue; // PlaylistStart
        // Whether the loader callback was called at all.
        bool asks;                  // the loader is asked
    };
    const QString list = path("pl/list.m3u");
    const QString keys =
        "PlaylistFilename=" + list + "\r\nPlayingIndex1=3\r\nPlayingIndex2=2\r\nPlayingTime=95\r\n";
    // With a count of 3, index 3 lies past the end, so PlayingIndex1 becomes 0 and PlayingIndex2
    // becomes -1 while the time stays 95. A count of 0 gives -1, -1, time 0 and nothing to
    // prepare. A failed or skipped load falls back to Sonavo.m3u in the stored playlist's folder.
    // Turning automatic loading off names NeuePlaylist.m3u there. A missing or relative name uses
    // the standard file, and a negative time becomes 0.
    const Case cases[] = {
        {"restored", keys, 10, list, 3, 2, 95, true, true, false, true},
        {"index beyond the end", keys, 3, list, 0, -1, 95, true, true, false, true},
        {"empty playlist", keys, 0, list, -1, -1, 0, true, false, false, true},
        {"loading fails", keys, std::nullopt, path("pl/Sonavo.m3u"), -1, -1, 0, false, false, false, true},
        {"file deleted", "PlaylistFilename=" + path("pl/deleted.m3u") + "\r\nPlayingIndex1=3\r\n", 10,
         path("pl/Sonavo.m3u"), -1, -1, 0, false, false, false, false},
        {"automatic loading off", keys + "AutoLoadPlaylist=0\r\n", 10, path("pl/NeuePlaylist.m3u"), -1, -1, 0,
         false, false, true, false},
        {"no name stored: the standard file", "PlayingIndex1=1\r\nPlayingTime=-4\r\n", 2, path("Sonavo.m3u"),
         1, -1, 0, true, true, false, true},
        {"relative name: the standard file", "PlaylistFilename=pl/list.m3u\r\nPlayingIndex1=1\r\n", 2,
         path("Sonavo.m3u"), 1, -1, 0, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(ini(), utf8Bom("[Playlist]\r\n" + c.stored)));
        TSettingsFile s(env);
        QStringList asked;
        // The loader gets the file name and returns its title count, or nullopt when loading
        // fails; each call is recorded.
        s.LoadIni(true, [&](const QString& file) {
            asked.append(file);
            return c.count;
        });
        EXPECT_EQ(s.Values.PlaylistFilename, c.current);
        EXPECT_EQ(s.Values.PlayingIndex1, c.index1);
        EXPECT_EQ(s.Values.PlayingIndex2, c.index2);
        EXPECT_EQ(s.Values.PlayingTime, c.time);
        EXPECT_EQ(s.PlaylistStart.Loaded, c.loaded);
        EXPECT_EQ(s.PlaylistStart.PrepareTitle, c.prepare);
        EXPECT_EQ(s.PlaylistStart.NeuePlaylistS, c.neue);
        // Only a loaded playlist is put into the playlist history.
        EXPECT_EQ(s.PL_History.Strings(), c.loaded ? QStringList{c.current} : QStringList{});
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
    }
}

// The loaded playlist is merged into the stored history: a stored entry keeps its stored place.
TEST_F(SettingsFile, LoadedPlaylistMergesWithTheStoredHistory)
{
    ASSERT_TRUE(writeFile(path("p.m3u"), ""));
    ASSERT_TRUE(writeFile(ini(), utf8Bom("[Playlist]\r\nPlaylistFilename=" + path("p.m3u") +
                                         "\r\n[HistoryPlaylist]\r\nHistory1=/a.m3u\r\nHistory2=" +
                                         path("p.m3u") + "\r\n[HistoryMedienBib]\r\nHistory1=/x.mbk\r\n")));
    TSettingsFile s(env);
    s.LoadIni(true, [](const QString&) { return std::optional<int>(1); });
    // The loaded playlist was already History2, so it stays second instead of moving to the top.
    EXPECT_EQ(s.PL_History.Strings(), (QStringList{"/a.m3u", path("p.m3u")}));
    EXPECT_EQ(s.MB_History.Strings(), QStringList{"/x.mbk"});
}

TEST_F(SettingsFile, SaveWritesEveryKeyInOrderAndLoadsBack)
{
    // These paths must exist, or loading back would replace them with the defaults.
    ASSERT_TRUE(writeFile(path("Meine Liste.m3u"), ""));
    ASSERT_TRUE(writeFile(path("Bib.mbk"), ""));
    ASSERT_TRUE(QDir().mkpath(path("Musik")));
    TSettingsFile s(env);
    TSettingsValues& v = s.Values;
    v.EffekteLastIndex = 2;
    v.AltGrEnabled = false;
    v.WindowState = 2;
    v.ShowSplashScreen = false;
    v.HintColor = 7;
    v.FontName = "DejaVu Sans";
    v.FontSize = 14;
    v.FontColor = 255;
    v.FontCharSet = 1;
    // Bold and italic are stored as FontStyle 3.
    v.SetFontStyle(true, true);
    v.Ansagen = false;
    v.MainDevice = 1;
    v.HeadsetDevice = 2;
    v.MicrophoneDevice = 0;
    v.MainVolume = 55;
    v.HeadsetVolume = 66;
    // Written as 90: the fraction is cut, not rounded, as with 50.5 and PlayingTime 61.8.
    v.MicrophoneVolume = 90.9;
    v.MainVolumeReduktionByMicrophone = 50.5;
    v.SlideDelay = 3000;
    v.Slidemodus = false;
    v.NearDelay = 2500;
    v.StopAfterTitle = true;
    v.MicrophoneFxEcho = true;
    v.MicrophoneFxHall = true;
    v.SavePlayingTime = true;
    v.PlaylistFilename = path("Meine Liste.m3u");
    v.PlayingIndex1 = 4;
    v.PlayingIndex2 = 3;
    v.PlayingTime = 61.8;
    v.PlayingRandom = true;
    v.PlayingShuffle = true;
    v.AutoSaveMedienBib = true;
    v.BibFilename = path("Bib.mbk");
    v.InitialDialogFolder = path("Musik") + "/";
    v.RandomSettings = {20, true, false, 90, 300, 1980, 1999};
    v.SearchSettings = {"Sommer", "", "Wind", "", 1987, true};
    v.CopyExSettings = {"/media/STICK/", rp_Playlist, true, false, true};
    v.RadioDirectoryHost = "https://de1.api.radio-browser.info";
    v.Homepage = "https://dj.example.org/";
    v.Mail = "dj@example.org";
    v.Spenden = "https://dj.example.org/spenden/";
    s.MB_History.AddString("/b2.mbk");
    // Added last, so /b1.mbk is saved as History1.
    s.MB_History.AddString("/b1.mbk");
    s.PL_History.AddString(path("Meine Liste.m3u"));

    QString error;
    ASSERT_TRUE(s.SaveIni(&error)) << error.toStdString();
    const QString d = dir.path() + "/";
    // Fixes the order of sections and keys, the blank line between sections and CR LF endings.
    // Dialog settings are written as one line each: blank-separated for the random dialog and
    // '|'-separated for the search dialog.
    const QString expected =
        lines({"[MainForm]",
               "EffekteLastIndex=2",
               "AltGrEnabled=0",
               "WindowState=2",
               "ShowSplashScreen=0",
               "HintColor=7",
               "FontName=DejaVu Sans",
               "FontSize=14",
               "FontColor=255",
               "FontCharSet=1",
               "FontStyle=3",
               "Ansagen=0",
               "",
               "[Player]",
               "MainDevice=1",
               "HeadsetDevice=2",
               "MicrophoneDevice=0",
               "MainVolume=55",
               "HeadsetVolume=66",
               "MicrophoneVolume=90",
               "MainVolumeReduktionByMicrophone=50",
               "SlideDelay=3000",
               "Slidemodus=0",
               "StopAfterTitle=1",
               "NearDelay=2500",
               "MicrophoneFxEcho=1",
               "MicrophoneFxHall=1",
               "",
               "[Playlist]",
               "SavePlayingTime=1",
               "AutoLoadPlaylist=1"}) +
        "PlaylistFilename=" + d + "Meine Liste.m3u\r\n" +
        lines({"PlayingIndex1=4", "PlayingIndex2=3", "PlayingTime=61", "PlayingRandom=1", "PlayingShuffle=1",
               "", "[MedienBib]", "AutoLoadMedienBib=1", "AutoSaveMedienBib=1"}) +
        "BibFilename=" + d + "Bib.mbk\r\nInitialDialogFolder=" + d + "Musik/\r\n\r\n" +
        lines({"[HistoryMedienBib]", "History1=/b1.mbk", "History2=/b2.mbk", "", "[HistoryPlaylist]"}) +
        "History1=" + d + "Meine Liste.m3u\r\n\r\n" +
        lines({"[RandomForm]",
               "Settings=20 1 0 90 300 1980 1999",
               "",
               "[SearchForm]",
               "Settings=Sommer |  | Wind |  | 1987 | 1",
               "",
               "[PlaylistCopyForm]",
               "DestinationDirectory=/media/STICK/",
               "ReplacePattern=2",
               "SpaceReplace=1",
               "CreateM3u=0",
               "CloseWindow=1",
               "",
               "[Radio]",
               "DirectoryHost=https://de1.api.radio-browser.info",
               "",
               "[Hilfe]",
               "Homepage=https://dj.example.org/",
               "Mail=dj@example.org",
               "Spenden=https://dj.example.org/spenden/"});
    // The text comparison gives a readable difference; the byte comparison also covers the
    // byte-order mark.
    EXPECT_EQ(QString::fromUtf8(readFile(ini())), QString::fromUtf8(utf8Bom(expected)));
    EXPECT_EQ(readFile(ini()), utf8Bom(expected));

    TSettingsFile loaded(env);
    // A count of 10 keeps the stored indexes 4 and 3.
    ASSERT_TRUE(loaded.LoadIni(true, [](const QString&) { return std::optional<int>(10); }));
    // The saved values come back except the fractions cut on saving.
    TSettingsValues truncatedValues = v;
    truncatedValues.MicrophoneVolume = 90;
    truncatedValues.MainVolumeReduktionByMicrophone = 50;
    truncatedValues.PlayingTime = 61;
    EXPECT_EQ(loaded.Values, truncatedValues);
    EXPECT_EQ(loaded.MB_History.Strings(), s.MB_History.Strings());
    EXPECT_EQ(loaded.PL_History.Strings(), s.PL_History.Strings());

    // A second save of what was loaded gives the same bytes.
    ASSERT_TRUE(loaded.SaveIni());
    // A save of loaded values gives the same bytes again.
    EXPECT_EQ(readFile(ini()), utf8Bom(expected));
}

TEST_F(SettingsFile, SaveKeepsTheEncodingAndOtherKeys)
{
    struct Case
    {
        const char* name;
        QByteArray stored;
        IniEncoding encoding;
    };
    // A hand-written comment and a section the program does not know must survive a save.
    const QString text = lines({"; von Hand", "[Eigenes]", "Wert=ä", "[MainForm]", "FontName=Tahoma"});
    const Case cases[] = {
        {"windows-1252", ansi(text), IniEncoding::Ansi},
        {"utf-8", utf8Bom(text), IniEncoding::Utf8Bom},
        {"utf-16le", utf16(text, false), IniEncoding::Utf16LeBom},
        {"utf-16be", utf16(text, true), IniEncoding::Utf16BeBom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(ini(), c.stored));
        TSettingsFile s(env);
        s.LoadIni(true);
        EXPECT_EQ(s.Values.FontName, "Tahoma");
        s.Values.FontName = "Liberation Sans";
        ASSERT_TRUE(s.SaveIni());
        const IniFile back(ini());
        // A save keeps the file's encoding, Windows-1252 included.
        EXPECT_EQ(back.encoding(), c.encoding);
        EXPECT_EQ(back.toBytes(), readFile(ini()));
        // The unknown section and its non-ASCII value are still readable after the save.
        EXPECT_EQ(back.readString("eigenes", "wert", {}), "ä");
        EXPECT_EQ(back.readString("MainForm", "FontName", {}), "Liberation Sans");
    }
}

TEST_F(SettingsFile, SaveFailsWhenTheFileCannotBeWritten)
{
    // blocked is a plain file, so the settings folder below it cannot be created and the save
    // reports a reason.
    ASSERT_TRUE(writeFile(path("blocked"), "x"));
    env.SettingsFolder = path("blocked") + "/";
    TSettingsFile s(env);
    QString error;
    EXPECT_FALSE(s.SaveIni(&error));
    EXPECT_FALSE(error.isEmpty());
}

// Restoring the defaults keeps the playlist, its position, the library file, the last effect and the
// histories.
TEST_F(SettingsFile, RestoringDefaultsKeepsPlaylistPositionAndHistories)
{
    ASSERT_TRUE(writeFile(path("p.m3u"), ""));
    ASSERT_TRUE(writeFile(path("b.mbk"), ""));
    // A second Playlist section follows later in the file; its keys merge with the first one.
    ASSERT_TRUE(writeFile(ini(), ansi(lines({"[MainForm]",         "EffekteLastIndex=3",
                                             "FontName=Courier",   "HintColor=9",
                                             "[Player]",           "MainVolume=20",
                                             "Slidemodus=0",       "[Playlist]",
                                             "PlayingIndex1=5",    "PlayingIndex2=1",
                                             "PlayingTime=30",     "PlayingRandom=1",
                                             "[HistoryMedienBib]", "History1=/b.mbk",
                                             "[HistoryPlaylist]",  "History1=/q.m3u",
                                             "[Veraltet]",         "Alt=1",
                                             "[RandomForm]",       "Settings=5 1 1 1 2 3 4"})) +
                                     ansi("[Playlist]\r\nPlaylistFilename=" + path("p.m3u") +
                                          "\r\n[MedienBib]\r\nBibFilename=" + path("b.mbk") + "\r\n")));
    // The settings file is made read-only; the restore below still succeeds and rewrites it.
    QFile::setPermissions(ini(), QFileDevice::ReadOwner);
    TSettingsFile s(env);
    s.LoadIni(true, [](const QString&) { return std::optional<int>(8); });
    ASSERT_EQ(s.Values.PlayingIndex1, 5);
    s.Values.PlayingTime = 42.9; // the window's current position
    s.PL_History.AddString(path("p.m3u"));

    // Only the last effect, the playlist file, its indexes and current time, and the library file
    // survive. Everything else, PlayingRandom included, returns to the defaults.
    ASSERT_TRUE(s.StandardeinstellungenWiederherstellen());
    TSettingsValues expected = DefaultValues(env);
    expected.EffekteLastIndex = 3;
    expected.PlaylistFilename = path("p.m3u");
    expected.PlayingIndex1 = 5;
    expected.PlayingIndex2 = 1;
    expected.PlayingTime = 42.9;
    expected.BibFilename = path("b.mbk");
    EXPECT_EQ(s.Values, expected);
    // The added playlist goes on top of the stored history entry.
    EXPECT_EQ(s.PL_History.Strings(), (QStringList{path("p.m3u"), "/q.m3u"}));
    EXPECT_EQ(s.MB_History.Strings(), QStringList{"/b.mbk"});

    const IniFile written(ini());
    // The restore writes a new file: the unknown section is gone, and the encoding changes from
    // Windows-1252 to UTF-8 with a mark.
    EXPECT_FALSE(written.sectionExists("Veraltet"));
    EXPECT_EQ(written.encoding(), IniEncoding::Utf8Bom);
    TSettingsFile again(env);
    again.LoadIni(true, [](const QString&) { return std::optional<int>(8); });
    // 42.9 was saved as 42.
    expected.PlayingTime = 42;
    EXPECT_EQ(again.Values, expected);
    EXPECT_EQ(again.PL_History.Strings(), s.PL_History.Strings());
}

} // namespace

// A file that cannot be read is set aside under DamagedCopyName, and the load reports failure with
// the defaults in place. The next save writes a new settings file and leaves the copy alone.
TEST_F(SettingsFile, UnreadableFileIsKeptBesideTheDefaults)
{
    struct TCase
    {
        const char* Name;
        std::function<bool(const QString&)> Make; // makes the damaged settings file
        bool KeptAsFile;
    };
    const TCase cases[] = {
        {"larger than any settings file",
         [](const QString& f) {
             // Five mebibytes of filler make the file larger than any real settings file, so it
             // counts as unreadable.
             return writeFile(f,
                              QByteArray("[Player]\r\nMainVolume=33\r\n") + QByteArray(5 * 1024 * 1024, 'x'));
         },
         true},
        {"a folder where the file belongs", [](const QString& f) { return QDir().mkpath(f); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes what the previous case left at the file's path, whether a file or a folder.
        QFile::remove(ini());
        QDir(ini()).removeRecursively();
        // An older kept copy is replaced.
        ASSERT_TRUE(writeFile(ini() + ".defekt", "alt"));
        ASSERT_TRUE(c.Make(ini()));
        // Recorded to check that the copy holds the whole damaged file.
        const qint64 size = QFileInfo(ini()).size();
        TSettingsFile s(env);
        EXPECT_EQ(s.DamagedCopyName(), ini() + ".defekt");
        EXPECT_FALSE(s.LoadIni(true));
        EXPECT_EQ(s.Values.MainVolume, 80); // the defaults
        const QFileInfo kept(ini() + ".defekt");
        EXPECT_TRUE(kept.exists());
        // A folder in the file's place is kept as a folder under the copy's name.
        EXPECT_EQ(kept.isFile(), c.KeptAsFile);
        if (c.KeptAsFile) {
            EXPECT_EQ(kept.size(), size);
        }
        // The first save writes the defaults; the kept copy stays.
        EXPECT_TRUE(s.SaveIni());
        EXPECT_TRUE(QFileInfo(ini()).isFile());
        EXPECT_TRUE(QFileInfo::exists(ini() + ".defekt"));
        // Removes the copy of either kind before the next case.
        QDir(ini() + ".defekt").removeRecursively();
        QFile::remove(ini() + ".defekt");
    }
}
