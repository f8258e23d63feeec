// Playlist editing at scale: appending a folder tree of WAV files (collecting by the mask and reading
// every file), sorting by each key and shuffling, and removing the first entry while it plays (the
// next title starts, then the entry goes). Entries: SONAVO_BENCH_ENTRIES (default 10000).
#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "audio/player.h"
#include "library/textcompare.h"
#include "playlist/playlist.h"
#include "playlist/playlistedit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace sonavo::playlist;
using sonavo::library::at_File;

namespace {

// qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so those cases,
// like zero and negative values, fall back to 10000 entries.
int entryCount()
{
    const int n = qEnvironmentVariableIntValue("SONAVO_BENCH_ENTRIES");
    return n > 0 ? n : 10000;
}

// A function-local static, so every benchmark in the process shares one temporary directory,
// created on first use and kept until static destruction after main returns.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A short mono WAV file, as the tag reader and the engine read it.
QByteArray wavBytes(int frames)
{
    QByteArray b;
    // Appends v in little-endian byte order, as the RIFF header fields need; u16 below does the
    // same for two bytes.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16) and the
    // data chunk header (8) make the 36, plus two bytes per frame; 441 frames give 36 + 882 = 918.
    u32(36 + quint32(frames) * 2);
    b.append("WAVEfmt ");
    u32(16);
    // Format tag 1 and one channel; the next four fields must agree with them: 44100 frames/s,
    // 44100 × 2 bytes/s, 2 bytes per frame, 16 bits per sample.
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    b.append("data");
    u32(quint32(frames) * 2);
    // Every sample byte has the same value, so the file holds frames × 2 bytes of constant audio
    // after the 44-byte header.
    b.append(QByteArray(frames * 2, '\x10'));
    return b;
}

// Artists as folders, albums below them, a dozen titles each, and a few files of other kinds.
QString folderTree(int n)
{
    // The folder name carries n, so runs with different entry counts get separate trees; an
    // existing tree is reused, so only the first call in a process writes files.
    const QString root = workDir().filePath(QStringLiteral("tree%1").arg(n));
    if (QDir(root).exists()) return root;
    // 441 frames at 44100 Hz are 10 ms of audio, which keeps reading each file cheap.
    const QByteArray wav = wavBytes(441);
    for (int i = 0; i < n; ++i) {
        // Twelve titles per album and ten albums per artist, so 120 files per artist folder; i =
        // 250 lands in "Interpret 2/Album 0" as "11 Titel Nummer 250.wav".
        const QString dir = root + QStringLiteral("/Interpret %1/Album %2").arg(i / 120).arg(i / 12 % 10);
        // An album folder is first reached when i % 12 == 0, so the folder is created there,
        // before any of its WAV files, together with a non-audio cover.jpg that the mask has to
        // skip.
        if (i % 12 == 0) {
            QDir().mkpath(dir);
            QFile cover(dir + "/cover.jpg");
            if (cover.open(QIODevice::WriteOnly)) cover.write("x");
        }
        QFile f(dir +
                QStringLiteral("/%1 Titel Nummer %2.wav").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i));
        if (f.open(QIODevice::WriteOnly)) f.write(wav);
    }
    return root;
}

std::unique_ptr<TAudioFile> record(const QString& path, int i)
{
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(at_File);
    f->SetPfad(path);
    // Random artists and titles give the sort benchmarks keys in no particular order.
    f->SetArtist(QStringLiteral("Interpret %1").arg(QRandomGenerator::global()->bounded(500)));
    f->SetTitel(QStringLiteral("Titel %1").arg(QRandomGenerator::global()->bounded(100000)));
    f->SetDauer(180 + i % 60);
    f->UpdateAudioDataString();
    return f;
}

// With no path, entries get distinct synthetic paths spread over 97 folders; with a path, every
// entry points to that same file.
void fill(TPlaylist& pl, int n, const QString& path = {})
{
    for (int i = 0; i < n; ++i)
        pl.Add(record(
            path.isEmpty() ? QStringLiteral("/musik/Ordner %1/Datei %2.mp3").arg(i % 97).arg(i) : path, i));
}

void BM_AppendFolderTree(benchmark::State& state)
{
    const int n = entryCount();
    const QString root = folderTree(n);
    const QString mask = AudioMask(QStringLiteral("*.mp3;*.wav;*.flac;*.ogg"));
    for (auto _ : state) {
        TPlaylist pl(nullptr);
        // A fresh playlist each iteration; the count must equal n, which also shows that the
        // cover.jpg files were left out by the mask.
        const TAppendResult r = AppendFiles(pl, CollectAudioFiles(root, mask), nullptr, -1);
        if (r.Count != n) state.SkipWithError("not every file was appended");
        benchmark::DoNotOptimize(pl.PlaylistDauer());
    }
    state.counters["entries"] = n;
}
BENCHMARK(BM_AppendFolderTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortListe(benchmark::State& state)
{
    // DenseRange(1, 4) runs this once for each mode; the label below names them.
    const int modus = int(state.range(0));
    TPlaylist pl(nullptr);
    fill(pl, entryCount());
    for (auto _ : state) {
        state.PauseTiming();
        // Mode 4 shuffles; done untimed, so each timed sort (and the timed shuffle in mode 4)
        // starts from a shuffled list.
        pl.SortListe(4); // every sort starts from a shuffled list
        state.ResumeTiming();
        pl.SortListe(modus);
    }
    state.SetLabel(modus == 1 ? "Dateiname" : modus == 2 ? "Interpret" : modus == 3 ? "Titel" : "Mischen");
    state.counters["entries"] = pl.Count();
}
BENCHMARK(BM_SortListe)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveFirstWhilePlaying(benchmark::State& state)
{
    // Five seconds of audio (44100 × 5 frames), rewritten each time the benchmark function runs.
    const QString wav = workDir().filePath("play.wav");
    {
        QFile f(wav);
        if (f.open(QIODevice::WriteOnly)) f.write(wavBytes(44100 * 5));
    }
    auto backend = std::make_unique<sonavo::audio::engine::OfflineBackend>();
    backend->setOutputs({{"Hauptausgabe", true}, {"Kopfhörer", false}});
    sonavo::audio::engine::Engine engine(std::move(backend));
    TPlaylist pl(&engine);
    pl.InitAndSetPlayer(1, 2, 0, {}, QString());
    pl.Player()->SetSlidemodus(false);
    // Every entry points to the same playable file, so whichever entry comes next after the
    // removal can start.
    fill(pl, entryCount(), wav);
    for (auto _ : state) {
        state.PauseTiming();
        // Inserting and starting a fresh first entry untimed keeps the list length constant and
        // leaves only RemoveEntry of the playing entry in the timed part.
        pl.Insert(0, record(wav, 0));
        if (!pl.Play(0, true, 0, false)) state.SkipWithError("the first entry does not play");
        state.ResumeTiming();
        if (RemoveEntry(pl, 0) != 0) state.SkipWithError("wrong selection after removing");
    }
    // After the last removal, the entry that moved up to index 0 must be the one playing.
    if (pl.PlayingIndex1() != 0 || pl.Status() != plsPlay)
        state.SkipWithError("the next title does not play");
    state.counters["entries"] = pl.Count();
}
BENCHMARK(BM_RemoveFirstWhilePlaying)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs, so the sort benchmarks compare text under German collation.
    sonavo::library::SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    benchmark::Initialize(&argc, argv);
    // Returns 1 on any unrecognized command-line argument rather than running with a silently
    // ignored option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
