// The playlist's editing commands in the real window over the real playlist, library and players on
// the engine's offline backend: each command from its menu item, with its questions and boxes.
#include "commands/library_commands.h"
#include "commands/playlist_edit_commands.h"
#include "dialogs/meta_dlg.h"
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"

#include "audio/player.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "make_audio.h"
#include "playlist/playlist.h"
#include "playlist/radiosender.h"
#include "qt_wait.h"
#include "speech/ansagen.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::MakeMp3;
using sonavo::test::WaitUntil;

// Runs the playlist commands through their menu items with Trigger. The commands ask through
// Messages and Answer and speak through Said; these come from the window fixture.
class PlaylistEdit : public ProgramWindowFixture
{
protected:
    // Runs once per suite and fills the static Media folder, which each test then copies from.
    static void SetUpTestSuite()
    {
        // Three titles whose artist order is the reverse of their file order.
        ASSERT_TRUE(Media.isValid());
        const char* artists[] = {"Czerny", "Bach", "Albinoni"};
        for (int i = 0; i < 3; ++i) {
            // File i gets artist i and title "Lied i+1". For example, "Lied 1.mp3" carries Czerny
            // and Lied 1.
            const QString name = Media.filePath(QStringLiteral("Lied %1.mp3").arg(i + 1));
            ASSERT_TRUE(
                MakeMp3(name, 4, QString::fromLatin1(artists[i]), QStringLiteral("Lied %1").arg(i + 1)));
        }
    }

    // Each test works on copies in its own Folder, so it may delete or change files without
    // touching Media.
    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        for (int i = 0; i < 3; ++i) {
            const QString name = Folder.filePath(QStringLiteral("Lied %1.mp3").arg(i + 1));
            ASSERT_TRUE(QFile::copy(Media.filePath(QStringLiteral("Lied %1.mp3").arg(i + 1)), name));
            Files << name;
        }
        Open();
        // The hooks are set after Open and before Show. Each one returns the member's value at
        // call time, so a test changes Chosen or ChosenFiles to steer the next dialog, and an
        // empty list acts as a cancel.
        Window->Dialogs.ChooseFolder = [this](const QString&, const QString&) { return Chosen; };
        Edit().OpenFiles = [this](const QString&, const QString&, const QString&) { return ChosenFiles; };
        Show();
        ChosenFiles = Files;
        // Loads the three copies into the empty playlist, then clears Messages so each test sees
        // only its own texts.
        ASSERT_TRUE(Trigger("MM_PL_Dateien"));
        ASSERT_EQ(Playlist().Count(), 3);
        Messages.clear();
    }

    app::TPlaylistEditCommands& Edit() { return *Window->PlaylistEdit(); }
    playlist::TPlaylist& Playlist() { return Core->PlayList(); }
    int Selected() { return Window->CB_Playlist->SelectedIndex(); }
    void Select(int row) { Window->CB_Playlist->SetSelectedIndex(row); }

    // The playlist as the titles of its entries.
    QStringList Titles()
    {
        QStringList t;
        for (int i = 0; i < Playlist().Count(); ++i)
            t << Playlist().Playlist(i)->Titel();
        return t;
    }

    void FillLibrary()
    {
        // Waits until the update job is idle and the library list shows all three titles, because
        // the library fills in the background.
        library::TMedienBib& bib = Core->MedienBib();
        AddToLibrary(Files);
        ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 3; }));
    }

    // Static, so the files are made once for every test in the suite; it is defined below.
    static QTemporaryDir Media;
    QStringList Files;
    QStringList ChosenFiles;
    QString Chosen;
};

QTemporaryDir PlaylistEdit::Media;

