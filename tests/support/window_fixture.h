#pragma once
// The main window for tests, in two ways: WindowFixture over a filled state without the program
// (five playlist entries, five library entries, everything playing, so every command is enabled
// unless a test says otherwise), ProgramWindowFixture over the program's real core.
#include "keyboard_model.h"
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"
#include "program_core.h"

#include "../speech/fake_platform.h"
#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "qt_print.h"
#include "settings/settings_file.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline sonavo::app::TCommandState FullState()
{
    sonavo::app::TCommandState s;
    s.PlaylistCount = 5;
    s.CurrentIndex = 2;
    s.PlaylistStatus = 1;
    s.PlaylistChanged = true;
    s.CurrentIsFile = true;
    s.SelectedPlaylistIsFile = true;
    s.StationListNotEmpty = s.ClipboardHasFiles = s.ClipboardHasRecord = true;
    s.LibraryCount = 5;
    s.SelectedLibraryIsFile = true;
    s.SearchSettings = true;
    s.HeadsetStatus = 1;
    s.HeadsetIsFile = true;
    s.EffectsPlaying = true;
    s.EffectCount = 3;
    s.LastEffectIndex = 0;
    s.RecordingDeviceExists = true;
    return s;
}

class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        for (const char* f : {"Sonavo-Hilfe.txt", "Kurztasten.txt", "History.txt"}) {
            QFile file(Folder.filePath(QString::fromLatin1(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        Window = std::make_unique<sonavo::app::TForm1_SNV>(Folder.path());
        State = FullState();
        sonavo::app::TWindowSources sources;
        sources.State = [this] { return State; };
        sources.PlaylistRow = [](int row) { return QStringLiteral("Titel %1").arg(row + 1); };
        sources.LibraryRow = [](int row) { return QStringLiteral("Eintrag %1").arg(row + 1); };
        // Every entry's folder is there; the count shows when the window asked the disk.
        sources.PlaylistFolderExists = sources.LibraryFolderExists = [this](int) {
            ++FolderLookups;
            return true;
        };
        Window->SetSources(sources);
        Window->show(); // the first show fills the playlist selector
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        EXPECT_EQ(Window->CB_Playlist->Count(), 5);
        Window->FillMedienBibAnzeige(0);
        Window->CB_Playlist->SetSelectedIndex(2);
        Window->CB_MedienBib->SetSelectedIndex(1);
    }

    void TearDown() override { Window.reset(); }

    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    QAction* Action(const char* name) { return Window->Action(QString::fromLatin1(name)); }

    QTemporaryDir Folder;
    std::unique_ptr<sonavo::app::TForm1_SNV> Window;
    sonavo::app::TCommandState State;
    int FolderLookups = 0;
};

// The program's window over its real core on the engine's offline backend, with the message boxes
// captured and what goes to the screen reader recorded. Open builds it; a settings file is written
// and loaded by LoadIni, the window shown by Show.
class ProgramWindowFixture : public ::testing::Test
{
protected:
    struct TBox
    {
        QMessageBox::Icon Icon;
        QString Text;
    };

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Env.SettingsFolder = Folder.filePath(QStringLiteral("cfg/"));
        ASSERT_TRUE(QDir().mkpath(Env.SettingsFolder));
    }

    void TearDown() override
    {
        Window.reset();
        Core.reset();
        Engine.reset();
    }

    // The program on `outputs` (the first is the system's standard device) and `inputs` (none: the
    // backend's own).
    void Open(std::vector<sonavo::audio::engine::BackendDevice> outputs = {{"Hauptausgabe", true},
                                                                           {"Kopfhörer", false}},
              std::vector<sonavo::audio::engine::BackendDevice> inputs = {})
    {
        auto backend = std::make_unique<sonavo::audio::engine::OfflineBackend>();
        backend->setOutputs(std::move(outputs));
        if (!inputs.empty()) backend->setInputs(std::move(inputs));
        Backend = backend.get();
        Engine = std::make_unique<sonavo::audio::engine::Engine>(std::move(backend));
        Core = std::make_unique<sonavo::app::TProgramCore>(
            Folder.path(), *Engine, nullptr, sonavo::speech::test::RecordingManager(Platform, Said));
        Window = std::make_unique<sonavo::app::TForm1_SNV>(Folder.path(), Core.get());
        // A question takes the next of Answers, then Answer; any other box is confirmed.
        Window->Dialogs.Message = [this](QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons) {
            Boxes.push_back({icon, text});
            Messages << text;
            if (icon != QMessageBox::Question) return QMessageBox::Ok;
            if (Answers.empty()) return Answer;
            const QMessageBox::StandardButton answer = Answers.front();
            Answers.erase(Answers.begin());
            return answer;
        };
    }

    void WriteIni(const QByteArray& ini)
    {
        QFile file(Env.SettingsFolder + QStringLiteral("Sonavo.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(ini), ini.size());
    }

    // Writes the settings file and loads it.
    void LoadIni(const QByteArray& ini)
    {
        ASSERT_NO_FATAL_FAILURE(WriteIni(ini));
        Window->LoadIni(Env);
    }

    void Show()
    {
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // As a menu does: the enabling rules first, then the item.
    bool Trigger(const char* name)
    {
        Window->ApplyMenuStates();
        QAction* a = Window->Action(QString::fromLatin1(name));
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    // Takes the files into the library as a search does; the merge goes on in the background.
    void AddToLibrary(const QStringList& files)
    {
        sonavo::library::TMedienBib& bib = Core->MedienBib();
        for (const QString& f : files) {
            auto* entry = new sonavo::library::TAudioFile;
            entry->GetAudioData(f);
            bib.AddToUpdateList(entry);
        }
        bib.NewFilesUpdate(false);
    }

    // Runs the engine's offline output `device` for `seconds`.
    void Render(double seconds, int device = 1)
    {
        std::vector<float> out(size_t(seconds * 44100) * 2);
        Engine->renderOffline(device, out.data(), int(seconds * 44100));
        Engine->waitForSyncs();
    }

    QTemporaryDir Folder;
    sonavo::settings::TSettingsEnvironment Env;
    sonavo::speech::test::TFakeState Platform;
    QStringList Said; // what the screen reader was given
    sonavo::audio::engine::OfflineBackend* Backend = nullptr;
    std::unique_ptr<sonavo::audio::engine::Engine> Engine;
    std::unique_ptr<sonavo::app::TProgramCore> Core;
    std::unique_ptr<sonavo::app::TForm1_SNV> Window;
    std::vector<TBox> Boxes;
    QStringList Messages; // the boxes' texts
    std::vector<QMessageBox::StandardButton> Answers;
    QMessageBox::StandardButton Answer = QMessageBox::Yes;
};
