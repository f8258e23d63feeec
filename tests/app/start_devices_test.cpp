// The start of the real window over a TProgramCore on the engine's offline backend: the remembered
// title and position on a chosen output, the microphone's mark after a switch-on, the microphone
// volume between the settings file and the player, and the headset output of a first start.
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"
#include "program_core.h"

#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "audio/player.h"
#include "audio/soundcards.h"
#include "make_audio.h"
#include "playlist/playlist.h"
#include "qt_wait.h"
#include "settings/settings_file.h"
#include "speech/srd_manager.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::WaitUntil;

namespace {

constexpr const char* kMic = "Offline-Aufnahme";

// A tagged MP3 of a sine tone.
bool MakeMp3(const QString& path, double seconds)
{
    return sonavo::test::MakeMp3(path, seconds, QStringLiteral("Interpret"), QStringLiteral("Lied"));
}

// Feeds the offline microphone like a sound card would, while it lives.
class TMicFeeder
{
public:
    TMicFeeder(audio::engine::OfflineBackend& backend, float value)
    {
        FThread = std::thread([this, &backend, value] {
            const std::vector<float> block(441 * 2, value);
            while (!FQuit.load()) {
                backend.feed(kMic, block.data(), 441);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~TMicFeeder()
    {
        FQuit.store(true);
        FThread.join();
    }

private:
    std::atomic<bool> FQuit{false};
    std::thread FThread;
};

void AltGr(QWidget* w, QEvent::Type type)
{
    QKeyEvent e(type, Qt::Key_AltGr, type == QEvent::KeyPress ? Qt::GroupSwitchModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class StartDevices : public ProgramWindowFixture
{
protected:
    // The program on `outputs` (the first is the system's standard device) and the offline microphone.
    void Open(std::vector<audio::engine::BackendDevice> outputs = {{"Hauptausgabe", true},
                                                                   {"Kopfhörer", false}})
    {
        Answer = QMessageBox::No;
        ProgramWindowFixture::Open(std::move(outputs), {{kMic, true}, {"Zweites Mikrofon", false}});
    }

    bool Checked(const char* name)
    {
        Window->ApplyMenuStates();
        return Window->Action(QString::fromLatin1(name))->isChecked();
    }

    playlist::TPlaylist& Playlist() { return Core->PlayList(); }
    audio::TPlayer& Player() { return *Playlist().Player(); }
};

TEST_F(StartDevices, RememberedPositionSurvivesTheStoredOutput)
{
    const QString song = Folder.filePath(QStringLiteral("Lied.mp3"));
    ASSERT_TRUE(MakeMp3(song, 10.0));
    QFile m3u(Folder.filePath(QStringLiteral("eins.m3u")));
    ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
    m3u.write("#EXTM3U\nLied.mp3\n");
    m3u.close();
    Open();
    // The playlist output is the second device, not the system's standard one.
    ASSERT_NO_FATAL_FAILURE(WriteIni(QStringLiteral("[Player]\nMainDevice=2\nHeadsetDevice=1\n"
                                                    "[Playlist]\nSavePlayingTime=1\nPlaylistFilename=%1\n"
                                                    "PlayingIndex1=0\nPlayingIndex2=-1\nPlayingTime=3\n")
                                         .arg(m3u.fileName())
                                         .toUtf8()));
    Window->LoadIni(Env);
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(Playlist().MainDevice(), 2u);
    EXPECT_NE(Playlist().Status(), playlist::plsStop);
    EXPECT_NEAR(Playlist().PlayingTime(), 3.0, 0.1);

    ASSERT_TRUE(Trigger("MM_S_PlayPause"));
    EXPECT_EQ(Playlist().Status(), playlist::plsPlay);
    EXPECT_TRUE(Window->Lbl_Titel->text().contains(QStringLiteral("(0:03m/0:10m")))
        << Window->Lbl_Titel->text().toStdString();
    Render(0.5, 2);
    EXPECT_GE(Playlist().PlayingTime(), 3.0);
    EXPECT_LT(Playlist().PlayingTime(), 5.0);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(StartDevices, FailedSwitchOnLeavesTheMicrophoneUnmarked)
{
    Open();
    Window->LoadIni(Env);
    ASSERT_NO_FATAL_FAILURE(Show());
    // Nobody feeds the offline recording: no sound within the wait, the microphone stays off.
    Said.clear();
    ASSERT_TRUE(Trigger("MM_Mik_Ein"));
    EXPECT_FALSE(Player().IsMicrophoneOn());
    EXPECT_FALSE(Window->CBox_Mikrofon->isChecked());
    EXPECT_FALSE(Checked("MM_Mik_Ein"));
    EXPECT_TRUE(Checked("MM_Mik_Aus"));
    Window->StatusBarAktualisieren();
    EXPECT_EQ(Window->StatusPanel[2]->text(), QStringLiteral("Mikro: Aus"));
    ASSERT_FALSE(Said.isEmpty());
    EXPECT_EQ(Said.last(), QStringLiteral("Mikro aus"));
    EXPECT_FALSE(Said.contains(QStringLiteral("Mikro an")));

    // AltGr held on a failing microphone: one try while held, nothing left over after the release.
    Window->CB_Playlist->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), Window->CB_Playlist);
    AltGr(Window->CB_Playlist, QEvent::KeyPress);
    EXPECT_FALSE(Window->CBox_Mikrofon->isChecked());
    AltGr(Window->CB_Playlist, QEvent::KeyRelease);
    EXPECT_FALSE(Window->AltCtrlMikrofon());

    // A microphone that delivers sound is on and marked; a later release of AltGr leaves it on.
    {
        TMicFeeder feeder(*Backend, 0.1f);
        ASSERT_TRUE(Trigger("MM_Mik_Ein"));
        EXPECT_TRUE(Player().IsMicrophoneOn());
        EXPECT_TRUE(Window->CBox_Mikrofon->isChecked());
        EXPECT_TRUE(Checked("MM_Mik_Ein"));
        Window->StatusBarAktualisieren();
        EXPECT_EQ(Window->StatusPanel[2]->text(), QStringLiteral("Mikro: An"));
        EXPECT_EQ(Said.last(), QStringLiteral("Mikro an"));
        AltGr(Window->CB_Playlist, QEvent::KeyPress);
        AltGr(Window->CB_Playlist, QEvent::KeyRelease);
        EXPECT_TRUE(Player().IsMicrophoneOn());
        ASSERT_TRUE(Trigger("MM_Mik_Aus"));
    }
    EXPECT_FALSE(Player().IsMicrophoneOn());
    EXPECT_FALSE(Checked("MM_Mik_Ein"));
}

TEST_F(StartDevices, MicrophoneVolumeGoesToThePlayerAndBack)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(WriteIni("[Player]\nMicrophoneVolume=40\n"));
    Window->LoadIni(Env);
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_NEAR(Player().MicrophoneVolume(), 40.0, 0.01);
    {
        // Switching on keeps the volume; another recording device takes it along.
        TMicFeeder feeder(*Backend, 0.1f);
        ASSERT_TRUE(Trigger("MM_Mik_Ein"));
        ASSERT_TRUE(Player().IsMicrophoneOn());
        EXPECT_NEAR(Player().MicrophoneVolume(), 40.0, 0.01);
        ASSERT_TRUE(Trigger("MM_Mik_Aus"));
    }
    emit Window->DeviceChosen(3, 1);
    ASSERT_EQ(Playlist().MicrophoneDevice(), uint32_t(Core->SoundcardsR().GetDevice(1).Device));
    EXPECT_NEAR(Player().MicrophoneVolume(), 40.0, 0.01);

    Player().SetMicrophoneVolume(55);
    Window->close();
    settings::TSettingsFile stored(Env);
    stored.LoadIni(false);
    EXPECT_EQ(stored.Values.MicrophoneVolume, 55);
}

TEST_F(StartDevices, FirstStartPutsTheHeadsetOnAnotherDevice)
{
    struct TCase
    {
        std::vector<audio::engine::BackendDevice> Outputs;
        uint32_t Main, Headset;
    };
    const TCase cases[] = {
        {{{"Hauptausgabe", true}, {"Kopfhörer", false}}, 1, 2},
        // The standard device is not the first: the headset takes the first other one.
        {{{"Kopfhörer", false}, {"Hauptausgabe", true}, {"HDMI", false}}, 2, 1},
        {{{"Einzige", true}}, 1, 1},
    };
    for (const TCase& c : cases) {
        TearDown();
        QDir(Env.SettingsFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Env.SettingsFolder));
        Open(c.Outputs);
        Window->LoadIni(Env);
        EXPECT_EQ(Playlist().MainDevice(), c.Main) << c.Outputs.size();
        EXPECT_EQ(Playlist().HeadsetDevice(), c.Headset) << c.Outputs.size();
    }
}

// A folder dialog with no folder known yet, or a known one that is gone, opens in the music folder,
// else in the home folder; never in the folder the program was started from.
TEST_F(StartDevices, FolderDialogsStartInMusicOrHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString h = home.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("Startordner")));
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + QStringLiteral(".config")).toUtf8());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(h + QStringLiteral("Startordner")));

    Open();
    // The remembered playlist lay in a folder that is gone.
    ASSERT_NO_FATAL_FAILURE(WriteIni(
        QStringLiteral("[Playlist]\nPlaylistFilename=%1\n").arg(h + QStringLiteral("Weg/alt.m3u")).toUtf8()));
    Window->LoadIni(Env);
    QStringList starts;
    Window->Dialogs.ChooseFolder = [&](const QString&, const QString& start) {
        starts << start;
        return QString();
    };
    Window->Dialogs.OpenFile = [&](const QString&, const QString&, const QString& start) {
        starts << start;
        return QString();
    };
    Window->Dialogs.SaveFile = Window->Dialogs.OpenFile;
    for (const char* item : {"MM_MB_Computer", "MM_PL_Ordner", "MM_PL_Laden", "MM_PL_SpeichernUnter"})
        EXPECT_TRUE(Trigger(item)) << item;
    EXPECT_EQ(starts, QStringList({h, h, h, h}));

    // Once there is a music folder, that is where they start (the library search remembered home).
    ASSERT_TRUE(QDir().mkpath(h + QStringLiteral("Music")));
    starts.clear();
    EXPECT_TRUE(Trigger("MM_PL_Laden"));
    EXPECT_EQ(starts, QStringList({h + QStringLiteral("Music/")}));

    Window.reset();
    ASSERT_TRUE(QDir::setCurrent(before));
    qputenv("HOME", oldHome);
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}