TEST_F(PlaylistEdit, AppendingSelectsTheFirstNewEntry)
{
    EXPECT_EQ(Titles(), (QStringList{"Lied 1", "Lied 2", "Lied 3"}));
    // Appended to an empty list: the first entry is selected and current.
    EXPECT_EQ(Selected(), 0);
    // Appending to the empty list selected the first entry and made it current.
    EXPECT_EQ(Playlist().PlayingIndex1(), 0);
    EXPECT_EQ(Window->CB_Playlist->Count(), 3);

    Select(1);
    ChosenFiles = {Files[2]};
    // Selection was at row 1, but after the append it moves to row 3, the first new entry.
    ASSERT_TRUE(Trigger("MM_PL_Dateien"));
    EXPECT_EQ(Playlist().Count(), 4);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(Window->CB_Playlist->Count(), 4);
    // The library remembers the folder of the file just added, with a trailing slash.
    EXPECT_EQ(Core->MedienBib().InitialDialogFolder, Folder.path() + "/");

    // A cancelled dialog changes nothing.
    ChosenFiles.clear();
    ASSERT_TRUE(Trigger("MM_PL_Dateien"));
    EXPECT_EQ(Playlist().Count(), 4);
}

TEST_F(PlaylistEdit, FolderAppendsDepthFirstAndSaysWhenItHoldsNoAudio)
{
    const QString tree = Folder.filePath(QStringLiteral("Set"));
    // a.mp3 lies at the top of "Set" and x.mp3 in its subfolder. notiz.txt is not audio and is
    // skipped, so only two entries are added.
    ASSERT_TRUE(QDir().mkpath(tree + "/b-unter"));
    ASSERT_TRUE(QFile::copy(Files[0], tree + "/b-unter/x.mp3"));
    ASSERT_TRUE(QFile::copy(Files[1], tree + "/a.mp3"));
    QFile text(tree + "/notiz.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    Chosen = tree;
    ASSERT_TRUE(Trigger("MM_PL_Ordner"));
    ASSERT_EQ(Playlist().Count(), 5);
    EXPECT_EQ(Playlist().Playlist(3)->Pfad(), tree + "/a.mp3");
    EXPECT_EQ(Playlist().Playlist(4)->Pfad(), tree + "/b-unter/x.mp3");
    // The selection goes to row 3, the first of the two new entries.
    EXPECT_EQ(Selected(), 3);
    EXPECT_TRUE(Messages.isEmpty());

    const QString empty = Folder.filePath(QStringLiteral("leer"));
    ASSERT_TRUE(QDir().mkpath(empty));
    Chosen = empty;
    ASSERT_TRUE(Trigger("MM_PL_Ordner"));
    EXPECT_EQ(Playlist().Count(), 5);
    // Nothing is added for an empty folder; a message naming its path is shown instead.
    EXPECT_EQ(Messages,
              QStringList{QStringLiteral("Im Ordner \"%1\" wurden keine Audiodateien gefunden!").arg(empty)});
}

TEST_F(PlaylistEdit, DesktopClipboardAppendsFileUrisOnly)
{
    struct TCase
    {
        const char* Name;
        QByteArray UriList; // empty: plain text only
        int Appended;
    };
    // Holds a comment line, one file URI and an https URL. Only the file URI is appended, so the
    // "file uris" case expects 1.
    const QByteArray good = "# von Nautilus\r\n" + QUrl::fromLocalFile(Files[1]).toEncoded() + "\r\n" +
                            "https://example.org/x.mp3\r\n";
    const TCase cases[] = {
        {"file uris", good, 1},
        {"no audio", QUrl::fromLocalFile(Folder.path()).toEncoded() + "\r\n", 0},
        {"plain text", {}, 0},
    };
    for (const TCase& c : cases) {
        // setMimeData gives ownership to the clipboard, so the object is not deleted here.
        auto* mime = new QMimeData;
        if (c.UriList.isEmpty())
            mime->setText(Files[0]);
        else
            mime->setData(QStringLiteral("text/uri-list"), c.UriList);
        QApplication::clipboard()->setMimeData(mime);
        Messages.clear();
        const int before = Playlist().Count();
        // Plain text is no file list: the command is off, its shortcut does nothing.
        const bool enabled = Trigger("PM_PL_WindowsZwischenablage");
        // A URI list turns the command on even when it holds no audio. Plain text leaves it off,
        // and then Trigger returns false.
        EXPECT_EQ(enabled, !c.UriList.isEmpty()) << c.Name;
        EXPECT_EQ(Playlist().Count(), before + c.Appended) << c.Name;
        if (enabled && c.Appended == 0) {
            EXPECT_EQ(Messages, QStringList{"Die Zwischenablage enthält keine Audiodateien!"}) << c.Name;
        }
    }
    // The one appended entry, at row 3, is Files[1].
    EXPECT_EQ(Playlist().Playlist(3)->Pfad(), Files[1]);
}

TEST_F(PlaylistEdit, SortingAsksAndEmptyingAsks)
{
    struct TCase
    {
        const char* Item;
        QMessageBox::StandardButton Answer;
        const char* Question;
        QStringList Titles;
    };
    // The cases run one after another on the same playlist, so each expected order follows from
    // the one before. No keeps the order. Artist order reverses the files (Albinoni, Bach,
    // Czerny), and sorting by title or by file name brings back file order.
    const TCase cases[] = {
        {"MM_PL_Sort2",
         QMessageBox::No,
         "Soll die Playlist nach Interpreten sortiert werden?",
         {"Lied 1", "Lied 2", "Lied 3"}},
        {"MM_PL_Sort2",
         QMessageBox::Yes,
         "Soll die Playlist nach Interpreten sortiert werden?",
         {"Lied 3", "Lied 2", "Lied 1"}},
        {"MM_PL_Sort3",
         QMessageBox::Yes,
         "Soll die Playlist nach Titel sortiert werden?",
         {"Lied 1", "Lied 2", "Lied 3"}},
        {"MM_PL_Sort2",
         QMessageBox::Yes,
         "Soll die Playlist nach Interpreten sortiert werden?",
         {"Lied 3", "Lied 2", "Lied 1"}},
        {"MM_PL_Sort1",
         QMessageBox::Yes,
         "Soll die Playlist nach Dateinamen sortiert werden?",
         {"Lied 1", "Lied 2", "Lied 3"}},
    };
    for (const TCase& c : cases) {
        Messages.clear();
        // Answer stays at the last value set, so the shuffle and the emptying below also get Yes.
        Answer = c.Answer;
        ASSERT_TRUE(Trigger(c.Item)) << c.Item;
        EXPECT_EQ(Messages, QStringList{QString::fromUtf8(c.Question)}) << c.Item;
        EXPECT_EQ(Titles(), c.Titles) << c.Item;
    }
    Messages.clear();
    Answer = QMessageBox::Yes;
    ASSERT_TRUE(Trigger("MM_PL_Sort4"));
    EXPECT_EQ(Messages, QStringList{"Soll die Playlist gemischt werden?"});
    // Shuffling is random, so only that the three titles are all still there is checked.
    QStringList shuffled = Titles();
    shuffled.sort();
    EXPECT_EQ(shuffled, (QStringList{"Lied 1", "Lied 2", "Lied 3"}));

    Messages.clear();
    ASSERT_TRUE(Trigger("MM_PL_Leeren"));
    EXPECT_EQ(Messages, QStringList{"Soll die Playlist wirklich geleert werden?"});
    EXPECT_EQ(Playlist().Count(), 0);
    EXPECT_EQ(Window->CB_Playlist->Count(), 0);
    // On the empty list both emptying and the sort menu are off.
    EXPECT_FALSE(Trigger("MM_PL_Leeren"));
    EXPECT_FALSE(Trigger("MM_PL_Sortieren"));
}

TEST_F(PlaylistEdit, RemovingMovingAndTheRecordClipboard)
{
    struct TCase
    {
        int Select;
        const char* Item;
        QStringList Titles;
        int Selected;
    };
    // The cases are chained. Copy leaves the list alone, and a paste inserts before the selected
    // row, keeping that row selected. Cut puts its entry on the clipboard, so the paste at row 1
    // inserts "Lied 3". Removing the last row moves the selection to the new last row, 3.
    const TCase cases[] = {
        {0, "PM_PL_NachUnten", {"Lied 2", "Lied 1", "Lied 3"}, 1},
        {1, "PM_PL_NachUnten", {"Lied 2", "Lied 3", "Lied 1"}, 2},
        {2, "PM_PL_NachOben", {"Lied 2", "Lied 1", "Lied 3"}, 1},
        {1, "PM_PL_Kopieren", {"Lied 2", "Lied 1", "Lied 3"}, 1},
        {0, "PM_PL_Einfuegen", {"Lied 1", "Lied 2", "Lied 1", "Lied 3"}, 0},
        {0, "PM_PL_Einfuegen", {"Lied 1", "Lied 1", "Lied 2", "Lied 1", "Lied 3"}, 0}, // paste twice
        {4, "PM_PL_Ausschneiden", {"Lied 1", "Lied 1", "Lied 2", "Lied 1"}, 3},
        {1, "PM_PL_Einfuegen", {"Lied 1", "Lied 3", "Lied 1", "Lied 2", "Lied 1"}, 1},
        {4, "PM_PL_Entfernen", {"Lied 1", "Lied 3", "Lied 1", "Lied 2"}, 3},
        {0, "PM_PL_Entfernen", {"Lied 3", "Lied 1", "Lied 2"}, 0},
    };
    for (const TCase& c : cases) {
        Select(c.Select);
        ASSERT_TRUE(Trigger(c.Item)) << c.Item << " at " << c.Select;
        EXPECT_EQ(Titles(), c.Titles) << c.Item << " at " << c.Select;
        EXPECT_EQ(Selected(), c.Selected) << c.Item << " at " << c.Select;
        EXPECT_EQ(Window->CB_Playlist->Count(), Playlist().Count()) << c.Item;
    }
    // The ends: the first entry cannot go up, the last not down.
    Select(0);
    // After the loop the list has three entries, so row 0 is first and row 2 is last.
    EXPECT_FALSE(Trigger("PM_PL_NachOben"));
    Select(2);
    EXPECT_FALSE(Trigger("PM_PL_NachUnten"));
}

TEST_F(PlaylistEdit, LibraryCopyPastesIntoThePlaylist)
{
    FillLibrary();
    Window->CB_MedienBib->SetSelectedIndex(0);
    const QString libraryTitle = Core->MedienBib().AudioListe(0)->Titel();
    ASSERT_TRUE(Trigger("PM_MB_Kopieren"));
    Select(2);
    // A paste at row 2 inserts the library record there, pushing "Lied 3" down.
    ASSERT_TRUE(Trigger("PM_PL_Einfuegen"));
    ASSERT_EQ(Playlist().Count(), 4);
    EXPECT_EQ(Playlist().Playlist(2)->Titel(), libraryTitle);
}

TEST_F(PlaylistEdit, RemovingThePlayingEntryPlaysTheNextTitle)
{
    Select(0);
    ASSERT_TRUE(Trigger("MM_S_PlayPause"));
    ASSERT_EQ(Playlist().Status(), playlist::plsPlay);
    // Removing the entry that is playing starts the next title: the playing index stays 0, the
    // player holds Files[1], and the title label shows it.
    ASSERT_TRUE(Trigger("PM_PL_Entfernen"));
    EXPECT_EQ(Titles(), (QStringList{"Lied 2", "Lied 3"}));
    EXPECT_EQ(Playlist().Status(), playlist::plsPlay);
    EXPECT_EQ(Playlist().PlayingIndex1(), 0);
    EXPECT_EQ(Playlist().Player()->MainFilename(), Files[1].toStdString());
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(Window->Lbl_Titel->text().contains(QStringLiteral("Lied 2")))
        << Window->Lbl_Titel->text().toStdString();
}

TEST_F(PlaylistEdit, CleanUpRemovesVanishedFilesAndRepairSaysWhenCurrent)
{
    ASSERT_TRUE(QFile::remove(Files[1]));
    // The question comes first, then the count of entries removed: only the deleted Files[1] is
    // removed.
    ASSERT_TRUE(Trigger("MM_PL_Aufraeumen"));
    EXPECT_EQ(Messages,
              (QStringList{"Sollen alle nicht vorhandenen Audiodateien aus der Playlist entfernt werden?",
                           "Entfernte Audiodateien: 1"}));
    EXPECT_EQ(Titles(), (QStringList{"Lied 1", "Lied 3"}));
    EXPECT_EQ(Window->CB_Playlist->Count(), 2);

    Messages.clear();
    ASSERT_TRUE(Trigger("MM_PL_Aufraeumen"));
    // value(1) is the second message, or an empty string if there is none.
    EXPECT_EQ(Messages.value(1), QStringLiteral("Alle Audiodateien aus der Playlist sind vorhanden!"));

    // Repair needs a library.
    EXPECT_FALSE(Trigger("MM_PL_Aktualisieren"));
    // After the library is filled, the repair command is on. All entries match the library, so it
    // reports the playlist as up to date.
    FillLibrary();
    Messages.clear();
    ASSERT_TRUE(Trigger("MM_PL_Aktualisieren"));
    EXPECT_EQ(Messages, (QStringList{"Soll die aktuelle Playlist mit der Mediathek aktualisiert werden?",
                                     "Die Playlist ist bereits aktuell!"}));
}

TEST_F(PlaylistEdit, TagDialogCorrectsPlaylistAndLibrary)
{
    FillLibrary();
    // Stands in for running the tag dialog. It edits a field and returns true, which counts as OK.
    Edit().ExecMetaDlg = [](app::TMetaDlg& dlg) {
        dlg.Le1Artist->setText(QStringLiteral("Aaron"));
        return true;
    };
    Select(2);
    ASSERT_TRUE(Trigger("PM_PL_Eigenschaften"));
    EXPECT_EQ(Playlist().Playlist(2)->Artist(), QStringLiteral("Aaron"));
    EXPECT_EQ(Selected(), 2);
    // The edit made from the playlist also reaches the library record of the same file.
    const library::TAudioFile* known = Core->MedienBib().GetAudioFileWithFilename(Files[2]);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->Artist(), QStringLiteral("Aaron"));

    // From the library; the playlist follows once the message arrives.
    Edit().ExecMetaDlg = [](app::TMetaDlg& dlg) {
        dlg.Le2Titel->setText(QStringLiteral("Neuer Titel"));
        return true;
    };
    const int row = Window->CB_MedienBib->SelectedIndex();
    ASSERT_GE(row, 0);
    const QString pfad = Core->MedienBib().AudioListe(row)->Pfad();
    ASSERT_TRUE(Trigger("PM_MB_Eigenschaften"));
    EXPECT_EQ(Core->MedienBib().GetAudioFileWithFilename(pfad)->Titel(), QStringLiteral("Neuer Titel"));
    // Files are in playlist order, because the playlist is unchanged since SetUp, so the index of
    // the path is the playlist row.
    const int plRow = int(Files.indexOf(pfad));
    // The playlist takes over the library's change only later, so the check polls.
    ASSERT_TRUE(
        WaitUntil([&] { return Playlist().Playlist(plRow)->Titel() == QStringLiteral("Neuer Titel"); }));

    // A job started while the dialog was open: a warning, nothing changes.
    Edit().ExecMetaDlg = [this](app::TMetaDlg& dlg) {
        dlg.Le2Titel->setText(QStringLiteral("Verworfen"));
        // Marks an update job as running while the dialog is open, which makes the command warn
        // and drop the edit.
        Core->MedienBib().SetUpdateStatus(1);
        return true;
    };
    Messages.clear();
    ASSERT_TRUE(Trigger("PM_MB_Eigenschaften"));
    // Set back to 0 so the job flag does not block the later steps or the teardown.
    Core->MedienBib().SetUpdateStatus(0);
    EXPECT_EQ(Messages, QStringList{"Computer wird gerade durchsucht!"});
    EXPECT_EQ(Core->MedienBib().GetAudioFileWithFilename(pfad)->Titel(), QStringLiteral("Neuer Titel"));
}

