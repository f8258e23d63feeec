// The main window over the real playlist, library and players on the engine's offline backend:
// playback commands, title line, pre-listening and the playlist file commands.
#include "commands/library_commands.h"
#include "commands/playlist_file_commands.h"
#include "dialogs/native_dialogs.h"
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"

#include "audio/player.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "make_audio.h"
#include "playlist/playlist.h"
#include "program_core.h"
#include "qt_wait.h"
#include "settings/settings_file.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::MakeMp3;
using sonavo::test::WaitUntil;

// Fixture for the window tests: each test starts with the window shown and drei.m3u loaded through
// the menu, so the playlist holds the three generated titles in the order of Files. Chosen is what
// the stubbed open and save dialogs return, and a test sets it before triggering a command that
// asks for a file.
class WindowModels : public ProgramWindowFixture
{
protected:
    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        Answer = QMessageBox::Ok;
        Open();
        // The stubs read Chosen when they are called, not when they are installed, so each later
        // assignment to Chosen steers the commands that follow.
        Window->Dialogs.OpenFile = [this](const QString&, const QString&, const QString&) { return Chosen; };
        Window->Dialogs.SaveFile = [this](const QString&, const QString&, const QString&) { return Chosen; };
        Show();
        // Three 5-second titles, Lied 1 to Lied 3, with matching artists. The m3u below names them
        // relative to its folder, and the titles' own tags supply artist and title.
        for (int i = 0; i < 3; ++i) {
            const QString name = Folder.filePath(QStringLiteral("Lied %1.mp3").arg(i + 1));
            ASSERT_TRUE(MakeMp3(name, 5.0, QStringLiteral("Interpret %1").arg(i + 1),
                                QStringLiteral("Lied %1").arg(i + 1)));
            Files << name;
        }
        // A playlist file of the three titles, loaded through the menu.
        QFile m3u(Folder.filePath(QStringLiteral("drei.m3u")));
        ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
        m3u.write("#EXTM3U\r\nLied 1.mp3\r\nLied 2.mp3\r\nLied 3.mp3\r\n"); // tags from the files
        m3u.close();
        // The open dialog stub returns this file, so the load command reads it without a real
        // dialog.
        Chosen = m3u.fileName();
        Trigger("MM_PL_Laden");
        // Every test relies on these three rows, and a failed load ends the test here.
        ASSERT_EQ(Playlist().Count(), 3);
    }

    playlist::TPlaylist& Playlist() { return *Window->PlayList(); }
    audio::TPlayer& Player() { return *Playlist().Player(); }

    QStringList Files;
    QString Chosen;
};

// The cases run in order on one playback, and each row checks the state the earlier rows left.
// Traced: play starts row 0 at 0.0, and pause and the context-menu twin resume it. Forward moves
// to 3.0 and back returns to 0.0. Next and the tray twin step to rows 1 and 2, and previous
// returns to row 1. Stop keeps row 1, restart goes to row 0 at 0.0, and stop-all leaves row 0.
TEST_F(WindowModels, PlaybackCommandsDriveThePlaylistAndItsPlayer)
{
    struct TCase
    {
        const char* Command;
        int Status;      // TPlaylistStatus after the command
        int Index;       // PlayingIndex1
        double Position; // -1: not checked
    };
    const TCase cases[] = {
        {"MM_S_PlayPause", playlist::plsPlay, 0, 0.0},
        {"MM_S_PlayPause", playlist::plsPause, 0, -1},
        {"PM_S_PlayPause", playlist::plsPlay, 0, -1}, // the context menu's twin
        {"MM_S_Vorspulen", playlist::plsPlay, 0, 3.0},
        {"MM_S_Rueckspulen", playlist::plsPlay, 0, 0.0},
        {"MM_S_Weiter", playlist::plsPlay, 1, 0.0},
        {"PM_Cti_S_Weiter", playlist::plsPlay, 2, 0.0}, // the tray menu's twin
        {"MM_S_Zurueck", playlist::plsPlay, 1, 0.0},
        {"MM_S_Stop", playlist::plsStop, 1, -1},
        {"MM_S_NeuStarten", playlist::plsPlay, 0, 0.0},
        {"MM_S_AllesStoppen", playlist::plsStop, 0, -1},
    };
    for (const TCase& c : cases) {
        // Trigger reports whether the action could run. An assertion ends the sequence here,
        // because the later rows depend on this one.
        ASSERT_TRUE(Trigger(c.Command)) << c.Command;
        EXPECT_EQ(Playlist().Status(), c.Status) << c.Command;
        EXPECT_EQ(Playlist().PlayingIndex1(), c.Index) << c.Command;
        if (c.Position >= 0) {
            EXPECT_NEAR(Playlist().PlayingTime(), c.Position, 0.1) << c.Command;
        }
        // The player's main file follows PlayingIndex1, so Files can be indexed with the expected
        // row.
        EXPECT_EQ(Player().MainFilename(), Files[c.Index].toStdString()) << c.Command;
    }
    // Nothing plays: stop is disabled.
    EXPECT_FALSE(Trigger("MM_S_Stop"));
}

// Each switch is read from the model, triggered once and read again. The value must flip, and
// after ApplyMenuStates the menu check must show the new value.
TEST_F(WindowModels, SwitchesAndVolumeReachTheModel)
{
    struct TCase
    {
        const char* Command;
        std::function<bool(TForm1_SNV&)> Value;
    };
    const TCase cases[] = {
        {"MM_E_Zufall", [](TForm1_SNV& w) { return w.PlayList()->PlayingRandom(); }},
        {"MM_E_StopAfterTitle", [](TForm1_SNV& w) { return w.PlayList()->StopAfterTitle(); }},
        {"MM_E_Slidemodus", [](TForm1_SNV& w) { return w.PlayList()->Player()->Slidemodus(); }},
        {"MM_E_SavePlayingTime", [](TForm1_SNV& w) { return w.PlayList()->SavePlayingTime; }},
        {"MM_E_AutoLoadPlaylist", [](TForm1_SNV& w) { return w.PlayList()->AutoLoadPlaylist; }},
        {"MM_Mik_Echo", [](TForm1_SNV& w) { return w.PlayList()->MicrophoneFxEcho(); }},
        {"MM_Mik_Hall", [](TForm1_SNV& w) { return w.PlayList()->MicrophoneFxHall(); }},
    };
    for (const TCase& c : cases) {
        const bool before = c.Value(*Window);
        ASSERT_TRUE(Trigger(c.Command)) << c.Command;
        EXPECT_EQ(c.Value(*Window), !before) << c.Command;
        Window->ApplyMenuStates();
        EXPECT_EQ(Window->Action(QString::fromLatin1(c.Command))->isChecked(), !before) << c.Command;
    }
    // Endless play is off limits while random play is on.
    EXPECT_FALSE(Trigger("MM_E_Endlos"));
    ASSERT_TRUE(Trigger("MM_E_Zufall"));
    ASSERT_TRUE(Trigger("MM_E_Endlos"));
    // The endless action sets PlayingShuffle, which the status bar shows as Endl.: An.
    EXPECT_TRUE(Playlist().PlayingShuffle());
    Window->StatusBarAktualisieren();
    // Slide shows Aus because the loop toggled it from on. Autostopp shows An because
    // StopAfterTitle was toggled from off.
    EXPECT_EQ(Window->StatusPanel[1]->text(),
              QStringLiteral("Zuf.: Aus | Endl.: An | Slide: Aus | Autostopp: An"));

    // Setting the slider values emits their change signals, and 40 and 10 reach the player's
    // volumes within 0.5.
    Window->Tb_Playlist->setValue(40);
    Window->Tb_Headset->setValue(10);
    EXPECT_NEAR(Player().MainVolume(), 40.0, 0.5);
    EXPECT_NEAR(Player().HeadsetVolume(), 10.0, 0.5);
}

