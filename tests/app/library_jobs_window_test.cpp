// The library jobs and the library search through the main window over the real playlist and
// library on the engine's offline backend: refresh, clean-up, taking the playlist over, closing
// while a job runs, and searching with the dialog, F3 and Shift+F3.
#include "commands/search_commands.h"
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"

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
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::MakeMp3;
using sonavo::test::WaitUntil;

namespace {

// Moves the file's modification time away from what the library stored.
bool Touch(const QString& path, int seconds)
{
    // QFile::setFileTime needs an open file, so the file is opened for ReadWrite first. A path
    // that cannot be opened, such as a deleted file, yields false before any time is set.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    return f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime);
}

} // namespace

// Before each test, the fixture opens the program, shows the window and writes three one-second
// MP3 files to Folder, titled "Lied 1" to "Lied 3" by "Interpret 1" to "Interpret 3". The library
// stays empty until a test calls Library().
class LibraryJobsWindow : public ProgramWindowFixture
{
protected:
    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        Open({{"Hauptausgabe", true}});
        LoadIni("[MainForm]\nShowSplashScreen=0\n"); // no first start with its offer
        Show();
        // Files[i] holds "Lied i+1.mp3", so the tests can use Files[0] for Lied 1 and Files[2] for
        // Lied 3 directly.
        for (int i = 0; i < 3; ++i) {
            const QString name = Folder.filePath(QStringLiteral("Lied %1.mp3").arg(i + 1));
            ASSERT_TRUE(MakeMp3(name, 1, QStringLiteral("Interpret %1").arg(i + 1),
                                QStringLiteral("Lied %1").arg(i + 1)));
            Files << name;
        }
    }

    // MedienBib() is dereferenced without a check, so this is only usable while Window exists,
    // which is not the case after Window.reset().
    library::TMedienBib& Bib() { return *Window->MedienBib(); }

    // The library holds exactly `files`, merged and shown.
    void Library(const QStringList& files)
    {
        // Clearing first drops entries left by an earlier loop case. The wait needs both an idle
        // library (UpdateStatus 0) and a list showing files.size() rows, because the list is
        // filled after the job itself. Resetting Changed and Messages afterwards lets each test
        // see only what its own job did.
        Bib().Clear();
        AddToLibrary(files);
        ASSERT_TRUE(WaitUntil(
            [&] { return Bib().UpdateStatus() == 0 && Window->CB_MedienBib->Count() == files.size(); }));
        Bib().SetChanged(false);
        Messages.clear();
    }

    // Runs the events until the job is over and its last box is shown.
    bool WaitForBoxes(qsizetype count)
    {
        // The count is a minimum, so further boxes still pass. Callers compare Messages exactly
        // afterwards, and where an extra box must be ruled out they pause and wait again.
        return WaitUntil([&] { return Bib().UpdateStatus() == 0 && qsizetype(Messages.size()) >= count; });
    }

    // Searches the library's own order, not the displayed list, and returns -1 when no entry has
    // that title; tests use -1 to prove an entry was removed.
    int RowOfTitle(const QString& title)
    {
        for (int i = 0; i < Bib().Count(); ++i)
            if (Bib().AudioListe(i)->Titel() == title) return i;
        return -1;
    }

    // Paths in creation order. Tests rewrite or delete these files in place, so loop cases
    // recreate them before each run.
    QStringList Files;
};