TEST_F(PlaylistEdit, PlaylistMessagesAreAnsweredAndSynchronise)
{
    FillLibrary();
    library::TMedienBib& bib = Core->MedienBib();
    // The library's record changes behind the playlist's back; the end of a merge brings it over.
    int i = -1;
    // i is passed as a variable and set to -1; the call changes the library record of Files[0]
    // only.
    ASSERT_TRUE(bib.ChangeEigenschaften(i, Files[0], "Neu", "Lied 1", "", "0"));
    // The signal is emitted directly, so the playlist is already updated when the next line checks
    // it.
    emit bib.MergeDone(true);
    EXPECT_EQ(Playlist().Playlist(0)->Artist(), QStringLiteral("Neu"));
}

TEST_F(PlaylistEdit, StationSubmenuSaysKeineWithoutWorkerAndInsertsAStation)
{
    QMenu* stations = Window->findChild<QMenu*>(QStringLiteral("PM_PL_Radiosender"));
    ASSERT_NE(stations, nullptr);
    // With no worker started, the submenu holds one disabled "(Keine)" item, and the submenu
    // itself is off.
    Edit().FillRadiosenderMenu();
    ASSERT_EQ(stations->actions().size(), 1);
    EXPECT_EQ(stations->actions()[0]->text(), QStringLiteral("(Keine)"));
    EXPECT_FALSE(stations->actions()[0]->isEnabled());
    EXPECT_FALSE(stations->menuAction()->isEnabled());

    QFile file(Folder.filePath(QStringLiteral("Radiosender.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file lists two stations, while the saved answer names only Rock & Pop, and the menu ends
    // up with only that one.
    file.write("Rock & Pop|https://rp.example/live\nUnbekannt|https://nowhere.example/\n");
    file.close();
    playlist::TRadioDirectoryOptions options;
    options.SavedAnswer = QByteArray(R"([{"name": "Rock & Pop", "url": "https://rp.example/live"}])");
    Core->StartRadiosender(options);
    Edit().FillRadiosenderMenu();
    ASSERT_EQ(stations->actions().size(), 1);
    // The "&" in the name is doubled in the menu text, so the menu shows it as a plain character.
    EXPECT_EQ(stations->actions()[0]->text(), QStringLiteral("Rock && Pop"));
    EXPECT_TRUE(stations->menuAction()->isEnabled());

    Select(1);
    // The station is inserted at the selected row 1 and becomes row 1, and focus moves to the
    // playlist.
    stations->actions()[0]->trigger();
    ASSERT_EQ(Playlist().Count(), 4);
    EXPECT_TRUE(Playlist().Playlist(1)->IsUrl());
    // Menus take "&" for an accelerator: the station's name goes without it.
    EXPECT_EQ(Playlist().Playlist(1)->UrlName(), QStringLiteral("Rock  Pop"));
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Window->CB_Playlist);
}

// Commands that change nothing the focused control reads say what they did: once, and nothing else.
TEST_F(PlaylistEdit, CommandsAreConfirmedOnce)
{
    FillLibrary();
    // Finds a library row by title, or returns -1. Library order need not match file order, so
    // rows are looked up by title.
    const auto libraryRow = [this](const QString& title) {
        for (int i = 0; i < Core->MedienBib().Count(); ++i)
            if (Core->MedienBib().AudioListe(i)->Titel() == title) return i;
        return -1;
    };
    const QString saved = Folder.filePath(QStringLiteral("Liste.m3u"));
    // Every save dialog returns the same path, so both save commands name "Liste.m3u".
    Window->Dialogs.SaveFile = [&](const QString&, const QString&, const QString&) { return saved; };
    const QString tree = Folder.filePath(QStringLiteral("Set"));
    ASSERT_TRUE(QDir().mkpath(tree));
    ASSERT_TRUE(QFile::copy(Files[0], tree + "/x.mp3"));
    Chosen = tree;
    // Builds a closure that triggers a menu item and checks that it was enabled.
    const auto trigger = [this](const char* name) { return [this, name] { EXPECT_TRUE(Trigger(name)); }; };
    const auto selectLibrary = [&](const char* title) {
        Window->CB_MedienBib->SetSelectedIndex(libraryRow(QString::fromLatin1(title)));
    };
    struct TCase
    {
        const char* What;
        std::function<void()> Before, Run;
        QString Said; // a text ending in "*" is a beginning
    };
    // The cases share state: Strg+H appends "Lied 2" for the later Strg+X, and Strg+U sets the
    // file name that F2 saves to. "Position 0:0*" is only a prefix, because the time heard after
    // seeking can vary.
    const TCase cases[] = {
        {"Strg+H", [&] { selectLibrary("Lied 2"); }, trigger("PM_MB_Anhaengen"),
         "Bach | Lied 2 an die Playlist angehängt"},
        {"Umschalt+H", [&] { selectLibrary("Lied 3"); }, trigger("PM_MB_HinterTitelEinfuegen"),
         "Albinoni | Lied 3 in die Playlist eingefügt"},
        {"Strg+C in der Mediathek", [&] { selectLibrary("Lied 1"); }, trigger("PM_MB_Kopieren"),
         "Czerny | Lied 1 kopiert"},
        {"Strg+C in der Playlist", [&] { Select(0); }, trigger("PM_PL_Kopieren"), "Czerny | Lied 1 kopiert"},
        {"Strg+U", {}, trigger("MM_PL_SpeichernUnter"), "Playlist gespeichert: Liste.m3u"},
        // The last entry is the one Ctrl+H appended.
        {"Strg+X", [&] { Select(Playlist().Count() - 1); }, trigger("PM_PL_Ausschneiden"),
         "Bach | Lied 2 ausgeschnitten"},
        {"F2", {}, trigger("MM_PL_Speichern"), "Playlist gespeichert: Liste.m3u"},
        {"Strg+O", {}, trigger("MM_PL_Ordner"), "1 Titel hinzugefügt"},
        {"Enter in der Playlist", [&] { Select(1); }, trigger("PM_PL_PlayHeadset"),
         "Headset: Albinoni | Lied 3"},
        {"Enter noch einmal", {}, trigger("PM_PL_PlayHeadset"), "Headset pausiert"},
        {"Umschalt+S", {}, trigger("PM_PL_StopHeadset"), "Headset gestoppt"},
        {"Umschalt+Rechts", trigger("MM_S_PlayPause"), trigger("MM_S_Vorspulen"), "Position 0:0*"},
        {"Gerät", {}, [&] { emit Window->DeviceChosen(1, 1); }, "Kopfhörer"},
        // The menu's name comes after its first item.
        {"Menüleiste", [&] { Window->Menus().MM_Playlist->popup(QPoint(0, 0)); },
         [&] { emit Window->Menus().MM_Playlist->aboutToShow(); }, "Playlist"},
        {"Schalter aus",
         {},
         [&] { emit Window->Menus().MM_Einstellungen->hovered(Window->Menus().MM_E_Zufall); },
         "nicht aktiviert"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Before) c.Before();
        // Waits before clearing Said, so that notices caused by Before are dropped and do not
        // count for Run.
        QTest::qWait(300); // the state notices of what came before
        Said.clear();
        c.Run();
        QTest::qWait(300);
        // Exactly one text must be spoken. On failure all of them are printed, joined by " / ".
        ASSERT_EQ(Said.size(), 1) << Said.join(QStringLiteral(" / ")).toStdString();
        // A trailing "*" marks a prefix: chopped(1) removes it before the startsWith check.
        if (c.Said.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(Said[0].startsWith(c.Said.chopped(1))) << Said[0].toStdString();
        else
            EXPECT_EQ(Said[0], c.Said);
    }
    // Closes the menu popped up by the "Menüleiste" case.
    Window->Menus().MM_Playlist->hide();
    // A ticked switch is read as such by the screen reader; the notices say nothing more.
    Window->Menus().MM_E_Zufall->setChecked(true);
    // Cleared right before the hover, so only what the hover itself says is checked.
    Said.clear();
    emit Window->Menus().MM_Einstellungen->hovered(Window->Menus().MM_E_Zufall);
    EXPECT_TRUE(Said.isEmpty());
    // "Ansagen" off: no confirmation at all.
    Core->Ansagen().SetEnabled(false);
    // A command that spoke before ("kopiert") now says nothing.
    Select(0);
    ASSERT_TRUE(Trigger("PM_PL_Kopieren"));
    EXPECT_TRUE(Said.isEmpty());
}
