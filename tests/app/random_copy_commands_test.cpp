// The random playlist and the playlist copy from the main window's menu, over the real playlist,
// library and settings file on the engine's offline backend.
#include "commands/random_copy_commands.h"
#include "dialogs/playlist_copy_dlg.h"
#include "dialogs/random_dlg.h"
#include "list_selector.h"
#include "main_window.h"

#include "library/audiofile.h"
#include "library/medienbib.h"
#include "make_audio.h"
#include "modal_dialog.h"
#include "playlist/playlist.h"
#include "playlist/playlist_copy.h"
#include "qt_wait.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::MakeMp3;
using sonavo::test::WaitUntil;

namespace {

template <typename T> void OnDialog(std::function<void(T&)> step)
{
    sonavo::test::OnModalDialog<T>(std::move(step));
}

} // namespace

class RandomCopyCommands : public ProgramWindowFixture
{
protected:
    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        Open({{"Hauptausgabe", true}});
        Env.DefaultDestinationDirectory = Folder.filePath(QStringLiteral("musik/"));
        // Not a first start (no search offered), nothing loaded on its own.
        LoadIni("[Playlist]\r\nAutoLoadPlaylist=0\r\n[MedienBib]\r\nAutoLoadMedienBib=0\r\n");
        Show();

        const QDir src(Folder.filePath(QStringLiteral("quelle")));
        ASSERT_TRUE(src.mkpath(QStringLiteral(".")));
        // Eight titles: copies of one file under their own names.
        const QString first = src.filePath(QStringLiteral("Lied 1.mp3"));
        ASSERT_TRUE(MakeMp3(first, 2.0, QStringLiteral("Interpret"), QStringLiteral("Lied")));
        Files << first;
        for (int i = 1; i < 8; ++i) {
            Files << src.filePath(QStringLiteral("Lied %1.mp3").arg(i + 1));
            ASSERT_TRUE(QFile::copy(first, Files.last()));
        }
        library::TMedienBib& bib = *Window->MedienBib();
        AddToLibrary(Files);
        ASSERT_TRUE(WaitUntil([&] { return bib.UpdateStatus() == 0 && Window->CB_MedienBib->Count() == 8; }));
        Messages.clear();
    }

    playlist::TPlaylist& Playlist() { return *Window->PlayList(); }

    // What the settings file holds now.
    settings::TSettingsValues Stored()
    {
        settings::TSettingsFile stored(Env);
        stored.LoadIni(false);
        return stored.Values;
    }

    // The playlist of the first `count` files, with the first one selected.
    void PlaylistOf(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto f = std::make_unique<library::TAudioFile>();
            f->GetAudioData(Files[i]);
            Playlist().Add(std::move(f));
        }
        Window->RefillPlaylist(count > 0 ? 0 : -1);
    }

    QStringList Files;
};

TEST_F(RandomCopyCommands, RandomPlaylistIsAppendedWithItsBoxAndSelection)
{
    struct TCase
    {
        const char* Name;
        int Before;       // playlist entries before, the first selected; 0: empty, nothing selected
        int Anzahl;       // asked for
        bool Dauer;       // duration limits on (1 to 4 minutes: none of the 2 s files fits)
        bool Accept;      // OK, else "Abbrechen"
        int Added;        // -1: the dialog was cancelled
        int Selected;     // the playlist row selected afterwards
        int PlayingIndex; // PlayingIndex1 afterwards
    };
    const TCase cases[] = {
        {"empty playlist: the first new title is selected and current", 0, 5, false, true, 5, 0, 0},
        {"fewer candidates than wanted: all of them", 1, 10, false, true, 8, 1, -1},
        {"no title within the limits: the selection stays", 2, 6, true, true, 0, 0, -1},
        {"cancelled: nothing happens", 2, 7, false, false, -1, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Playlist().Clear();
        Playlist().SetPlayingIndex1(-1);
        Window->RefillPlaylist(-1);
        PlaylistOf(c.Before);
        Messages.clear();
        const settings::TRandomSettings before = Core->Settings()->Values.RandomSettings;

        bool seen = false;
        OnDialog<app::TRandomDlg>([&](app::TRandomDlg& dlg) {
            seen = true;
            // The dialog shows what was stored.
            EXPECT_EQ(dlg.GetRandomSettings(), before);
            dlg.SeAnzahl->setValue(c.Anzahl);
            dlg.CBoxDauer->setChecked(c.Dauer);
            dlg.SeMinDauer->setValue(60);
            dlg.SeMaxDauer->setValue(240);
            (c.Accept ? dlg.BtnOK : dlg.BtnAbbrechen)->click();
        });
        ASSERT_TRUE(Trigger("MM_PL_ZufallsPlaylist"));
        ASSERT_TRUE(seen);

        if (c.Added < 0) {
            EXPECT_EQ(Playlist().Count(), c.Before);
            EXPECT_TRUE(Messages.isEmpty());
            EXPECT_EQ(Core->Settings()->Values.RandomSettings, before);
            continue;
        }
        EXPECT_EQ(Playlist().Count(), c.Before + c.Added);
        EXPECT_EQ(Window->CB_Playlist->Count(), c.Before + c.Added);
        EXPECT_EQ(Window->CB_Playlist->SelectedIndex(), c.Selected);
        EXPECT_EQ(Playlist().PlayingIndex1(), c.PlayingIndex);
        // The window's focus (offscreen, the window is not activated again after the dialog).
        EXPECT_EQ(Window->focusWidget(), Window->CB_Playlist);
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages[0], app::RandomAddedText(c.Added));
        // Drawn without repetition.
        QStringList paths;
        for (int i = c.Before; i < Playlist().Count(); ++i)
            paths << Playlist().Playlist(i)->Pfad();
        paths.removeDuplicates();
        EXPECT_EQ(paths.size(), c.Added);
        // Written to the settings file at once.
        const settings::TRandomSettings stored = Stored().RandomSettings;
        EXPECT_EQ(stored.Anzahl, c.Anzahl);
        EXPECT_EQ(stored.CBoxDauer, c.Dauer);
    }
}

