// Main window timings: the start with a library and a playlist to load (the settings file names both),
// creating and showing the bare window, and refilling the library selector with a million rows
// (goals: under 1.5 s to the shown window, under 0.5 s for the refill).
#include "commands/playlist_edit_commands.h"
#include "list_selector.h"
#include "main_window.h"
#include "program_core.h"
#include "program_formats.h"

#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "playlist/engine_duration_probe.h"
#include "playlist/playlist.h"
#include "qt_wait.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

using namespace sonavo;
using sonavo::test::WaitUntil;

namespace {

// One temporary directory for the whole process, created on first use. It holds the start settings
// folders and edit.mp3, and it is the program folder for every window built here. Being a
// function-local static, it is removed only when the process exits, so files made for one
// benchmark stay for the next.
QTemporaryDir& WorkDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A collection as people have them: artists with albums of a dozen titles, some names with umlauts.
// The files need not exist: the library file is all the start reads of them.
bool WriteLibrary(const QString& fileName, const QString& root, int count)
{
    // Sixteen words, always indexed modulo 16.
    static const char* const words[] = {"Love", "Night", "Rain",  "Fire",  "Dream", "Road", "Heart", "Light",
                                        "Song", "Time",  "River", "Stone", "Blue",  "Gold", "Wind",  "Star"};
    // Six names with non-ASCII letters, picked by a % 6 and put in front of every tenth artist (a
    // % 10 == 0).
    static const char* const special[] = {"Ärzte", "Björk", "Motörhead", "Sigur Rós", "Céline", "Mötley"};
    // A fixed seed, so every run writes the same titles, durations, sizes and ages.
    QRandomGenerator rng(4711);
    library::TMedienBib bib;
    int i = 0;
    // Each artist gets at most 3 albums of 12 titles, which is 36 entries. For count 1000 that
    // makes 27 full artists (972 entries) and then artist 27 with 12, 12 and 4 titles.
    for (int a = 0; i < count; ++a) {
        // For example, a = 0 gives "Ärzte Love Love 0" and a = 17 gives "Night Night 17". The
        // first arg call fills %1 and %2, and the second fills %3.
        const QString artist = (a % 10 == 0 ? QString::fromUtf8(special[a % 6]) + u' ' : QString()) +
                               QStringLiteral("%1 %2 %3").arg(words[a % 16], words[(a / 16) % 16]).arg(a);
        for (int b = 0; b < 3 && i < count; ++b) {
            const QString album =
                QStringLiteral("%1 of %2").arg(words[(a + b) % 16], words[(a * 7 + b) % 16]);
            for (int t = 1; t <= 12 && i < count; ++t, ++i) {
                const QString title =
                    QStringLiteral("%1 %2 %3").arg(words[rng.bounded(16)], words[rng.bounded(16)]).arg(t);
                auto* f = new library::TAudioFile;
                // The path is root/artist/album/ followed by the track number padded to two
                // digits, as in "01 Rain Star 1.mp3".
                f->SetPfad(root + artist + u'/' + album + u'/' +
                           QStringLiteral("%1 %2.mp3").arg(t, 2, 10, QChar(u'0')).arg(title));
                f->SetArtist(artist);
                f->SetTitel(title);
                f->SetAlbum(album);
                // Years run from 1960 to 2019, one year per artist.
                f->SetYear(QString::number(1960 + a % 60));
                // Every fifth artist (a % 5 == 0) is Synthwave and the rest are Rock.
                f->SetGenre(a % 5 ? QStringLiteral("Rock") : QStringLiteral("Synthwave"));
                // Durations run from 120 to 419, sizes from 3,000,000 to 7,999,999, and ages from
                // 40000.5 to 44999.5.
                f->SetDauer(int(120 + rng.bounded(300)));
                f->SetSize(int(3000000 + rng.bounded(5000000)));
                f->SetFileAge(40000.0 + rng.bounded(5000) + 0.5);
                // This is called after all the setters, so it sees the final tags.
                f->UpdateAudioDataString();
                bib.AddToUpdateList(f);
            }
        }
    }
    // The merge runs as a job. Waiting for it here is needed so that Count() and the saved file
    // hold every entry.
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    // Success requires exactly count entries in the library and a successful save.
    return bib.Count() == count && bib.SaveToFile(fileName).Ok;
}

// A playlist of `count` real files (copies of one short tagged MP3): the start reads their tags.
bool WritePlaylist(const QString& fileName, const QString& folder, int count)
{
    const QString sample = folder + QStringLiteral("/sample.mp3");
    QProcess ffmpeg;
    // Needs ffmpeg on the PATH. It makes a 2-second 440 Hz MP3 with artist and title tags.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
                  QStringLiteral("libmp3lame"), QStringLiteral("-metadata"),
                  QStringLiteral("artist=Interpret"), QStringLiteral("-metadata"),
                  QStringLiteral("title=Lied"), sample});
    // A timeout of 60 s, a crash or a nonzero exit all give false. SettingsFolder then returns
    // empty and the benchmark skips.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0)
        return false;
    QByteArray m3u("#EXTM3U\r\n");
    for (int i = 0; i < count; ++i) {
        // Names are padded to four digits, as in "0001 Lied.mp3".
        const QString path = folder + QStringLiteral("/%1 Lied.mp3").arg(i + 1, 4, 10, QChar(u'0'));
        // QFile::copy does not overwrite an existing file, so this works because each folder is
        // filled only once.
        if (!QFile::copy(sample, path)) return false;
        // Each entry gets an EXTINF line with a 2-second duration, followed by its path. Lines end
        // in CRLF, like the header.
        m3u += QStringLiteral("#EXTINF:2,Interpret - Lied %1\r\n%2\r\n").arg(i + 1).arg(path).toUtf8();
    }
    QFile file(fileName);
    // Succeeds only when the whole buffer is written.
    return file.open(QIODevice::WriteOnly) && file.write(m3u) == m3u.size();
}