// Before playing, the line shows only the length and the place in the list. Playing adds the
// elapsed time and the play state, and it starts the title timer.
TEST_F(WindowModels, TitleLineFollowsTheGeneratedTitle)
{
    EXPECT_EQ(Window->Lbl_Titel->text(), QStringLiteral("Interpret 1 | Lied 1 | (0:05m - 1/3)"));
    ASSERT_TRUE(Trigger("MM_S_PlayPause"));
    EXPECT_EQ(Window->Lbl_Titel->text(),
              QStringLiteral("Interpret 1 | Lied 1 | (0:00m/0:05m - 1/3 - Spielt ab)"));
    EXPECT_TRUE(Window->TimerLblTitel.isActive());
    Render(2.0); // the title timer picks up the position
    // WaitUntil polls because the new position reaches the label on a timer tick, not at once.
    ASSERT_TRUE(WaitUntil([&] { return Window->Lbl_Titel->text().contains(QStringLiteral("0:02m/")); }))
        << Window->Lbl_Titel->text().toStdString();
    ASSERT_TRUE(Trigger("MM_S_PlayPause"));
    EXPECT_EQ(Window->Lbl_Titel->text(),
              QStringLiteral("Interpret 1 | Lied 1 | (0:02m/0:05m - 1/3 - Pausiert)"));
    // Pause stops the title timer, since TitleTimerRuns allows only play and file error.
    EXPECT_FALSE(Window->TimerLblTitel.isActive());

    // The end of a title: the window's timer starts the next one on the main thread.
    ASSERT_TRUE(Trigger("MM_E_Slidemodus")); // off: the end, not the near-end, moves on
    ASSERT_TRUE(Trigger("MM_S_PlayPause"));
    // Resuming goes on from the paused position, and the line says so at once.
    EXPECT_EQ(Window->Lbl_Titel->text(),
              QStringLiteral("Interpret 1 | Lied 1 | (0:02m/0:05m - 1/3 - Spielt ab)"));
    // From 0:02, another 3.2 s passes the 5-second end, so the end-of-title handling moves the
    // list to row 1 and starts it.
    Render(3.2);
    ASSERT_TRUE(WaitUntil(
        [&] { return Playlist().PlayingIndex1() == 1 && Playlist().Status() == playlist::plsPlay; }));
    // The label is awaited on its own, as its refresh may come after the playlist has already
    // moved on.
    ASSERT_TRUE(WaitUntil([&] {
        return Window->Lbl_Titel->text() ==
               QStringLiteral("Interpret 2 | Lied 2 | (0:00m/0:05m - 2/3 - Spielt ab)");
    })) << Window->Lbl_Titel->text().toStdString();
}

// Pre-listening acts on the selected row, not the playing one: row 1 goes to the headset while the
// main output stays as it was.
TEST_F(WindowModels, PreListeningOnTheHeadset)
{
    Window->CB_Playlist->SetSelectedIndex(1);
    ASSERT_TRUE(Trigger("PM_PL_PlayHeadset"));
    EXPECT_EQ(Player().HeadsetPlayerStatus(), audio::psPlay);
    EXPECT_EQ(Player().HeadsetFilename(), Files[1].toStdString());
    EXPECT_NE(Playlist().Status(), playlist::plsPlay); // the main output is left alone
    ASSERT_TRUE(Trigger("PM_PL_PlayHeadset"));         // the same entry pauses, then resumes
    EXPECT_EQ(Player().HeadsetPlayerStatus(), audio::psPause);
    ASSERT_TRUE(Trigger("PM_PL_PlayHeadset"));
    EXPECT_EQ(Player().HeadsetPlayerStatus(), audio::psPlay);
    // Forward on the headset moves 3 s from near the start, so HeadsetTime is about 3.0.
    ASSERT_TRUE(Trigger("PM_PL_HeadsetVorspulen"));
    EXPECT_NEAR(Player().HeadsetTime(), 3.0, 0.1);
    ASSERT_TRUE(Trigger("MM_S_StopHeadset"));
    EXPECT_EQ(Player().HeadsetPlayerStatus(), audio::psStop);

    // Play from here starts the selected entry on the main output.
    Window->CB_Playlist->SetSelectedIndex(2);
    ASSERT_TRUE(Trigger("PM_PL_HierAbspielen"));
    EXPECT_EQ(Playlist().PlayingIndex1(), 2);
    EXPECT_EQ(Playlist().Status(), playlist::plsPlay);
    // No question was asked along the way.
    EXPECT_TRUE(Boxes.empty());
}

