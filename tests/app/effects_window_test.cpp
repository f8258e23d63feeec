// The "Effekte" menu and the spoken notices of the real window over a TProgramCore on the engine's
// offline backend; the screen reader is a recording driver behind the real manager.
#include "main_window.h"
#include "menus/main_menus.h"
#include "program_core.h"

#include "audio/effekte.h"
#include "audio/player.h"
#include "audio/soundcards.h"
#include "make_audio.h"
#include "playlist/playlist.h"
#include "qt_wait.h"
#include "settings/settings_file.h"
#include "speech/ansagen.h"
#include "speech/srd_manager.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace sonavo;
using app::TForm1_SNV;
using sonavo::test::WaitUntil;

namespace {

// A WAV as ffmpeg writes it (16-bit PCM).
bool MakeWav(const QString& path, const QString& source)
{
    // The extra ffmpeg options force 16-bit PCM samples; the result is whatever MakeAudioFile
    // reports.
    return sonavo::test::MakeAudioFile(path, source, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
}

// Writes `content` to `path` after creating its parent folders; true only when the file opened and
// every byte was written, so a short write counts as failure.
bool MakeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

// Window tests over a program folder built per test; Open fills the folder before the base fixture
// opens the window over it, so the effects model sees exactly the files listed.
class EffectsWindow : public ProgramWindowFixture
{
protected:
    // A program folder with `files` (paths under it; "*.wav" become real sound) and its window.
    void Open(const QStringList& files)
    {
        // Every sound file is the same 0.3 s tone; only the first is encoded with ffmpeg and the
        // others are copies of it, which keeps Open fast with many WAV files.
        const QString tone = QStringLiteral("sine=frequency=660:duration=0.3");
        for (const QString& f : files) {
            const QString path = Folder.filePath(f);
            if (f.endsWith(QStringLiteral(".wav"))) {
                if (Wav.isEmpty()) {
                    ASSERT_TRUE(MakeWav(path, tone));
                    Wav = path;
                } else {
                    // QFile::copy creates no folders, so the target's folder is made first.
                    QDir().mkpath(QFileInfo(path).path());
                    ASSERT_TRUE(QFile::copy(Wav, path));
                }
            } else {
                // Any other name gets a few bytes of text, so the file exists but is not sound.
                ASSERT_TRUE(MakeFile(path, "kein Klang"));
            }
        }
        // The files must exist before this call, since the effects model is read when the window
        // opens.
        ProgramWindowFixture::Open();
        Show();
    }

    bool Enabled(const char* name)
    {
        // Menu enabling is computed here, so every query first recomputes it from the current
        // model state.
        Window->ApplyMenuStates();
        return Window->Action(QString::fromLatin1(name))->isEnabled();
    }

    audio::TPlayer& Effects() { return Core->EffectsPlayer(); }

    // Path of the first WAV written by Open; empty until then, and the source of every later copy.
    QString Wav;
};

TEST_F(EffectsWindow, FolderTreeBecomesSubmenusBeforeTheMenusOwnItems)
{
    // This layout gives 4 effects: Jingles has Kurz and Lang (the .txt is dropped), Geräusche has
    // Gong and Tief has Unteröffnung. direkt.wav lies directly in Effekte and Leer holds only an
    // MP3, so neither adds anything.
    Open({"Effekte/Jingles/Kurz.wav", "Effekte/Jingles/Lang.wav", "Effekte/Jingles/liesmich.txt",
          "Effekte/Ger_aeusche/Gong.wav", "Effekte/Ger_aeusche/Tief/Unter_oeffnung.wav", "Effekte/direkt.wav",
          "Effekte/Leer/notiz.mp3"});
    QMenu* effekte = Window->Menus().MM_Effekte;
    QMap<QString, QStringList> shown; // submenu caption -> item captions
    QStringList order;
    // Stays -1 if the menu has no separator, which the ASSERT below then catches.
    int ownItems = -1;
    const QList<QAction*> actions = effekte->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        if (a->isSeparator()) {
            ownItems = i;
            break;
        }
        ASSERT_TRUE(a->menu()) << a->text().toStdString();
        order << a->text();
        for (QAction* item : a->menu()->actions()) {
            shown[a->text()] << item->text();
            // Each item's data is its index into the model, so the item must name the file GetItem
            // returns; file names spell umlauts as "_oe", so "Unteröffnung" maps back to
            // "Unter_oeffnung".
            const int tag = item->data().toInt();
            EXPECT_EQ(QFileInfo(QString::fromStdString(Core->Effekte().GetItem(tag))).completeBaseName(),
                      QString(item->text()).replace(QStringLiteral("ö"), QStringLiteral("_oe")));
        }
    }
    // Equal only when the separator follows the last submenu directly, so no own item is mixed in
    // among the folders.
    ASSERT_EQ(ownItems, order.size());
    EXPECT_EQ(actions.value(ownItems + 1), Window->Action(QStringLiteral("MM_Ef_Zufall")));
    EXPECT_EQ(actions.value(ownItems + 2), Window->Action(QStringLiteral("MM_Ef_Wiederholen")));
    // The model's order of folders; no folder without WAV files, no file directly in "Effekte".
    QStringList modelOrder;
    for (const audio::TEffektMenu& m : Core->Effekte().Menus())
        modelOrder << QString::fromStdString(m.Caption);
    EXPECT_EQ(order, modelOrder);
    // Only the set of items in a submenu is checked, not their order, hence the sort.
    for (QStringList& items : shown)
        items.sort();
    // "Tief" is a top-level key: a nested folder becomes its own submenu beside its parent, and
    // "Ger_aeusche" is shown as "Geräusche".
    const QMap<QString, QStringList> expected{{QStringLiteral("Jingles"), {"Kurz", "Lang"}},
                                              {QStringLiteral("Geräusche"), {"Gong"}},
                                              {QStringLiteral("Tief"), {"Unteröffnung"}}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Core->Effekte().Count(), 4);
}

TEST_F(EffectsWindow, RandomAndRepeatPlayOnTheMainDeviceAtThePlaylistVolume)
{
    Open({"Effekte/Jingles/Kurz.wav"});
    EXPECT_TRUE(Enabled("MM_Ef_Zufall"));
    EXPECT_FALSE(Enabled("MM_Ef_Wiederholen")); // nothing played yet
    // The playlist goes to the second output at 40: the effects player follows before anything plays.
    emit Window->DeviceChosen(1, 1);
    Window->SetVolume(app::TOutputPath::Playlist, 40);
    const uint32_t main = Core->PlayList().MainDevice();
    // The new device must differ from the first soundcard, otherwise following it would prove
    // nothing.
    ASSERT_NE(main, Core->SoundcardsP().GetDevice(0).Device);
    // The effects player takes over device and volume as soon as they change, with no play
    // command, and plays without sliding or delays.
    EXPECT_EQ(Effects().MainDevice(), main);
    EXPECT_NEAR(Effects().MainVolume(), 40.0, 1e-4);
    EXPECT_FALSE(Effects().Slidemodus());
    EXPECT_EQ(Effects().SlideDelay(), 0);
    EXPECT_EQ(Effects().NearDelay(), 0);

    Window->Action(QStringLiteral("MM_Ef_Zufall"))->trigger(); // one effect: always the first
    EXPECT_EQ(Core->Effekte().LastIndex(), 0);
    EXPECT_EQ(Effects().MainPlayerStatus(), audio::psPlay);
    EXPECT_EQ(Effects().MainFilename(), Core->Effekte().GetItem(0));
    EXPECT_EQ(Effects().MainDevice(), main);
    // Repeat becomes available once LastIndex points at a played effect.
    EXPECT_TRUE(Enabled("MM_Ef_Wiederholen"));

    // The stop commands stop the effect as well.
    Window->Action(QStringLiteral("MM_S_AllesStoppen"))->trigger();
    EXPECT_NE(Effects().MainPlayerStatus(), audio::psPlay);
    // The volume set while stopped must reach the repeated effect: it plays at 70, not at the 40
    // it first had.
    Window->SetVolume(app::TOutputPath::Playlist, 70);
    ASSERT_TRUE(Enabled("MM_Ef_Wiederholen"));
    Window->Action(QStringLiteral("MM_Ef_Wiederholen"))->trigger();
    EXPECT_EQ(Effects().MainPlayerStatus(), audio::psPlay);
    EXPECT_NEAR(Effects().MainVolume(), 70.0, 1e-4);
}

TEST_F(EffectsWindow, NoEffectsLeaveRandomAndRepeatDisabled)
{
    Open({"Effekte/direkt.wav", "Effekte/Jingles/liesmich.txt"});
    EXPECT_EQ(Core->Effekte().Count(), 0);
    EXPECT_FALSE(Enabled("MM_Ef_Zufall"));
    EXPECT_FALSE(Enabled("MM_Ef_Wiederholen"));
    EXPECT_TRUE(Window->Menus().MM_Effekte->actions().value(0)->isSeparator());
    // F8 finds its item disabled: the user hears why nothing plays.
    Said.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_EQ(Said, QStringList{QStringLiteral("Keine Effekte vorhanden")});
}

TEST_F(EffectsWindow, AnEffectThatCannotPlayIsSaid)
{
    Open({"Effekte/Jingles/Kaputt.wav"});
    // The file was a valid WAV when the window read the folder, so it counts as an effect;
    // overwriting it afterwards keeps the menu item but makes playback fail.
    QFile broken(Folder.filePath(QStringLiteral("Effekte/Jingles/Kaputt.wav")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("RIFF kein Klang");
    broken.close();
    // Clearing here keeps notices from opening the window out of the comparison.
    Said.clear();
    ASSERT_TRUE(Enabled("MM_Ef_Zufall"));
    Window->Action(QStringLiteral("MM_Ef_Zufall"))->trigger();
    EXPECT_EQ(Said, QStringList{QStringLiteral("Effekt konnte nicht abgespielt werden")});
}

TEST_F(EffectsWindow, ChangesAreSpokenOnceWhateverHasTheFocus)
{
    Open({});
    const QString song = Folder.filePath(QStringLiteral("Lied.wav"));
    ASSERT_TRUE(MakeWav(song, sonavo::test::SineTone(5)));
    // The song is written after the window opened and handed to the playlist directly;
    // NotifyChanged makes the window take it up.
    Core->PlayList().Add(song);
    Core->NotifyChanged();
    Window->Action(QStringLiteral("MM_F_Playlist"))->trigger(); // the focus leaves the title line
    // The pause lets notices caused by the focus move be spoken before the list is cleared, so
    // only the play command's text is counted.
    QTest::qWait(300);
    Said.clear();

    Window->Action(QStringLiteral("MM_S_PlayPause"))->trigger();
    ASSERT_TRUE(WaitUntil([this] { return !Said.isEmpty(); }, 3000));
    ASSERT_EQ(Said.size(), 1);
    EXPECT_TRUE(Said[0].endsWith(QStringLiteral(" - Spielt ab)"))) << Said[0].toStdString();
    EXPECT_FALSE(Said[0].startsWith(u'!')); // never interrupting
    // Refreshes of the same state say nothing.
    Core->NotifyChanged();
    QTest::qWait(300);
    EXPECT_EQ(Said.size(), 1);

    struct TCase
    {
        const char* Command;
        QString Text;
    };
    // Lauter raises the volume by 2 and Leiser lowers it back; from 50 they say "Playlist 52 %"
    // and then "Playlist 50 %".
    const int volume = Window->Volume(app::TOutputPath::Playlist);
    const TCase cases[] = {
        {"MM_S_Lauter", QStringLiteral("Playlist %1 %").arg(volume + 2)},
        {"MM_S_Leiser", QStringLiteral("Playlist %1 %").arg(volume)},
        {"MM_E_HeadsetLauter",
         QStringLiteral("Headset %1 %").arg(Window->Volume(app::TOutputPath::Headset) + 2)},
        {"MM_Mik_Echo", QStringLiteral("Echo an")},
        {"MM_Mik_Echo", QStringLiteral("Echo aus")},
        {"MM_Mik_Hall", QStringLiteral("Hall an")},
    };
    for (const TCase& c : cases) {
        Said.clear();
        // States are refreshed before each command, so each command acts on the state the previous
        // one left, e.g. the second Echo finds Echo on.
        Window->ApplyMenuStates();
        Window->Action(QString::fromLatin1(c.Command))->trigger();
        EXPECT_EQ(Said, QStringList{c.Text}) << c.Command;
    }

    // "Ansagen" off: silence, and the check mark follows.
    Window->Action(QStringLiteral("MM_E_Ansagen"))->trigger();
    Window->ApplyMenuStates();
    EXPECT_FALSE(Window->Action(QStringLiteral("MM_E_Ansagen"))->isChecked());
    EXPECT_FALSE(Core->Ansagen().Enabled());
    Said.clear();
    Window->Action(QStringLiteral("MM_S_Lauter"))->trigger();
    Window->Action(QStringLiteral("MM_S_PlayPause"))->trigger();
    // A volume step and a play state change would both be spoken otherwise; the wait gives notices
    // that arrive later the time to show up.
    QTest::qWait(300);
    EXPECT_TRUE(Said.isEmpty()) << Said.join('|').toStdString();
}

TEST_F(EffectsWindow, LastEffectAndAnsagenAreKeptInTheSettingsFile)
{
    // Two effects, so the valid indices are 0 and 1.
    Open({"Effekte/Jingles/Kurz.wav", "Effekte/Jingles/Lang.wav"});
    struct TCase
    {
        const char* Ini;
        int LastIndex; // after loading
        bool Ansagen;
    };
    const TCase cases[] = {
        {"[MainForm]\r\nEffekteLastIndex=1\r\nAnsagen=0\r\n", 1, false},
        {"[MainForm]\r\nEffekteLastIndex=2\r\n", -1, true}, // beyond the last effect
        {"[MainForm]\r\nEffekteLastIndex=-5\r\n", -1, true},
    };
    for (const TCase& c : cases) {
        // Each case loads over the previous one; a missing Ansagen key reads as on, as the second
        // and third cases show.
        LoadIni(c.Ini);
        EXPECT_EQ(Core->Effekte().LastIndex(), c.LastIndex) << c.Ini;
        EXPECT_EQ(Core->Ansagen().Enabled(), c.Ansagen) << c.Ini;
        EXPECT_EQ(Enabled("MM_Ef_Wiederholen"), c.LastIndex >= 0) << c.Ini;
        Window->ApplyMenuStates();
        EXPECT_EQ(Window->Action(QStringLiteral("MM_E_Ansagen"))->isChecked(), c.Ansagen) << c.Ini;
    }
    Core->Effekte().SetLastIndex(1);
    // The last case left Ansagen on, so this trigger turns it off and the file must store it as
    // off.
    Window->Action(QStringLiteral("MM_E_Ansagen"))->trigger();
    ASSERT_TRUE(Window->SaveIni());
    // A separate settings object reads the file back, so the check rests on what SaveIni wrote.
    settings::TSettingsFile stored(Env);
    stored.LoadIni(true, [](const QString&) { return std::optional<int>(0); });
    EXPECT_EQ(stored.Values.EffekteLastIndex, 1);
    EXPECT_FALSE(stored.Values.Ansagen);
}