TEST_F(LibraryJobsWindow, RefreshReportsChangedAndMissingFilesAndCleansUpOnRequest)
{
    const QString ask = QStringLiteral("Soll die Mediathek aktualisiert werden?");
    const QString question = QStringLiteral(
        "Aktualisierte Audiodateien: 1\nNicht gefundene Audiodateien: 1\nSollen alle nicht gefundenen "
        "Audiodateien aus der Mediathek entfernt werden?");
    // Answers go to the boxes in the order they appear. Cases with an empty list expect every
    // question to be accepted, and "missing, cleaned" shows that the clean-up question is
    // included.
    struct TCase
    {
        const char* Name;
        bool Change; // "Lied 1" gets new tags and a new age
        bool Remove; // "Lied 3" is deleted
        std::vector<QMessageBox::StandardButton> Answers;
        // Every box text in the order shown, the questions included.
        QStringList Boxes;
        int Count; // entries afterwards
    };
    // Trace of "missing, kept": Yes to the refresh question, then No to the clean-up question, so
    // only ask and question appear and Lied 3 stays (3 entries). In "refused", No ends the job at
    // once, so Lied 1 keeps "Interpret 1".
    const TCase cases[] = {
        {"unchanged", false, false, {}, {ask, QStringLiteral("Die Mediathek ist bereits aktuell!")}, 3},
        {"changed", true, false, {}, {ask, QStringLiteral("Aktualisierte Audiodateien: 1")}, 3},
        {"missing, cleaned", true, true, {}, {ask, question, QStringLiteral("Entfernte Audiodateien: 1")}, 2},
        {"missing, kept", true, true, {QMessageBox::Yes, QMessageBox::No}, {ask, question}, 3},
        {"refused", true, false, {QMessageBox::No}, {ask}, 3},
    };
    const QString bibFile = Folder.filePath(QStringLiteral("bib.mbk"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Earlier cases rewrote Lied 1 and deleted Lied 3, so both are restored with their
        // original tags before the library is rebuilt.
        ASSERT_TRUE(MakeMp3(Files[0], 1, QStringLiteral("Interpret 1"), QStringLiteral("Lied 1")));
        ASSERT_TRUE(MakeMp3(Files[2], 1, QStringLiteral("Interpret 3"), QStringLiteral("Lied 3")));
        Library(Files);
        // Giving the library a file name makes the later check, that the job never writes it,
        // meaningful.
        Bib().BibFilename = bibFile;
        Window->CB_MedienBib->SetSelectedIndex(1);
        // The path is kept rather than the row, because the entry must still be found after a
        // refresh that may reorder or remove rows.
        const QString selected = Bib().AudioListe(1)->Pfad();
        if (c.Change) {
            ASSERT_TRUE(MakeMp3(Files[0], 1, QStringLiteral("Neuer Interpret"), QStringLiteral("Lied 1")));
            // Moving the modification time 120 seconds ahead makes the file's age differ from the
            // stored one, on top of the new artist tag.
            ASSERT_TRUE(Touch(Files[0], 120));
        }
        if (c.Remove) {
            ASSERT_TRUE(QFile::remove(Files[2]));
        }
        Answers = c.Answers;
        ASSERT_TRUE(Trigger("MM_MB_Aktualisieren"));
        ASSERT_TRUE(WaitForBoxes(c.Boxes.size())) << Messages.join(QLatin1Char('|')).toStdString();
        QTest::qWait(100); // a clean-up that should not come would show its box now
        // After the pause the boxes are counted again. A clean-up box that should not appear would
        // then make the exact comparison below fail.
        ASSERT_TRUE(WaitForBoxes(c.Boxes.size()));
        EXPECT_EQ(Messages, c.Boxes);
        EXPECT_EQ(Bib().Count(), c.Count);
        EXPECT_EQ(Window->CB_MedienBib->Count(), c.Count);
        // The selection status label is empty again once the job is over.
        EXPECT_EQ(Window->Lbl_AuswahlStatus->text(), QString());
        const int row = RowOfTitle(QStringLiteral("Lied 1"));
        ASSERT_GE(row, 0);
        // Only a refresh that runs rereads Lied 1. "missing, kept" answers Yes first, so it still
        // rereads; only the lone No of "refused" stops it.
        const bool reread = c.Change && c.Answers != std::vector{QMessageBox::No};
        EXPECT_EQ(Bib().AudioListe(row)->Artist(),
                  reread ? QStringLiteral("Neuer Interpret") : QStringLiteral("Interpret 1"));
        // The selection stays on its entry while that is still there.
        ASSERT_GE(Window->CB_MedienBib->SelectedIndex(), 0);
        EXPECT_EQ(Bib().AudioListe(Window->CB_MedienBib->SelectedIndex())->Pfad(), selected);
        // A job never writes the library file.
        EXPECT_FALSE(QFileInfo::exists(bibFile));
        // Menu states are recomputed explicitly, so the check sees the state after the job and not
        // a stale one from while it ran.
        Window->ApplyMenuStates();
        EXPECT_TRUE(Window->Action(QStringLiteral("MM_MB_Aktualisieren"))->isEnabled());
    }
}

TEST_F(LibraryJobsWindow, CleanUpRemovesOnlyMissingEntries)
{
    const QString ask =
        QStringLiteral("Sollen alle nicht vorhandenen Audiodateien aus der Mediathek entfernt werden?");
    Library(Files);
    // With every file present, the job shows only the question and the "all present" box, and the
    // count stays 3.
    ASSERT_TRUE(Trigger("MM_MB_Aufraeumen"));
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(Messages,
              (QStringList{ask, QStringLiteral("Alle Audiodateien aus der Mediathek sind vorhanden!")}));
    EXPECT_EQ(Bib().Count(), 3);

    ASSERT_TRUE(QFile::remove(Files[1]));
    Messages.clear();
    // Refusing leaves no second box to wait for, hence the fixed pause before checking that the
    // library kept Lied 2.
    Answers = {QMessageBox::No};
    ASSERT_TRUE(Trigger("MM_MB_Aufraeumen"));
    QTest::qWait(100);
    EXPECT_EQ(Messages, QStringList{ask});
    EXPECT_EQ(Bib().Count(), 3);

    Messages.clear();
    // From the keyboard, as the user gives it.
    Window->CB_MedienBib->setFocus();
    // Ctrl+Shift+Delete on the library list runs the same clean-up. The accepted question removes
    // the single missing entry and marks the library as changed.
    QTest::keyClick(Window->CB_MedienBib, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(Messages, (QStringList{ask, QStringLiteral("Entfernte Audiodateien: 1")}));
    EXPECT_EQ(Bib().Count(), 2);
    EXPECT_EQ(Window->CB_MedienBib->Count(), 2);
    EXPECT_EQ(RowOfTitle(QStringLiteral("Lied 2")), -1);
    EXPECT_TRUE(Bib().Changed());
}

TEST_F(LibraryJobsWindow, TakingThePlaylistOverAddsOnlyNewFiles)
{
    const QString ask = QStringLiteral("Soll die aktuelle Playlist in die Mediathek aufgenommen werden?");
    QFile m3u(Folder.filePath(QStringLiteral("drei.m3u")));
    ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
    // The playlist lists bare file names, which resolve against the playlist's folder, where the
    // three MP3 files are.
    m3u.write("#EXTM3U\nLied 1.mp3\nLied 2.mp3\nLied 3.mp3\n");
    m3u.close();
    // The open-file dialog is replaced, so MM_PL_Laden loads this playlist without user input.
    Window->Dialogs.OpenFile = [&](const QString&, const QString&, const QString&) { return m3u.fileName(); };
    ASSERT_TRUE(Trigger("MM_PL_Laden"));
    ASSERT_EQ(Window->PlayList()->Count(), 3);
    // The library gets only Lied 1 and Lied 3, leaving Lied 2 as the one file the take-over can
    // add.
    Library({Files[0], Files[2]});

    Answers = {QMessageBox::No};
    ASSERT_TRUE(Trigger("MM_MB_AddPlaylist2MedienBib"));
    QTest::qWait(100);
    EXPECT_EQ(Messages, QStringList{ask});
    EXPECT_EQ(Bib().Count(), 2);

    Messages.clear();
    Window->CB_Playlist->setFocus();
    // Ctrl+Shift+H on the playlist list triggers the same take-over as the menu item.
    QTest::keyClick(Window->CB_Playlist, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(Messages, (QStringList{ask, QStringLiteral("Hinzugefügte Audiodateien: 1")}));
    // The result box can come before the list is refilled, so the list count is waited for
    // separately.
    ASSERT_TRUE(WaitUntil([&] { return Window->CB_MedienBib->Count() == 3; }));
    EXPECT_EQ(Bib().Count(), 3);
    EXPECT_GE(RowOfTitle(QStringLiteral("Lied 2")), 0);
    EXPECT_EQ(Window->Lbl_AuswahlStatus->text(), QString());

    Messages.clear();
    // A second take-over finds all three files already there and adds nothing.
    ASSERT_TRUE(Trigger("MM_MB_AddPlaylist2MedienBib"));
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(
        Messages,
        (QStringList{ask, QStringLiteral("Es sind schon alle Audiodateien in der Mediathek vorhanden!")}));
    EXPECT_EQ(Bib().Count(), 3);
}

TEST_F(LibraryJobsWindow, ClosingDuringARefreshStopsItAndWritesNothingHalf)
{
    // Enough entries that the refresh is still running when the window closes.
    QStringList many;
    const QString sub = Folder.filePath(QStringLiteral("viele/"));
    ASSERT_TRUE(QDir().mkpath(sub));
    for (int i = 0; i < 1500; ++i) {
        // Names are zero-padded to four digits, e.g. i = 7 gives "Titel 0007.mp3", and the copies
        // cycle through the three source files by i % 3.
        const QString name = sub + QStringLiteral("Titel %1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(Files[i % 3], name));
        many << name;
    }
    Library(many);
    const QString bibFile = Folder.filePath(QStringLiteral("viele.mbk"));
    // The saved bytes are read back now, so that after the close the file can be compared byte for
    // byte.
    ASSERT_TRUE(Bib().SaveToFile(bibFile).Ok);
    Bib().BibFilename = bibFile;
    QFile saved(bibFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    // Every entry gets a new age, so the refresh has 1500 files to reread and is still busy when
    // close() is called.
    for (const QString& f : many)
        ASSERT_TRUE(Touch(f, 120));

    std::vector<app::TCloseBox> asked;
    // Each close box is recorded. Only LibraryBusy is answered Yes; any other box, such as a save
    // question, gets No.
    Window->SetAskFunction([&](app::TCloseBox box, const QString&) {
        asked.push_back(box);
        return box == app::TCloseBox::LibraryBusy ? QMessageBox::Yes : QMessageBox::No;
    });
    ASSERT_TRUE(Trigger("MM_MB_Aktualisieren"));
    // The job must still be running here, otherwise the close would not ask LibraryBusy and the
    // test would prove nothing.
    ASSERT_NE(Bib().UpdateStatus(), 0);
    EXPECT_TRUE(Window->close());
    EXPECT_NE(std::find(asked.begin(), asked.end(), app::TCloseBox::LibraryBusy), asked.end());
    Messages.clear();
    // Messages are cleared before a 200 ms pause, so any box a stopped job still shows would be
    // caught.
    QTest::qWait(200);
    Window.reset(); // waits for nothing the library does not own
    // Tearing down the program core as well must still leave the library file exactly as saved.
    Core.reset();
    // No box after closing, and the file is as it was.
    EXPECT_TRUE(Messages.empty());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

TEST_F(LibraryJobsWindow, JobsReportAgainAfterTheCloseWasCancelled)
{
    Library(Files);
    Bib().SetChanged(true); // the close asks to save the library, and "Abbrechen" keeps the window
    std::vector<app::TCloseBox> asked;
    Window->SetAskFunction([&](app::TCloseBox box, const QString&) {
        asked.push_back(box);
        // SaveLibrary is answered Cancel, which keeps the window open.
        return box == app::TCloseBox::LibraryBusy ? QMessageBox::Yes : QMessageBox::Cancel;
    });
    ASSERT_TRUE(Trigger("MM_MB_Aktualisieren"));
    ASSERT_NE(Bib().UpdateStatus(), 0);
    // The close is refused only after the busy question stopped the job, so the window stays
    // visible with an idle library.
    EXPECT_FALSE(Window->close());
    EXPECT_EQ(asked, (std::vector{app::TCloseBox::LibraryBusy, app::TCloseBox::SaveLibrary}));
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Bib().UpdateStatus(), 0);

    // A refresh answers with its box, and its changes reach the list.
    ASSERT_TRUE(MakeMp3(Files[0], 1, QStringLiteral("Neuer Interpret"), QStringLiteral("Lied 1")));
    ASSERT_TRUE(Touch(Files[0], 120));
    Messages.clear();
    // After the cancelled close, a new refresh must show its boxes again.
    ASSERT_TRUE(Trigger("MM_MB_Aktualisieren"));
    ASSERT_TRUE(WaitForBoxes(2)) << Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Messages, (QStringList{QStringLiteral("Soll die Mediathek aktualisiert werden?"),
                                     QStringLiteral("Aktualisierte Audiodateien: 1")}));
    const int row = RowOfTitle(QStringLiteral("Lied 1"));
    ASSERT_GE(row, 0);
    // The displayed line is read through the row model, to check that the visible text carries the
    // new artist and not just the library data.
    const QString line = Window->CB_MedienBib->RowModel()
                             ->data(Window->CB_MedienBib->RowModel()->index(row, 0), Qt::DisplayRole)
                             .toString();
    EXPECT_TRUE(line.contains(QStringLiteral("Neuer Interpret"))) << line.toStdString();

    // A file search ends, and leaves the library menu usable.
    const QString more = Folder.filePath(QStringLiteral("mehr/"));
    ASSERT_TRUE(QDir().mkpath(more));
    ASSERT_TRUE(QFile::copy(Files[1], more + QStringLiteral("Noch eins.mp3")));
    // The folder dialog is replaced to return "mehr/". Its one copied file raises the count from 3
    // to 4.
    Window->Dialogs.ChooseFolder = [&](const QString&, const QString&) { return more; };
    ASSERT_TRUE(Trigger("MM_MB_Computer"));
    ASSERT_TRUE(WaitUntil([&] { return Bib().UpdateStatus() == 0 && Bib().Count() == 4; }));
    ASSERT_TRUE(WaitUntil([&] { return Window->CB_MedienBib->Count() == 4; }));
    // After the search, the library menu items must be enabled again.
    Window->ApplyMenuStates();
    EXPECT_TRUE(Window->Action(QStringLiteral("MM_MB_Computer"))->isEnabled());
    EXPECT_TRUE(Window->Action(QStringLiteral("MM_MB_Laden"))->isEnabled());
}

// ---- the search ----

class LibrarySearchWindow : public LibraryJobsWindow
{
protected:
    // Each search test starts with the three files in the library. The dialog is replaced: it
    // records the settings it was opened with and returns the next entry of Entered, or nullopt
    // once Entered is empty, which stands for cancelling.
    void SetUp() override
    {
        LibraryJobsWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(Library(Files));
        Window->Search()->ShowSearchDialog = [this](const settings::TSearchSettings& shown) {
            Shown.push_back(shown);
            std::optional<settings::TSearchSettings> next;
            if (!Entered.empty()) {
                next = Entered.front();
                Entered.erase(Entered.begin());
            }
            return next;
        };
    }

    // Only the search terms are set; every other search setting keeps its default.
    static settings::TSearchSettings Terms(const QString& terms)
    {
        settings::TSearchSettings s;
        s.Begriffe = terms;
        return s;
    }

    int Selected() const { return Window->CB_MedienBib->SelectedIndex(); }

    std::vector<settings::TSearchSettings> Entered; // what the dialog gives, one per opening
    std::vector<settings::TSearchSettings> Shown;   // what it was opened with
};

TEST_F(LibrarySearchWindow, DialogSearchSelectsTheHitWrapsAndKeepsItsSettings)
{
    const int lied1 = RowOfTitle(QStringLiteral("Lied 1")), lied2 = RowOfTitle(QStringLiteral("Lied 2"));
    ASSERT_GE(lied1, 0);
    Window->ApplyMenuStates();
    // Searching forward is disabled until a search has set terms.
    EXPECT_FALSE(Window->Action(QStringLiteral("MM_MB_SucheVor"))->isEnabled());

    struct TCase
    {
        int From;
        QString Terms;
        int Hit;
    };
    // From row 0, "Lied 2" hits lied2. From lied2, "lied" hits the selected row itself, which also
    // shows that case does not matter. From row 2, "interpret 1" finds nothing below and wraps to
    // lied1.
    const TCase cases[] = {
        {0, QStringLiteral("Lied 2"), lied2},
        {lied2, QStringLiteral("lied"), lied2},    // the selection itself counts
        {2, QStringLiteral("interpret 1"), lied1}, // wraps to the top
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Terms.toStdString());
        Window->CB_MedienBib->SetSelectedIndex(c.From);
        Window->CB_MedienBib->setFocus();
        Entered = {Terms(c.Terms)};
        // Ctrl+F opens the replaced dialog, which returns at once, so the search has finished when
        // keyClick returns.
        QTest::keyClick(Window->CB_MedienBib, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(Selected(), c.Hit);
        EXPECT_EQ(QApplication::focusWidget(), Window->CB_MedienBib);
        // The status is 1-based: hit row 0 shows "1/3".
        EXPECT_EQ(Window->Lbl_MedienBibStatus->text(),
                  QStringLiteral("Mediathek-Eintrag: %1/3").arg(c.Hit + 1));
    }
    // The dialog opened with what was entered last, and the file holds it already.
    ASSERT_EQ(Shown.size(), 3u);
    // The third opening shows the second case's terms, because the dialog opens with what was
    // entered last.
    EXPECT_EQ(Shown[2].Begriffe, QStringLiteral("lied"));
    // A fresh settings file read from disk proves the last terms were written without closing the
    // window.
    settings::TSettingsFile stored(Env);
    stored.LoadIni(false);
    EXPECT_EQ(stored.Values.SearchSettings.Begriffe, QStringLiteral("interpret 1"));
    Window->ApplyMenuStates();
    EXPECT_TRUE(Window->Action(QStringLiteral("MM_MB_SucheVor"))->isEnabled());

    // Not found: the box, then the dialog again with the same settings until cancelled.
    Window->CB_MedienBib->SetSelectedIndex(1);
    Window->StatusBarAktualisieren(); // the buttons follow the library
    ASSERT_TRUE(Window->Btn_Suchen->isEnabled());
    Shown.clear();
    // Trace: the button opens the dialog, "nirgends" finds nothing and shows its box, and the
    // dialog reopens showing "nirgends". Then "auch nicht" does the same, and the third opening
    // gets nullopt and ends. That gives 3 openings, 2 boxes and an unchanged selection.
    Entered = {Terms(QStringLiteral("nirgends")), Terms(QStringLiteral("auch nicht"))};
    Window->Btn_Suchen->click();
    EXPECT_EQ(Messages,
              (QStringList{QStringLiteral("Keine geeignete Audiodatei in gesamter Mediathek gefunden!"),
                           QStringLiteral("Keine geeignete Audiodatei in gesamter Mediathek gefunden!")}));
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[1].Begriffe, QStringLiteral("nirgends"));
    EXPECT_EQ(Shown[2].Begriffe, QStringLiteral("auch nicht"));
    EXPECT_EQ(Selected(), 1);
}

TEST_F(LibrarySearchWindow, ForwardsAndBackwardsInOrderWithoutWrapping)
{
    const QString none = QStringLiteral("Keine geeignete Audiodatei in gesamter Mediathek gefunden!");
    const QString noMore = QStringLiteral("Keine Audiodatei mehr gefunden!");
    // "Lied" already matches row 0, so the dialog search keeps the selection at 0.
    Entered = {Terms(QStringLiteral("Lied"))};
    Window->CB_MedienBib->SetSelectedIndex(0);
    ASSERT_TRUE(Trigger("MM_MB_Suchen"));
    ASSERT_EQ(Selected(), 0);
    Window->StatusBarAktualisieren(); // the buttons follow the settings

    enum TWay
    {
        F3,
        ShiftF3,
        ButtonVor,
        ButtonRueck
    };
    struct TStep
    {
        TWay Way;
        int Selected; // afterwards
        QString Box;  // empty: none
    };
    // Trace: F3 goes from 0 to 1 and the forward button to 2. F3 on the last row finds nothing,
    // shows noMore and stays at 2. Backwards, Shift+F3 and the back button mirror this down to 0.
    // Unlike the dialog search, these never wrap.
    const TStep steps[] = {
        {F3, 1, {}},      {ButtonVor, 2, {}},   {F3, 2, noMore},
        {ShiftF3, 1, {}}, {ButtonRueck, 0, {}}, {ShiftF3, 0, noMore},
    };
    for (const TStep& s : steps) {
        Messages.clear();
        switch (s.Way) {
        case F3:
            QTest::keyClick(Window->CB_MedienBib, Qt::Key_F3);
            break;
        case ShiftF3:
            QTest::keyClick(Window->CB_MedienBib, Qt::Key_F3, Qt::ShiftModifier);
            break;
        case ButtonVor:
            Window->Btn_SucheVor->click();
            break;
        case ButtonRueck:
            Window->Btn_SucheRueck->click();
            break;
        }
        EXPECT_EQ(Selected(), s.Selected) << int(s.Way);
        EXPECT_EQ(Messages, s.Box.isEmpty() ? QStringList{} : QStringList{s.Box}) << int(s.Way);
        EXPECT_EQ(QApplication::focusWidget(), Window->CB_MedienBib);
    }

    // Settings that match nothing: from either end the whole library was searched.
    Core->Settings()->Values.SearchSettings = Terms(QStringLiteral("nirgends"));
    struct TEnd
    {
        int From;
        bool Back;
        QString Box;
    };
    // Forward from row 0 or back from row 2 covers the whole library, so the box is "none". From
    // the middle row 1 only part is searched, giving noMore. The selection never moves.
    const TEnd ends[] = {{0, false, none}, {2, true, none}, {1, false, noMore}, {1, true, noMore}};
    for (const TEnd& e : ends) {
        Messages.clear();
        Window->CB_MedienBib->SetSelectedIndex(e.From);
        ASSERT_TRUE(Trigger(e.Back ? "MM_MB_SucheRueck" : "MM_MB_SucheVor"));
        EXPECT_EQ(Messages, QStringList{e.Box}) << e.From << e.Back;
        EXPECT_EQ(Selected(), e.From);
    }
}