// After the load in SetUp, the caption names drei.m3u and the playlist counts as a loaded file,
// not a new one.
TEST_F(WindowModels, PlaylistFilesThroughTheMenu)
{
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("drei.m3u - Sonavo V1.02"));
    EXPECT_EQ(Window->CB_Playlist->Count(), 3);
    EXPECT_FALSE(Window->PlaylistFiles()->NeuePlaylistS());

    // Save as (no extension given: ".m3u"), then load it back: the same rows.
    QStringList rows;
    // The data strings of the rows are kept, to compare with the list once it is loaded back.
    for (int i = 0; i < 3; ++i)
        rows << Playlist().Playlist(i)->AudioDataString();
    // The chosen name has no extension, and the saved file is expected at the same path plus .m3u.
    Chosen = Folder.filePath(QStringLiteral("kopie"));
    ASSERT_TRUE(Trigger("MM_PL_SpeichernUnter"));
    const QString saved = Chosen + QStringLiteral(".m3u");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("kopie.m3u - Sonavo V1.02"));

    // Append doubles the list; the selection moves to the first appended entry.
    Chosen = saved;
    // Appending the saved copy adds its three rows after the three present: 3 + 3 = 6. The
    // selection lands on row 3, the old count.
    ASSERT_TRUE(Trigger("MM_PL_Laden2"));
    EXPECT_EQ(Playlist().Count(), 6);
    EXPECT_EQ(Window->CB_Playlist->Count(), 6);
    EXPECT_EQ(Window->CB_Playlist->SelectedIndex(), 3);
    EXPECT_TRUE(Playlist().Changed());

    // Loading over changes asks first; Cancel keeps everything.
    Answer = QMessageBox::Cancel;
    // With Cancel, the single question is the only effect and the six rows stay.
    ASSERT_TRUE(Trigger("MM_PL_Laden"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Änderungen an der Playlist speichern?"));
    EXPECT_EQ(Playlist().Count(), 6);
    // No: loads without saving.
    Answer = QMessageBox::No;
    // With No, the changes are dropped and the file in Chosen, the saved copy, replaces the list.
    // Its rows equal the ones read before saving.
    ASSERT_TRUE(Trigger("MM_PL_Laden"));
    ASSERT_EQ(Playlist().Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Playlist().Playlist(i)->AudioDataString(), rows[i]);
    // After loading, the playlist list has the focus.
    EXPECT_EQ(QApplication::focusWidget(), Window->CB_Playlist);

    // F2 writes under the current name.
    Playlist().Exchange(0, 2);
    ASSERT_TRUE(Trigger("MM_PL_Speichern"));
    EXPECT_FALSE(Playlist().Changed());
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The first entry is now Lied 3. Its info line ends in its title and the next line is its full
    // path. The second entry's info line starts with the length 5 and Interpret 2, and the lines
    // end in CRLF.
    EXPECT_TRUE(written.contains("Lied 3\r\n" + Files[2].toUtf8() + "\r\n#EXTINF:5,Interpret 2"))
        << written.toStdString();

    // A file that does not exist.
    Boxes.clear();
    Chosen = Folder.filePath(QStringLiteral("fehlt.m3u"));
    ASSERT_TRUE(Trigger("MM_PL_Laden"));
    ASSERT_EQ(Boxes.size(), 1u);
    // The missing file is reported with its full path, and the three rows stay.
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Die Playlist-Datei \"%1\" existiert nicht!").arg(Chosen));
    EXPECT_EQ(Playlist().Count(), 3);

    // New playlist: empty, new, named in the same folder.
    Boxes.clear();
    // Nothing is unsaved after F2, so New asks no question. It empties both the model and the list
    // view and resets the title line.
    ASSERT_TRUE(Trigger("MM_PL_Neu"));
    EXPECT_TRUE(Boxes.empty()); // nothing unsaved
    EXPECT_EQ(Playlist().Count(), 0);
    EXPECT_EQ(Window->CB_Playlist->Count(), 0);
    EXPECT_TRUE(Window->PlaylistFiles()->NeuePlaylistS());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("NeuePlaylist.m3u - Sonavo V1.02"));
    EXPECT_EQ(Window->Lbl_Titel->text(), QStringLiteral("(Kein Titel)"));
    // Saving a new playlist (as the close query does) saves as.
    Chosen = Folder.filePath(QStringLiteral("leer.m3u"));
    // A new playlist has no file of its own, so saving goes through the save-as stub and takes
    // Chosen. Afterwards the playlist no longer counts as new.
    ASSERT_TRUE(Window->PlaylistFiles()->PlaylistSpeichern());
    EXPECT_TRUE(QFileInfo::exists(Chosen));
    EXPECT_FALSE(Window->PlaylistFiles()->NeuePlaylistS());
}