TEST_F(RandomCopyCommands, RepairedYearsAreTheOnesDrawnFromAndAreSpoken)
{
    // One title per year; the stored range is 2010 to 2025.
    const int years[] = {2000, 2005, 2007, 2010, 2015, 2019, 2025, 2030};
    library::TMedienBib& bib = *Window->MedienBib();
    ASSERT_EQ(bib.Count(), 8);
    for (int i = 0; i < bib.Count(); ++i)
        bib.AudioListe(i)->SetYear(QString::number(years[i]));
    enum class TWay
    {
        Leave, // Tab out of the field, then OK
        Ok,    // OK pressed while the field has the focus
        Enter  // Enter in the field
    };
    struct TCase
    {
        const char* Name;
        bool Von; // typed into "Von Jahr", else "Bis Jahr"
        const char* Typed;
        TWay Way;
        int Von2, Bis2; // the range drawn from
        const char* Said;
    };
    const TCase cases[] = {
        {"first year above the last, field left", true, "2030", TWay::Leave, 2025, 2025,
         "Von Jahr auf 2025 gesetzt"},
        {"first year above the last, OK", true, "2030", TWay::Ok, 2025, 2025, "Von Jahr auf 2025 gesetzt"},
        {"first year above the last, Enter", true, "2030", TWay::Enter, 2025, 2025,
         "Von Jahr auf 2025 gesetzt"},
        {"last year below the first, field left", false, "2005", TWay::Leave, 2010, 2010,
         "Bis Jahr auf 2010 gesetzt"},
        {"last year below the first, OK", false, "2005", TWay::Ok, 2005, 2005, "Von Jahr auf 2005 gesetzt"},
        {"last year below the first, Enter", false, "2005", TWay::Enter, 2005, 2005,
         "Von Jahr auf 2005 gesetzt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Playlist().Clear();
        Window->RefillPlaylist(-1);
        settings::TRandomSettings stored;
        stored.Anzahl = 100;
        stored.CBoxJahr = true;
        stored.VonJahr = 2010;
        stored.BisJahr = 2025;
        Core->Settings()->Values.RandomSettings = stored;
        Said.clear();
        bool seen = false;
        OnDialog<app::TRandomDlg>([&](app::TRandomDlg& dlg) {
            seen = true;
            QApplication::setActiveWindow(&dlg); // offscreen, focus moves only in the active window
            app::TStepSpinBox* field = c.Von ? dlg.SeVonJahr : dlg.SeBisJahr;
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.Typed));
            switch (c.Way) {
            case TWay::Leave:
                QTest::keyClick(field, Qt::Key_Tab);
                dlg.BtnOK->click();
                break;
            case TWay::Ok:
                dlg.BtnOK->click();
                break;
            case TWay::Enter:
                QTest::keyClick(field, Qt::Key_Return);
                break;
            }
            if (dlg.isVisible()) dlg.reject(); // never left open
        });
        ASSERT_TRUE(Trigger("MM_PL_ZufallsPlaylist"));
        ASSERT_TRUE(seen);
        const settings::TRandomSettings used = Core->Settings()->Values.RandomSettings;
        EXPECT_EQ(used.VonJahr, c.Von2);
        EXPECT_EQ(used.BisJahr, c.Bis2);
        int within = 0;
        for (int y : years)
            within += y >= c.Von2 && y <= c.Bis2;
        EXPECT_EQ(Playlist().Count(), within);
        for (int i = 0; i < Playlist().Count(); ++i) {
            const int year = Playlist().Playlist(i)->Year().toInt();
            EXPECT_TRUE(year >= c.Von2 && year <= c.Bis2) << year;
        }
        EXPECT_TRUE(Said.contains(QString::fromUtf8(c.Said))) << Said.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(RandomCopyCommands, CopyDialogShowsTheStoredSettingsAndWritesThemBack)
{
    PlaylistOf(3);
    const QString target = Folder.filePath(QStringLiteral("stick"));
    settings::TCopyExSettings& s = Core->Settings()->Values.CopyExSettings;
    s = {Folder.filePath(QStringLiteral("alt")), settings::rp_Numbered, true, false, false};

    bool seen = false;
    OnDialog<app::TPlaylistCopyDlg>([&](app::TPlaylistCopyDlg& dlg) {
        seen = true;
        EXPECT_EQ(dlg.LeOrdner->text(), Folder.filePath(QStringLiteral("alt")));
        EXPECT_EQ(dlg.CBoxRename->currentIndex(), int(settings::rp_Numbered));
        EXPECT_TRUE(dlg.CbSpaceReplace->isChecked());
        EXPECT_FALSE(dlg.CbCreateM3u->isChecked());
        EXPECT_FALSE(dlg.CbCloseWindow->isChecked());
        dlg.LeOrdner->setText(target);
        dlg.CBoxRename->setCurrentIndex(int(settings::rp_NoRename));
        dlg.CbSpaceReplace->setChecked(false);
        dlg.CbCreateM3u->setChecked(true);
        dlg.CbCloseWindow->setChecked(true);
        // The missing target is made after the question (answered OK by the fixture: not "Ja").
        ASSERT_TRUE(QDir().mkpath(target));
        dlg.BtnStartStop->click();
    });
    ASSERT_TRUE(Trigger("MM_PL_PlaylistKopieren"));
    ASSERT_TRUE(seen);
    // "Fenster nach Kopieren schließen": the dialog closed itself at the end of the copy.
    EXPECT_FALSE(playlist::TCopyEx::Running());
    const QStringList copied = QDir(target).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(copied, (QStringList{QStringLiteral("0 - Playlist.m3u"), QStringLiteral("Lied 1.mp3"),
                                   QStringLiteral("Lied 2.mp3"), QStringLiteral("Lied 3.mp3")}));
    // The copies keep the source's modification time.
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/Lied 2.mp3")).lastModified(),
              QFileInfo(Files[1]).lastModified());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();

    const settings::TCopyExSettings expected{target, settings::rp_NoRename, false, true, true};
    EXPECT_EQ(s, expected);
    EXPECT_EQ(Stored().CopyExSettings, expected);
}

