// The start of the real program core and window on the real engine, inside the private PulseAudio
// server of tests/fixtures/with-pulse: the remembered title goes on where it stood, on the stored
// output device.
#include "main_window.h"
#include "program_core.h"

#include "audio/engine/engine.h"
#include "audio/soundcards.h"
#include "make_audio.h"
#include "playlist/playlist.h"
#include "qt_wait.h"
#include "settings/settings_file.h"
#include "test_audio.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace sonavo;
namespace ta = sonavo::testaudio;
using sonavo::test::WaitUntil;

namespace {

// 440 Hz for the first three seconds, 880 Hz after: what sounds tells where playback started.
bool MakeChangingTone(const QString& path)
{
    return sonavo::test::MakeAudioFile(
        path, QStringLiteral("aevalsrc=0.5*sin(2*PI*if(lt(t\\,3)\\,440\\,880)*t):s=44100:c=stereo:d=10"),
        {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")},
        {QStringLiteral("artist=Interpret"), QStringLiteral("title=Wechsel")});
}

int DeviceNamed(const audio::TSoundcards& cards, const std::string& name)
{
    for (int i = 0; i < cards.Count(); ++i)
        if (cards.GetDevice(i).DeviceInfo.name == name) return cards.GetDevice(i).Device;
    return -1;
}

} // namespace

TEST(StartRestorePulse, RememberedPositionPlaysOnTheStoredOutput)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(MakeChangingTone(folder.filePath(QStringLiteral("Wechsel.mp3"))));
    QFile m3u(folder.filePath(QStringLiteral("eins.m3u")));
    ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
    m3u.write("#EXTM3U\nWechsel.mp3\n");
    m3u.close();

    app::TProgramCore core(folder.path(), audio::engine::Engine::global());
    const int headphones = DeviceNamed(core.SoundcardsP(), "Kopfhörer");
    const int main = DeviceNamed(core.SoundcardsP(), "Hauptausgabe");
    ASSERT_GT(headphones, 0);
    ASSERT_GT(main, 0);
    ASSERT_EQ(core.SoundcardsP().GetStandardDevice(), main);

    settings::TSettingsEnvironment env;
    env.SettingsFolder = folder.filePath(QStringLiteral("cfg/"));
    ASSERT_TRUE(QDir().mkpath(env.SettingsFolder));
    QFile ini(env.SettingsFolder + QStringLiteral("Sonavo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The DJ's set-up: the playlist on the headphones sink, pre-listening on the standard one.
    ini.write(QStringLiteral("[Player]\nMainDevice=%1\nHeadsetDevice=%2\nMainVolume=100\nSlidemodus=0\n"
                             "[Playlist]\nSavePlayingTime=1\nPlaylistFilename=%3\nPlayingIndex1=0\n"
                             "PlayingIndex2=-1\nPlayingTime=3\n"
                             "[MedienBib]\nAutoLoadMedienBib=0\n")
                  .arg(headphones)
                  .arg(main)
                  .arg(m3u.fileName())
                  .toUtf8());
    ini.close();

    app::TForm1_SNV window(folder.path(), &core);
    QStringList messages;
    window.Dialogs.Message = [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
        messages << text;
        return QMessageBox::No;
    };
    window.LoadIni(env);
    window.show();
    ASSERT_EQ(core.PlayList().MainDevice(), uint32_t(headphones));

    ta::SourceRecorder onHeadphones(ta::monitorOf(ta::kHeadsetSink));
    ta::SourceRecorder onMain(ta::monitorOf(ta::kMainSink));
    onHeadphones.start();
    onMain.start();
    // Space on the title line: play/pause.
    window.Lbl_Titel->setFocus(Qt::OtherFocusReason);
    window.Action(QStringLiteral("MM_S_PlayPause"))->trigger();
    EXPECT_EQ(core.PlayList().Status(), playlist::plsPlay);
    EXPECT_TRUE(window.Lbl_Titel->text().contains(QStringLiteral("(0:03m/0:10m")))
        << window.Lbl_Titel->text().toStdString();
    // Played for about a second, within the part after 0:03.
    ASSERT_TRUE(WaitUntil([&] { return core.PlayList().PlayingTime() >= 4.0; }));
    const ta::Capture head = onHeadphones.stop();
    const ta::Capture other = onMain.stop();
    core.PlayList().Stop();

    const auto h = head.mono();
    const auto run = ta::longestRun(h, ta::kServerRate);
    ASSERT_GT(run.size(), size_t(ta::kServerRate / 5)) << "no sound on the headphones sink";
    EXPECT_NEAR(ta::toneAmplitude(run, ta::kServerRate, 880), 0.5, 0.08);
    EXPECT_LT(ta::toneAmplitude(h, ta::kServerRate, 440), 0.02); // nothing from before 0:03
    EXPECT_LT(ta::peakLevel(other.mono()), 0.01);                // nothing on the standard sink
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