// Settings come from a hand-written ini: volumes and switches, the playlist with a stored place
// and time, and a library file that holds no library.
TEST_F(WindowModels, SettingsAtStartAndAtTheEnd)
{
    const QString cfg = Folder.filePath(QStringLiteral("cfg/"));
    ASSERT_TRUE(QDir().mkpath(cfg));
    QFile bad(cfg + QStringLiteral("kaputt.mbk"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a library");
    bad.close();
    QFile ini(cfg + QStringLiteral("Sonavo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // SavePlayingTime=1 lets PlayingIndex1=2 and PlayingTime=2 restore the place. The library
    // entry points at the damaged file, so that load fails.
    ini.write(
        QStringLiteral("[Player]\r\nMainVolume=30\r\nHeadsetVolume=55\r\nSlidemodus=0\r\nStopAfterTitle=1\r\n"
                       "[Playlist]\r\nAutoLoadPlaylist=1\r\nSavePlayingTime=1\r\nPlaylistFilename=%1\r\n"
                       "PlayingIndex1=2\r\nPlayingIndex2=1\r\nPlayingTime=2\r\nPlayingRandom=1\r\n"
                       "[MedienBib]\r\nAutoLoadMedienBib=1\r\nBibFilename=%2\r\n")
            .arg(Folder.filePath(QStringLiteral("drei.m3u")), bad.fileName())
            .toUtf8());
    ini.close();
    settings::TSettingsEnvironment env;
    env.SettingsFolder = cfg;
    Window->LoadIni(env);

    EXPECT_EQ(Window->Tb_Playlist->value(), 30);
    EXPECT_NEAR(Player().MainVolume(), 30.0, 0.5);
    EXPECT_NEAR(Player().HeadsetVolume(), 55.0, 0.5);
    EXPECT_FALSE(Player().Slidemodus());
    EXPECT_TRUE(Player().StopAfterTitle());
    EXPECT_TRUE(Playlist().PlayingRandom());
    EXPECT_EQ(Playlist().Count(), 3);
    EXPECT_EQ(Playlist().PlayingIndex1(), 2);
    EXPECT_NEAR(Playlist().PlayingTime(), 2.0, 0.1);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("drei.m3u - Sonavo V1.02"));
    // Stored row 2 shows as 3/3 with only the length, since the title is not playing.
    EXPECT_EQ(Window->Lbl_Titel->text(), QStringLiteral("Interpret 3 | Lied 3 | (0:05m - 3/3)"));
    // The damaged library yields exactly one error box, and the other settings are still applied.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Fehler beim Laden der Mediathek!"));
    // The loaded playlist heads the history at the end of the playlist menu; a click loads it.
    QAction* history = Window->Menus().MM_Playlist->actions().last();
    EXPECT_TRUE(history->text().endsWith(QStringLiteral("drei.m3u"))) << history->text().toStdString();
    // New empties the playlist, so the history click is proven by the three rows coming back.
    ASSERT_TRUE(Trigger("MM_PL_Neu"));
    ASSERT_EQ(Playlist().Count(), 0);
    history->trigger();
    EXPECT_EQ(Playlist().Count(), 3);

    // Closing writes what changed.
    Window->Tb_Headset->setValue(20);
    ASSERT_TRUE(Trigger("MM_E_Zufall"));
    Window->close();
    settings::TSettingsFile stored(env);
    // The first LoadIni form is used for volumes and switches. The playlist file name is read with
    // the second form, whose callback answers 3 for any path.
    stored.LoadIni(false);
    EXPECT_EQ(stored.Values.HeadsetVolume, 20);
    EXPECT_EQ(stored.Values.MainVolume, 30);
    EXPECT_FALSE(stored.Values.PlayingRandom);
    EXPECT_TRUE(stored.Values.StopAfterTitle);
    stored.LoadIni(true, [](const QString&) { return std::optional<int>(3); });
    EXPECT_EQ(stored.Values.PlaylistFilename, Folder.filePath(QStringLiteral("drei.m3u")));
}

// The settings folder is empty, so the library starts without a file, and adding Files fills it
// through the background job.
TEST_F(WindowModels, LibraryFilesSortAndHistory)
{
    library::TMedienBib& bib = *Window->MedienBib();
    settings::TSettingsEnvironment env;
    env.SettingsFolder = Folder.filePath(QStringLiteral("cfg/"));
    ASSERT_TRUE(QDir().mkpath(env.SettingsFolder));
    Window->LoadIni(env);
    AddToLibrary(Files);
    // Both the job's status and the view's row count are awaited, as either may finish first.
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 3; }));
    EXPECT_TRUE(bib.Changed());

    // Saving under a new name makes it the library's file and heads the history.
    Chosen = Folder.filePath(QStringLiteral("meine"));
    ASSERT_TRUE(Trigger("MM_MB_Speichern"));
    const QString saved = Chosen + QStringLiteral(".mbk");
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(bib.BibFilename, saved);
    EXPECT_EQ(Window->Settings()->MB_History[0], saved);

    // The path order keeps the selected entry selected.
    Window->CB_MedienBib->SetSelectedIndex(1);
    // Row 1's path is remembered, because after the path sort the selection must point at the same
    // file wherever it moved.
    const QString selected = bib.AudioListe(1)->Pfad();
    ASSERT_TRUE(Trigger("MM_MB_Sort6"));
    ASSERT_TRUE(WaitUntil([&] { return Window->CB_MedienBib->SelectedIndex() >= 0; }));
    EXPECT_EQ(bib.AudioListe(Window->CB_MedienBib->SelectedIndex())->Pfad(), selected);
    // Emitting aboutToShow lets the sort menu update its checks as it does when opened, and the
    // path order is then the checked one.
    Window->Menus().MM_MB_Sortieren->aboutToShow();
    EXPECT_TRUE(Window->Action(QStringLiteral("MM_MB_Sort6"))->isChecked());

    // Emptying asks; Nein keeps the library.
    Answer = QMessageBox::No;
    // With No the library keeps its three entries. With Yes it is emptied in both model and view
    // and counts as changed.
    ASSERT_TRUE(Trigger("MM_MB_Leeren"));
    EXPECT_EQ(bib.Count(), 3);
    Answer = QMessageBox::Yes;
    ASSERT_TRUE(Trigger("MM_MB_Leeren"));
    EXPECT_EQ(bib.Count(), 0);
    EXPECT_EQ(Window->CB_MedienBib->Count(), 0);
    EXPECT_TRUE(bib.Changed());

    // Loading another file while the library has changes asks first; Abbrechen changes nothing.
    Boxes.clear();
    Answer = QMessageBox::Cancel;
    Chosen = saved;
    // Cancel on the save question leaves the emptied library as it is. No then loads the saved
    // file in the background, after which the library counts as unchanged.
    ASSERT_TRUE(Trigger("MM_MB_Laden"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Änderungen an der Mediathek speichern?"));
    EXPECT_EQ(bib.Count(), 0);
    Answer = QMessageBox::No;
    ASSERT_TRUE(Trigger("MM_MB_Laden"));
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 3; }));
    EXPECT_FALSE(bib.Changed());
    // The selection status label is empty once loading is done.
    EXPECT_EQ(Window->Lbl_AuswahlStatus->text(), QString());

    // A history entry whose file is gone says so and stays in the menu.
    const QString gone = Folder.filePath(QStringLiteral("weg.mbk"));
    // The copy is opened so it heads the history, then removed, to give a history entry whose file
    // is gone.
    QFile::copy(saved, gone);
    ASSERT_TRUE(Window->Library()->MedienBibOeffnen(gone));
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0; }));
    ASSERT_TRUE(QFile::remove(gone));
    QAction* entry = nullptr;
    for (QAction* a : Window->Menus().MM_MedienBib->actions())
        if (a->objectName().startsWith(QStringLiteral("thistory")) && a->text().endsWith(gone)) entry = a;
    ASSERT_NE(entry, nullptr);
    // The first history entry carries the &1 mnemonic.
    EXPECT_TRUE(entry->text().startsWith(QStringLiteral("&1 ")));
    // The job's status is 0 before its queued "idle" message re-enables the history entries.
    ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled(); }));
    Boxes.clear();
    // Triggering it reports the missing file, keeps the entry first in the history and leaves the
    // three loaded entries.
    entry->trigger();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Die Mediathek-Datei \"%1\" existiert nicht!").arg(gone));
    EXPECT_EQ(Window->Settings()->MB_History[0], gone);
    EXPECT_EQ(bib.Count(), 3);

    // The library file and its name survive the end of the program; auto-save writes changes.
    ASSERT_TRUE(Trigger("MM_E_AutoSaveMedienBib"));
    bib.SetChanged(true);
    bib.BibFilename = saved;
    ASSERT_TRUE(QFile::remove(saved));
    Window->close();
    EXPECT_TRUE(QFileInfo::exists(saved));
    settings::TSettingsFile stored(env);
    stored.LoadIni(true);
    EXPECT_EQ(stored.Values.BibFilename, saved);
    EXPECT_TRUE(stored.Values.AutoSaveMedienBib);
    EXPECT_EQ(stored.MB_History[0], gone);
}