// A settings folder whose Sonavo.ini names a library of `libraryCount` entries and a playlist of
// `playlistCount` titles, both loaded at start; no start picture. Made once per pair of counts.
QString SettingsFolder(int libraryCount, int playlistCount)
{
    // One folder per pair of counts. An empty entry means it has not been made yet.
    static std::map<std::pair<int, int>, QString> made;
    // A reference into the map, so the assignment at the end stores the result.
    auto& folder = made[{libraryCount, playlistCount}];
    if (!folder.isEmpty()) return folder;
    const QString base =
        WorkDir().path() + QStringLiteral("/start-%1-%2").arg(libraryCount).arg(playlistCount);
    const QString music = base + QStringLiteral("/Musik");
    // The music files go under base/Musik, and the ini, library and playlist go under base/Sonavo.
    if (!QDir().mkpath(music) || !QDir().mkpath(base + QStringLiteral("/Sonavo"))) return {};
    const QString bib = base + QStringLiteral("/Sonavo/Sonavo.mbk");
    const QString m3u = base + QStringLiteral("/Sonavo/Party.m3u");
    if (!WriteLibrary(bib, music + u'/', libraryCount) || !WritePlaylist(m3u, music, playlistCount))
        return {};
    QFile ini(base + QStringLiteral("/Sonavo/Sonavo.ini"));
    if (!ini.open(QIODevice::WriteOnly)) return {};
    // No splash screen, and both the playlist and the library load automatically from the files
    // just written.
    ini.write(QStringLiteral("[MainForm]\r\nShowSplashScreen=0\r\n"
                             "[Playlist]\r\nAutoLoadPlaylist=1\r\nPlaylistFilename=%1\r\nPlayingIndex1=0\r\n"
                             "[MedienBib]\r\nAutoLoadMedienBib=1\r\nBibFilename=%2\r\n")
                  .arg(m3u, bib)
                  .toUtf8());
    // The Sonavo subfolder with a trailing slash; BM_Start passes it on as the settings folder.
    folder = base + QStringLiteral("/Sonavo/");
    return folder;
}

// Each end point includes the ones before it.
enum class TStartEnd
{
    WindowShown,    // the main window is on the screen
    LibraryIdle,    // and the library's merge is done with every entry
    SelectorFilled, // and the library selector shows them
};