TEST_F(RandomCopyCommands, CopySettingsAreKeptWhenTheDialogIsClosed)
{
    PlaylistOf(1);
    Core->Settings()->Values.CopyExSettings = {};
    OnDialog<app::TPlaylistCopyDlg>([&](app::TPlaylistCopyDlg& dlg) {
        dlg.LeOrdner->setText(Folder.filePath(QStringLiteral("woanders")));
        dlg.CBoxRename->setCurrentIndex(int(settings::rp_Playlist));
        dlg.reject();
    });
    ASSERT_TRUE(Trigger("MM_PL_PlaylistKopieren"));
    const settings::TCopyExSettings stored = Stored().CopyExSettings;
    EXPECT_EQ(stored.Ordner, Folder.filePath(QStringLiteral("woanders")));
    EXPECT_EQ(stored.ReplacePattern, int(settings::rp_Playlist));
    EXPECT_FALSE(QFileInfo::exists(Folder.filePath(QStringLiteral("woanders"))));
}

TEST_F(RandomCopyCommands, BothCommandsNeedTheirLists)
{
    // An empty playlist has nothing to copy; an empty library nothing to draw from.
    EXPECT_FALSE(Trigger("MM_PL_PlaylistKopieren"));
    library::TMedienBib& bib = *Window->MedienBib();
    Window->ApplyMenuStates();
    EXPECT_TRUE(Window->Action(QStringLiteral("MM_PL_ZufallsPlaylist"))->isEnabled());
    bib.Clear();
    Window->FillMedienBibAnzeige(-1);
    EXPECT_FALSE(Trigger("MM_PL_ZufallsPlaylist"));
}

TEST_F(RandomCopyCommands, ClosingTheWindowCancelsARunningCopy)
{
    // A large title, so that the copy still runs when the window goes.
    const QString big = Folder.filePath(QStringLiteral("quelle/Groß.mp3"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    auto entry = std::make_unique<library::TAudioFile>();
    entry->GetAudioData(big);
    entry->SetPfad(big);
    Playlist().Add(std::move(entry));
    const QString target = Folder.filePath(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(target));
    playlist::TCopyEx& job = Window->RandomCopy()->CopyEx();
    job.SetJob(Playlist().GetPlaylistListe(), {target, settings::rp_NoRename, false, false, false});
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(WaitUntil([&] { return job.Current() >= 1; }));

    Window.reset(); // cancels and waits
    EXPECT_FALSE(playlist::TCopyEx::Running());
    // Either the whole copy or nothing under the final name, and no temporary file left.
    const QStringList left = QDir(target).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left) {
        EXPECT_EQ(name, QStringLiteral("Groß.mp3"));
        EXPECT_EQ(QFileInfo(target + u'/' + name).size(), QFileInfo(big).size());
    }
}