// A history entry that fails to load must leave the library exactly as it was, unsaved change
// included, and closing with auto-save must still write that state.
TEST_F(WindowModels, AFailedLibraryOpenKeepsTheLibraryItsFileAndItsState)
{
    library::TMedienBib& bib = *Window->MedienBib();
    settings::TSettingsEnvironment env;
    env.SettingsFolder = Folder.filePath(QStringLiteral("cfg/"));
    ASSERT_TRUE(QDir().mkpath(env.SettingsFolder));
    Window->LoadIni(env);
    AddToLibrary(Files);
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 3; }));
    const QString saved = Folder.filePath(QStringLiteral("meine.mbk"));
    Chosen = saved;
    ASSERT_TRUE(Trigger("MM_MB_Speichern"));
    ASSERT_EQ(bib.BibFilename, saved);
    ASSERT_TRUE(Trigger("MM_E_AutoSaveMedienBib"));

    // A change (Del), then a history entry that is no library, "Nein" to saving the change.
    Window->CB_MedienBib->SetSelectedIndex(0);
    // Removing row 0 leaves two entries and an unsaved change.
    ASSERT_TRUE(Trigger("PM_MB_Entfernen"));
    ASSERT_EQ(bib.Count(), 2);
    ASSERT_TRUE(bib.Changed());
    // Row 1 of the two is selected and its path remembered, to check that the selection survives
    // the failed load.
    Window->CB_MedienBib->SetSelectedIndex(1);
    const QString selected = bib.AudioListe(1)->Pfad();
    const QString notALibrary = Folder.filePath(QStringLiteral("drei.m3u"));
    // The m3u is put into the library history, so the menu gets an entry that is no library.
    Window->Library()->AddMedienBibHistory(notALibrary);
    QAction* entry = nullptr;
    for (QAction* a : Window->Menus().MM_MedienBib->actions())
        if (a->objectName().startsWith(QStringLiteral("thistory")) && a->text().endsWith(notALibrary))
            entry = a;
    ASSERT_NE(entry, nullptr);
    Boxes.clear();
    Answer = QMessageBox::No;
    entry->trigger();
    // Two boxes come in order: first the save question, answered No, then the load error with the
    // file's path.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Änderungen an der Mediathek speichern?"));
    EXPECT_EQ(Boxes[1].Text,
              QStringLiteral("Die Mediathek \"%1\" konnte nicht geladen werden!").arg(notALibrary));

    // Everything as it was: entries, shown lines and selection, file name, changed state, status.
    EXPECT_EQ(bib.Count(), 2);
    EXPECT_EQ(Window->CB_MedienBib->Count(), 2);
    ASSERT_EQ(Window->CB_MedienBib->SelectedIndex(), 1);
    EXPECT_EQ(bib.AudioListe(1)->Pfad(), selected);
    EXPECT_EQ(bib.BibFilename, saved);
    EXPECT_TRUE(bib.Changed());
    EXPECT_EQ(bib.UpdateStatus(), 0);
    EXPECT_EQ(Window->Lbl_AuswahlStatus->text(), QString());
    EXPECT_NE(Window->Lbl_MedienBibStatus->text(), QStringLiteral("Lade Mediathek..."));

    // Closing saves the library the user has, into its own file.
    Window->close();
    library::TMedienBib reread;
    ASSERT_TRUE(reread.LoadFromFile(saved));
    ASSERT_TRUE(WaitUntil([&] { return reread.UpdateStatus() == 0 && reread.Count() == 2; }))
        << reread.Count();
    EXPECT_TRUE(reread.AudioFileExists(selected));
}