// The program's start as main() does it, on the engine's offline device: window with its objects,
// settings (loading the playlist and the library), first show.
void BM_Start(benchmark::State& state, TStartEnd end)
{
    // The argument order follows StartArgs: the library count first, then the playlist count.
    const int libraryCount = int(state.range(0));
    const int playlistCount = int(state.range(1));
    const QString settings = SettingsFolder(libraryCount, playlistCount);
    if (settings.isEmpty()) {
        state.SkipWithError("could not make the library, playlist and settings files (is ffmpeg there?)");
        return;
    }
    // Holds the text of the last message box. Any message at all fails the run.
    QString message;
    int selectorRows = 0;
    // Each iteration builds the engine, core and window afresh, so their construction is part of
    // the time.
    for (auto _ : state) {
        auto engine =
            std::make_unique<audio::engine::Engine>(std::make_unique<audio::engine::OfflineBackend>());
        // The engine must outlive the core and the core must outlive the window; the teardown
        // below runs in reverse order.
        auto core = std::make_unique<app::TProgramCore>(WorkDir().path(), *engine);
        auto window = std::make_unique<app::TForm1_SNV>(WorkDir().path(), core.get());
        // Replaces the modal box so a message cannot block the wait; it records the text and
        // answers Ok.
        window->Dialogs.Message = [&message](QMessageBox::Icon, const QString& text,
                                             QMessageBox::StandardButtons) {
            message = text;
            return QMessageBox::Ok;
        };
        settings::TSettingsEnvironment env;
        env.SettingsFolder = settings;
        window->LoadIni(env);
        window->show();
        // Polls for up to 60 s until the native window is exposed.
        bool reached =
            WaitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 60000);
        library::TMedienBib& bib = *window->MedienBib();
        // The library end points also wait up to 120 s for an idle merge holding every entry.
        if (reached && end != TStartEnd::WindowShown)
            reached =
                WaitUntil([&] { return bib.UpdateStatus() == 0 && bib.Count() == libraryCount; }, 120000);
        // A further 5 s at most for the selector to show one row per entry.
        if (reached && end == TStartEnd::SelectorFilled)
            reached = WaitUntil([&] { return window->CB_MedienBib->Count() == libraryCount; }, 5000);
        // The checks and the teardown are not timed.
        state.PauseTiming();
        selectorRows = window->CB_MedienBib->Count();
        std::string error;
        // Checked in this order: the playlist count, then any message, then a timeout. The timeout
        // text tells a merged library with an unfilled selector apart from the rest.
        if (window->PlayList()->Count() != playlistCount)
            error = "the playlist was not loaded";
        else if (!message.isEmpty())
            error = message.toStdString();
        else if (!reached)
            error = end == TStartEnd::SelectorFilled && bib.Count() == libraryCount
                        ? "the library selector was not filled after the library's merge"
                        : "the end point was not reached within its limit";
        // Waits for any running library job before the window, core and engine are destroyed.
        bib.WaitForJob();
        window.reset();
        core.reset();
        engine.reset();
        state.ResumeTiming();
        // The error is reported after ResumeTiming, so the pause and resume calls stay balanced.
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    // The row count comes from the last iteration.
    state.counters["selector_rows"] = selectorRows;
    if (end == TStartEnd::WindowShown) state.SetLabel("goal: < 1.5 s");
}

// Two sizes, three iterations each, timed by wall clock, with the process CPU time recorded too.
void StartArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"library", "playlist"})
        ->Args({1000, 10})
        ->Args({100000, 1000})
        ->Iterations(3)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}
// The two halves of the big case alone: where the time to the window goes.
BENCHMARK_CAPTURE(BM_Start, WindowShown, TStartEnd::WindowShown)
    ->Apply(StartArgs)
    ->Args({100000, 0})
    ->Args({0, 1000});
// Unlike WindowShown, these two end points run only the two StartArgs pairs.
BENCHMARK_CAPTURE(BM_Start, LibraryIdle, TStartEnd::LibraryIdle)->Apply(StartArgs);
BENCHMARK_CAPTURE(BM_Start, SelectorFilled, TStartEnd::SelectorFilled)->Apply(StartArgs);

