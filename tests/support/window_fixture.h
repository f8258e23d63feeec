#pragma once
// A main window over a filled state: five playlist entries, five library entries, everything playing,
// so every command is enabled unless a test says otherwise.
#include "keyboard_model.h"
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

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