TEST_F(WindowModels, AppendingFilesListsEveryAudioFormatOfTheStartFolder)
{
    // The dialog opens in the remembered folder, where a FLAC lies next to a text file.
    const QString folder = Folder.filePath(QStringLiteral("formate/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString flac = folder + QStringLiteral("Klang.flac");
    ASSERT_TRUE(sonavo::test::MakeAudioFile(flac, sonavo::test::SineTone(1)));
    QFile text(folder + QStringLiteral("liesmich.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    Window->MedienBib()->InitialDialogFolder = folder;
    const int before = Playlist().Count();

    // What the dialog is given, as Qt's file dialog reads it.
    QStringList filters;
    // The stub checks the start folder and builds a Qt file dialog from the converted filter, to
    // see the filters as Qt splits them. It then returns the FLAC to append.
    Window->Dialogs.OpenFiles = [&](const QString&, const QString& filter, const QString& start) {
        EXPECT_EQ(start, folder);
        QFileDialog dlg(nullptr, QString(), start, app::QtNameFilters(filter));
        filters = dlg.nameFilters();
        return QStringList{flac};
    };
    ASSERT_TRUE(Trigger("MM_PL_Dateien"));
    ASSERT_FALSE(filters.isEmpty());
    // The first filter lists all formats, starting with mp3 and including flac.
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Alle Soundformate (*.mp3 ")))
        << filters[0].toStdString();
    EXPECT_TRUE(filters[0].contains(QStringLiteral(" *.flac"))) << filters[0].toStdString();
    for (const QString& f : filters) // short names the screen reader can read, each with its patterns
        EXPECT_TRUE(f.endsWith(QLatin1Char(')')) && !f.contains(QLatin1Char('|'))) << f.toStdString();
    // The first filter, the one the dialog shows at first, lists the FLAC and not the text file.
    static const QRegularExpression patternsOf(QStringLiteral("\\(([^()]*)\\)$"));
    // The expression captures the text in the last parentheses, which is the filter's patterns.
    // Split on blanks, they list the folder: only Klang.flac matches, not the text file.
    const QRegularExpressionMatch m = patternsOf.match(filters.value(0));
    ASSERT_TRUE(m.hasMatch());
    const QStringList listed =
        QDir(folder).entryList(m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts), QDir::Files);
    EXPECT_EQ(listed, QStringList{QStringLiteral("Klang.flac")});
    // Exactly one row was appended, at the old count, and it holds the FLAC's path.
    ASSERT_EQ(Playlist().Count(), before + 1);
    EXPECT_EQ(Playlist().Playlist(before)->Pfad(), flac);
}

TEST_F(WindowModels, CtrlF4WithoutANotificationAreaMinimisesAndSaysSo)
{
    // Offscreen there is no notification area, as on many desktops: hiding would lose the window.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Window->CB_Playlist->setFocus();
    Said.clear();
    // Ctrl+F4 goes to the playlist list. Without a notification area the window stays visible and
    // is minimised instead of going to the tray, and the texts collected in Said carry the notice.
    QTest::keyClick(Window->CB_Playlist, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(Window->InTray());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(Window->isMinimized());
    EXPECT_TRUE(Said.contains(QStringLiteral("Keine Symbolablage vorhanden: Sonavo wurde minimiert")))
        << Said.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowModels, DeviceMenusFollowTheDeviceLists)
{
    // Renders each action as its text, plus " *" when checked and " -" when disabled, so one
    // comparison covers names, choice and state.
    const auto items = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            out << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString()) +
                       (a->isEnabled() ? QString() : QStringLiteral(" -"));
        return out;
    };
    // The playlist output menu lists both outputs with the first one checked, and the microphone
    // menu has its one input checked.
    EXPECT_EQ(items(Window->Menus().MM_E_Playlistausgabe),
              QStringList({QStringLiteral("&1 Hauptausgabe *"), QStringLiteral("&2 Kopfhörer")}));
    EXPECT_EQ(items(Window->Menus().MM_E_Mikrofoneingabe),
              QStringList({QStringLiteral("&1 Offline-Aufnahme *")}));

    // Choosing an item moves the path to that device.
    Window->Menus().MM_E_Headsetausgabe->actions().at(1)->trigger();
    EXPECT_EQ(Playlist().HeadsetDevice(), 2u);
    EXPECT_EQ(Playlist().MainDevice(), 1u);
    EXPECT_EQ(items(Window->Menus().MM_E_Headsetausgabe),
              QStringList({QStringLiteral("&1 Hauptausgabe"), QStringLiteral("&2 Kopfhörer *")}));
}

TEST_F(WindowModels, RestoringDefaultsKeepsPlaylistAndPosition)
{
    settings::TSettingsEnvironment env;
    env.SettingsFolder = Folder.filePath(QStringLiteral("cfg/"));
    ASSERT_TRUE(QDir().mkpath(env.SettingsFolder));
    QFile ini(env.SettingsFolder + QStringLiteral("Sonavo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Red text (stored as 0x00BBGGRR), a maximised window, a chosen effect.
    ini.write("[MainForm]\r\nFontColor=255\r\nWindowState=2\r\nEffekteLastIndex=4\r\n"
              "[Player]\r\nMainVolume=30\r\n");
    ini.close();
    Window->LoadIni(env);
    // 255 in the 0x00BBGGRR layout has red in its lowest byte, so the labels are drawn in
    // QColor(255, 0, 0).
    EXPECT_EQ(Window->FontColor(), 255);
    EXPECT_EQ(Window->Lbl_PlaylistStatus->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(Window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Window->Tb_Playlist->value(), 30);

    // Chosen still holds drei.m3u from SetUp, so this reloads it. Playback then runs for a second,
    // and random and slide are toggled, all of which the reset must deal with.
    ASSERT_TRUE(Trigger("MM_PL_Laden"));
    ASSERT_TRUE(Trigger("MM_S_PlayPause"));
    Render(1.0);
    ASSERT_TRUE(Trigger("MM_E_Zufall"));
    ASSERT_TRUE(Trigger("MM_E_Slidemodus"));
    const QString title = Window->windowTitle();

    Answer = QMessageBox::No;
    // Answering No leaves random on and the volume at 30.
    ASSERT_TRUE(Trigger("MM_E_Standardeinstellungen"));
    EXPECT_TRUE(Playlist().PlayingRandom());
    EXPECT_EQ(Window->Tb_Playlist->value(), 30);

    Boxes.clear();
    Answer = QMessageBox::Yes;
    // Yes resets volume 80 in slider and player, random off, slide on and the default font colour.
    // The playlist, its caption and the running playback stay.
    ASSERT_TRUE(Trigger("MM_E_Standardeinstellungen"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text,
              QStringLiteral("Sollen alle Einstellungen auf Standardwerte zurückgesetzt werden?"));
    EXPECT_EQ(Window->Tb_Playlist->value(), 80);
    EXPECT_NEAR(Player().MainVolume(), 80.0, 0.5);
    EXPECT_FALSE(Playlist().PlayingRandom());
    EXPECT_TRUE(Player().Slidemodus());
    EXPECT_EQ(Window->FontColor(), settings::clWindowText);
    // The playlist plays on from where it was.
    EXPECT_EQ(Playlist().Count(), 3);
    EXPECT_EQ(Window->windowTitle(), title);
    EXPECT_EQ(Player().MainPlayerStatus(), audio::psPlay);
    settings::TSettingsFile stored(env);
    // The stored ini holds the reset volume, but it keeps the effect index 4 and the playlist file
    // name.
    stored.LoadIni(true, [](const QString&) { return std::optional<int>(3); });
    EXPECT_EQ(stored.Values.MainVolume, 80);
    EXPECT_EQ(stored.Values.EffekteLastIndex, 4);
    EXPECT_EQ(stored.Values.PlaylistFilename, Folder.filePath(QStringLiteral("drei.m3u")));
}

TEST_F(WindowModels, SearchingAFolderFillsTheLibrary)
{
    library::TMedienBib& bib = *Window->MedienBib();
    QString title;
    // The folder stub records its title and returns the test folder, where the three titles lie.
    Window->Dialogs.ChooseFolder = [&](const QString& t, const QString&) {
        title = t;
        return Folder.path();
    };
    ASSERT_TRUE(Trigger("MM_MB_Computer"));
    EXPECT_EQ(title, QStringLiteral("Bitte Wurzelverzeichnis der Audiodateien wählen"));
    // Right after the trigger the search runs in the background, with status 1 and the search
    // command disabled.
    EXPECT_EQ(bib.UpdateStatus(), 1);
    EXPECT_FALSE(Window->Action(QStringLiteral("MM_MB_Computer"))->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 3; }));
    EXPECT_EQ(bib.Count(), 3);
    EXPECT_TRUE(bib.Changed());
    // The chosen folder becomes the start folder with a trailing slash, and the folder list is
    // empty after the search.
    EXPECT_EQ(bib.InitialDialogFolder, Folder.path() + QLatin1Char('/'));
    EXPECT_TRUE(bib.ST_Ordnerlist.isEmpty());
    EXPECT_EQ(Window->Lbl_AuswahlStatus->text(), QString());
    EXPECT_EQ(Window->Lbl_MedienBibStatus->text(), QStringLiteral("Mediathek-Eintrag: 1/3"))
        << Window->Lbl_MedienBibStatus->text().toStdString();

    // Searching again finds nothing new.
    ASSERT_TRUE(Trigger("MM_MB_Computer"));
    // A second search over the same folder adds no duplicates, so three entries stay.
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0; }));
    EXPECT_EQ(bib.Count(), 3);
}

TEST_F(WindowModels, FirstStartOffersASearch)
{
    // The fixture's window is reset before its core, since the window was given a pointer to that
    // core. A new pair then starts with an empty settings folder.
    Window.reset();
    Core.reset();
    auto core = std::make_unique<app::TProgramCore>(Folder.path(), *Engine);
    auto window = std::make_unique<TForm1_SNV>(Folder.path(), core.get());
    std::vector<TBox> asked;
    window->Dialogs.Message = [&](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
        asked.push_back({icon, text});
        return QMessageBox::No;
    };
    settings::TSettingsEnvironment env;
    env.SettingsFolder = Folder.filePath(QStringLiteral("neu/"));
    ASSERT_TRUE(QDir().mkpath(env.SettingsFolder));
    window->LoadIni(env);
    window->show();
    // With no settings file, the search question comes after show, and No leaves the library job
    // idle.
    ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked[0].Text,
              QStringLiteral("Möchten Sie Ihren Computer nach Audiodateien untersuchen lassen?"));
    EXPECT_EQ(window->MedienBib()->UpdateStatus(), 0);

    // With a settings file the question is not asked again.
    window->close();
    window.reset();
    core = std::make_unique<app::TProgramCore>(Folder.path(), *Engine);
    window = std::make_unique<TForm1_SNV>(Folder.path(), core.get());
    asked.clear();
    window->Dialogs.Message = [&](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
        asked.push_back({icon, text});
        return QMessageBox::No;
    };
    window->LoadIni(env);
    window->show();
    // 200 ms give a deferred question time to appear before the check that none was asked.
    QTest::qWait(200);
    EXPECT_TRUE(asked.empty());
}

TEST_F(WindowModels, LibraryEntriesIntoThePlaylistAndBack)
{
    library::TMedienBib& bib = *Window->MedienBib();
    AddToLibrary(Files);
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 3; }));
    ASSERT_TRUE(Trigger("MM_PL_Neu"));
    ASSERT_EQ(Playlist().Count(), 0);
    const auto libPath = [&](int row) { return bib.AudioListe(row)->Pfad(); };

    // The first entry becomes the current title; the next goes to the end; "insert" goes after
    // the current title.
    Window->CB_MedienBib->SetSelectedIndex(0);
    // Into an empty playlist, the first appended entry becomes the current title with no second
    // index, and the title line shows its artist.
    ASSERT_TRUE(Trigger("PM_MB_Anhaengen"));
    EXPECT_EQ(Playlist().Count(), 1);
    EXPECT_EQ(Playlist().PlayingIndex1(), 0);
    EXPECT_EQ(Playlist().PlayingIndex2(), -1);
    EXPECT_TRUE(Window->Lbl_Titel->text().startsWith(bib.AudioListe(0)->Artist()));
    Window->CB_MedienBib->SetSelectedIndex(2);
    // The next append goes to the end and is selected as row 1.
    ASSERT_TRUE(Trigger("PM_MB_Anhaengen"));
    EXPECT_EQ(Window->CB_Playlist->SelectedIndex(), 1);
    Window->CB_MedienBib->SetSelectedIndex(1);
    // Inserting behind the current title puts library row 1 at playlist row 1 and pushes library
    // row 2's title to row 2, so the playlist order matches the library.
    ASSERT_TRUE(Trigger("PM_MB_HinterTitelEinfuegen"));
    ASSERT_EQ(Playlist().Count(), 3);
    EXPECT_EQ(Playlist().Playlist(1)->Pfad(), libPath(1));
    EXPECT_EQ(Playlist().Playlist(2)->Pfad(), libPath(2));
    EXPECT_EQ(Window->CB_Playlist->SelectedIndex(), 1);
    EXPECT_EQ(Window->CB_Playlist->Count(), 3);
    EXPECT_TRUE(Playlist().Changed());

    // From the playlist to its library entry.
    Window->CB_Playlist->setFocus();
    Window->CB_Playlist->SetSelectedIndex(2);
    // Going to the library entry selects the row with the same path and moves the focus to the
    // library list.
    ASSERT_TRUE(Trigger("PM_PL_GeheEintragMedienBib"));
    EXPECT_EQ(libPath(Window->CB_MedienBib->SelectedIndex()), Playlist().Playlist(2)->Pfad());
    EXPECT_TRUE(Window->CB_MedienBib->hasFocus());

    // Removing the last entry selects the new last one; the playlist keeps its copies.
    Window->CB_MedienBib->SetSelectedIndex(2);
    // Removing the last of three rows selects the new last row, 1, while the playlist keeps its
    // three entries.
    ASSERT_TRUE(Trigger("PM_MB_Entfernen"));
    EXPECT_EQ(bib.Count(), 2);
    EXPECT_EQ(Window->CB_MedienBib->Count(), 2);
    EXPECT_EQ(Window->CB_MedienBib->SelectedIndex(), 1);
    EXPECT_EQ(bib.UpdateStatus(), 0);
    EXPECT_EQ(Playlist().Count(), 3);

    // A playlist title missing from the library is taken in after a question.
    int missing = -1;
    // The playlist entry whose file has left the library is found by its path.
    for (int i = 0; i < Playlist().Count(); ++i)
        if (!bib.AudioFileExists(Playlist().Playlist(i)->Pfad())) missing = i;
    ASSERT_GE(missing, 0);
    Window->CB_Playlist->SetSelectedIndex(missing);
    Boxes.clear();
    Answer = QMessageBox::Yes;
    // Yes to the question adds the file back and selects it.
    ASSERT_TRUE(Trigger("PM_PL_GeheEintragMedienBib"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(
        Boxes[0].Text,
        QStringLiteral("Die Audiodatei wurde nicht in der Mediathek gefunden! Soll sie aufgenommen werden?"));
    EXPECT_EQ(bib.Count(), 3);
    EXPECT_EQ(Window->CB_MedienBib->Count(), 3);
    EXPECT_EQ(libPath(Window->CB_MedienBib->SelectedIndex()), Playlist().Playlist(missing)->Pfad());
}

TEST_F(WindowModels, AtStartThePlaylistTakesTheLoadedLibrarysRecords)
{
    // A library whose record of the first title carries another artist than the file's own tag.
    library::TMedienBib& bib = *Window->MedienBib();
    AddToLibrary(Files);
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && bib.Count() == 3; }));
    int index = -1;
    // The record found for Files[0] gets another artist, so the playlist loaded at the next start
    // can show whose data it took.
    ASSERT_TRUE(bib.ChangeEigenschaften(index, Files[0], QStringLiteral("Aus der Mediathek"),
                                        QStringLiteral("Lied 1"), QString(), QString()));
    const QString library = Folder.filePath(QStringLiteral("start.mbk"));
    ASSERT_TRUE(bib.SaveToFile(library).Ok);

    settings::TSettingsEnvironment env;
    env.SettingsFolder = Folder.filePath(QStringLiteral("start/"));
    ASSERT_TRUE(QDir().mkpath(env.SettingsFolder));
    QFile ini(env.SettingsFolder + QStringLiteral("Sonavo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral(
                  "[Playlist]\nAutoLoadPlaylist=1\nPlaylistFilename=%1\n[MedienBib]\nAutoLoadMedienBib=1\n"
                  "BibFilename=%2\n")
                  .arg(Folder.filePath(QStringLiteral("drei.m3u")), library)
                  .toUtf8());
    ini.close();

    // The window is reset before its core is replaced. The new stub records the boxes and answers
    // Ok.
    Window.reset();
    Core = std::make_unique<app::TProgramCore>(Folder.path(), *Engine);
    Window = std::make_unique<TForm1_SNV>(Folder.path(), Core.get());
    Window->Dialogs.Message = [this](QMessageBox::Icon icon, const QString& text,
                                     QMessageBox::StandardButtons) {
        Boxes.push_back({icon, text});
        return QMessageBox::Ok;
    };
    Window->LoadIni(env);
    ASSERT_EQ(Playlist().Count(), 3);
    EXPECT_EQ(Playlist().Playlist(0)->Artist(), QStringLiteral("Aus der Mediathek"));
    EXPECT_EQ(Window->MedienBib()->Count(), 3);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(WindowModels, ALibraryReadInPartIsSaidAndKeptBeforeItIsSaved)
{
    library::TMedienBib& bib = *Window->MedienBib();
    AddToLibrary(Files);
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && bib.Count() == 3; }));
    const QString whole = Folder.filePath(QStringLiteral("ganz.mbk"));
    // The whole library is saved, then copied without its last 40 bytes.
    ASSERT_TRUE(bib.SaveToFile(whole).Ok);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    const QString cut = Folder.filePath(QStringLiteral("halb.mbk"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() - 40)); // the last record is cut off
    out.close();

    // Marked unchanged, so opening asks no save question and the first box is the partial-read
    // message.
    bib.SetChanged(false);
    Boxes.clear();
    Window->Library()->MedienBibOeffnen(cut);
    ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0; }));
    ASSERT_FALSE(Boxes.empty());
    EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("konnte nur teilweise gelesen werden")))
        << Boxes[0].Text.toStdString();
    // The message names the copy that the damaged file will be kept as.
    EXPECT_TRUE(Boxes[0].Text.contains(library::TMedienBib::DamagedCopyName(cut)));

    // The next save keeps what was there as the copy it named.
    const QString keptAs = library::TMedienBib::DamagedCopyName(cut);
    // Marked changed, the library is saved, and the truncated file's bytes are kept under the
    // copy's name.
    bib.SetChanged(true);
    ASSERT_TRUE(Window->Library()->LoadSaveMedienBib(false));
    QFile kept(keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes.left(bytes.size() - 40));
}