// Times a window built without a core, shown, and given one event pass. Its destruction at the end
// of each iteration is inside the timing.
void BM_WindowToFirstShow(benchmark::State& state)
{
    QTemporaryDir folder;
    for (auto _ : state) {
        app::TForm1_SNV window(folder.path());
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
    state.SetLabel("bare window, nothing loaded");
}
BENCHMARK(BM_WindowToFirstShow)->Unit(benchmark::kMillisecond);

// The window gets its rows from functions instead of a library. For example, row 7 reads
// "Interpret 7 | Titel 7 | (3:45m)".
void BM_RefillLibrarySelector(benchmark::State& state)
{
    QTemporaryDir folder;
    app::TForm1_SNV window(folder.path());
    const int rows = int(state.range(0));
    app::TWindowSources sources;
    sources.State = [rows] {
        app::TCommandState s;
        s.LibraryCount = rows;
        return s;
    };
    sources.LibraryRow = [](int row) { return QStringLiteral("Interpret %1 | Titel %1 | (3:45m)").arg(row); };
    window.SetSources(sources);
    window.show();
    // The selector keeps focus through every refill.
    window.CB_MedienBib->setFocus();
    QApplication::processEvents();
    int index = 0;
    for (auto _ : state) {
        // The argument cycles from 0 to rows-1 and then wraps.
        window.FillMedienBibAnzeige(index++ % rows);
        // Processes the events the refill queued, so their cost counts.
        QApplication::processEvents();
    }
    state.SetLabel("goal: < 0.5 s at 1,000,000 rows");
}
BENCHMARK(BM_RefillLibrarySelector)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Editing commands on a 10,000-entry playlist whose first entry plays, to the refilled playlist
// selector (goal: under 1 s each).
enum class TEdit
{
    RemovePlaying,
    SortArtist,
    Shuffle
};

void BM_EditPlaylist(benchmark::State& state, TEdit edit)
{
    // Generated once per process, as a 30-second sine, and then reused.
    const QString file = WorkDir().filePath(QStringLiteral("edit.mp3"));
    if (!QFile::exists(file)) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=30"), file});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg could not make the title");
            return;
        }
    }
    const int count = int(state.range(0));
    auto engine = std::make_unique<audio::engine::Engine>(std::make_unique<audio::engine::OfflineBackend>());
    auto core = std::make_unique<app::TProgramCore>(WorkDir().path(), *engine);
    auto window = std::make_unique<app::TForm1_SNV>(WorkDir().path(), core.get());
    // Confirmations are answered Yes so a command never stops at a dialog.
    window->Dialogs.Message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Yes;
    };
    window->show();
    library::TAudioFile model;
    // The tags are read from disk once; every entry copies them through Assign.
    model.GetAudioData(file);
    playlist::TPlaylist& pl = core->PlayList();
    // The generator is not reseeded per iteration. Each iteration gets new artists, but the
    // sequence is the same from run to run.
    QRandomGenerator rng(4711);
    for (auto _ : state) {
        // Rebuilding the playlist, starting playback and refilling the selector are all untimed.
        state.PauseTiming();
        pl.Clear();
        for (int i = 0; i < count; ++i) {
            auto entry = std::make_unique<library::TAudioFile>();
            entry->Assign(model);
            // Artists are drawn from count values, so the sort meets duplicates.
            entry->SetArtist(QStringLiteral("Interpret %1").arg(rng.bounded(count)));
            entry->SetTitel(QStringLiteral("Titel %1").arg(i));
            pl.Add(std::move(entry));
        }
        pl.Play(0, true, 0, false);
        window->RefillPlaylist(0);
        state.ResumeTiming();
        // Only the command itself is timed.
        switch (edit) {
        case TEdit::RemovePlaying:
            window->PlaylistEdit()->Entfernen();
            break;
        case TEdit::SortArtist:
            window->PlaylistEdit()->Sortieren(2);
            break;
        case TEdit::Shuffle:
            window->PlaylistEdit()->Sortieren(4);
            break;
        }
    }
    // The rows left in the playlist selector after the last command.
    state.counters["rows"] = window->CB_Playlist->Count();
    state.SetLabel("goal: < 1 s");
    // The playlist is emptied first, then the window, core and engine are destroyed in reverse
    // order of creation.
    pl.Clear();
    window.reset();
    core.reset();
    engine.reset();
}
BENCHMARK_CAPTURE(BM_EditPlaylist, RemovePlaying, TEdit::RemovePlaying)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditPlaylist, SortArtist, TEdit::SortArtist)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditPlaylist, Shuffle, TEdit::Shuffle)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Without a display, Qt draws offscreen. This must be set before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program sets itself up before its window.
    playlist::UseEngineDurationProbe();
    QApplication::setApplicationName(app::kProgramName);
    app::SetProgramLocale();
    // Runs after QApplication, which has already removed the arguments Qt recognizes from argc and
    // argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