TEST(QtNameFilters, TheProgramsFiltersInQtsForm)
{
    // Program filters are name|patterns pairs. Semicolons become blanks, *.* becomes *, a name
    // without parentheses gets its patterns appended, and the pairs are joined by line breaks.
    // Traced: |Musepack (*.mpc;*.mp+)| *.mpc ; ;*.mp+ drops the empty first field and the blank
    // and empty patterns, giving Musepack (*.mpc *.mp+). A trailing name without patterns is
    // dropped, and a missing name falls back to the patterns. Text already in Qt's ;; form, or
    // empty, comes back as given.
    const std::pair<const char*, const char*> cases[] = {
        // the player's filter: the whole list first, then one line per format
        {"Alle Soundformate|*.mp3;*.ogg;*.flac|Standard-Soundformate (*.mp3;*.ogg)|*.mp3;*.ogg|FLAC "
         "(*.flac;*.fla)|*.flac;*.fla",
         "Alle Soundformate (*.mp3 *.ogg *.flac)\nStandard-Soundformate (*.mp3 *.ogg)\nFLAC (*.flac *.fla)"},
        {"Mediathek (*.mbk)|*.mbk|Alle Dateien (*.*)|*.*", "Mediathek (*.mbk)\nAlle Dateien (*)"},
        {"Mediathek (*.mbk)|*.mbk", "Mediathek (*.mbk)"},
        {"Playlist-Dateien (*.m3u;*.m3u8;*.txt)|*.m3u;*.m3u8;*.txt", "Playlist-Dateien (*.m3u *.m3u8 *.txt)"},
        // an empty first field, blanks, empty patterns and a name without its pattern are tolerated
        {"|Musepack (*.mpc;*.mp+)| *.mpc ; ;*.mp+ ", "Musepack (*.mpc *.mp+)"},
        {"Mediathek (*.mbk)|*.mbk|Rest", "Mediathek (*.mbk)"},
        {"|*.wav", "*.wav (*.wav)"},
        // Qt's form stays as it is
        {"Mediathek (*.mbk);;Alle Dateien (*)", "Mediathek (*.mbk);;Alle Dateien (*)"},
        {"", ""},
    };
    for (const auto& [filter, qt] : cases)
        EXPECT_EQ(app::QtNameFilters(QString::fromUtf8(filter)), QString::fromUtf8(qt)) << filter;
}

TEST(DefaultSuffix, FirstExtensionOfTheFilter)
{
    // The suffix is the extension of the first pattern, read from either form. A bare * gives
    // none.
    const std::pair<const char*, const char*> cases[] = {
        {"Playlist-Dateien (*.m3u *.m3u8 *.txt)", "m3u"},
        {"Mediathek (*.mbk);;Alle Dateien (*)", "mbk"},
        {"Mediathek (*.mbk)|*.mbk", "mbk"},
        {"Alle Dateien (*)", ""},
    };
    for (const auto& [filter, suffix] : cases)
        EXPECT_EQ(app::DefaultSuffixOf(QString::fromLatin1(filter)), QString::fromLatin1(suffix)) << filter;
}
