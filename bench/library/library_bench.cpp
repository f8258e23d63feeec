// Media library at scale: saving and loading the library file (until the merge is idle), re-sorting
// by every sort setting, path lookups and memory per entry; loading the same records from an SQLite
// table is the baseline. Counts: SONAVO_BENCH_COUNTS (default "100000,1000000"). Each line gives
// wall time and CPU time (of the whole process where a job thread works).
#include "library/drives.h"
#include "library/medienbib.h"
#include "library/textcompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace sonavo::library;

namespace {

// Stands in for the system's drives with two fixed volumes whose paths match the two roots
// makeRecords uses, "/" and "/media/usb/". Every path is reported ready and none as USB, so no
// drive state changes during a run.
class BenchVolumes final : public TVolumeSource
{
public:
    QList<TVolumeInfo> Volumes() override
    {
        return {{"/", true, 1, "root", 3}, {"/media/usb/", true, 2, "USB", 2}};
    }
    bool IsReady(const QString&) override { return true; }
    bool IsUsb(const QString&) override { return false; }
};

// A function-local static: one temporary directory holds the .mbk and SQLite files for every count
// and every benchmark of the process.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A collection as people have them: artists with albums of about a dozen titles, some names with
// umlauts, a tenth of it on a USB disk.
std::vector<std::unique_ptr<TAudioFile>> makeRecords(int n)
{
    static const char* const words[] = {"Love", "Night", "Rain",  "Fire",  "Dream", "Road", "Heart", "Light",
                                        "Song", "Time",  "River", "Stone", "Blue",  "Gold", "Wind",  "Star"};
    static const char* const special[] = {"Ärzte", "Björk", "Motörhead", "Sigur Rós", "Céline", "Mötley"};
    // The fixed seed makes the records for a given n the same on every call, so the library file
    // and the SQLite table hold identical data.
    QRandomGenerator rng(12345);
    std::vector<std::unique_ptr<TAudioFile>> out;
    out.reserve(size_t(n));
    int i = 0;
    // The outer loop tests i, not a, and the inner loops test it too, so the output has exactly n
    // records even when the last album is cut short. For n = 40, artist 0 gets its 3 albums of 12
    // titles (36) and artist 1 gets 4 titles in its first album.
    for (int a = 0; i < n; ++a) {
        const QString artist = (a % 10 == 0 ? QString::fromUtf8(special[a % 6]) + " " : QString()) +
                               QString("%1 %2 %3").arg(words[a % 16], words[(a / 16) % 16]).arg(a);
        // Artists 3, 13, 23 and so on (a % 10 == 3) go to the USB root: a tenth of the artists,
        // hence about a tenth of the entries.
        const QString root = a % 10 == 3 ? "/media/usb/Musik/" : "/home/user/Musik/";
        for (int b = 0; b < 3 && i < n; ++b) {
            const QString album = QString("%1 of %2").arg(words[(a + b) % 16], words[(a * 7 + b) % 16]);
            for (int t = 1; t <= 12 && i < n; ++t, ++i) {
                const QString title =
                    QString("%1 %2 %3").arg(words[rng.bounded(16)], words[rng.bounded(16)]).arg(t);
                auto f = std::make_unique<TAudioFile>();
                f->SetPfad(root + artist + "/" + album + "/" +
                           QString("%1 %2.mp3").arg(t, 2, 10, QChar('0')).arg(title));
                f->SetArtist(artist);
                f->SetTitel(title);
                f->SetAlbum(album);
                f->SetYear(QString::number(1960 + a % 60));
                f->SetGenre(a % 5 ? "Rock" : "Synthwave");
                f->SetDauer(int(120 + rng.bounded(300)));
                f->SetSize(int(3000000 + rng.bounded(5000000)));
                f->SetFileAge(40000.0 + rng.bounded(5000) + 0.5);
                f->UpdateAudioDataString();
                out.push_back(std::move(f));
            }
        }
    }
    return out;
}

QString mbkFile(int n)
{
    return workDir().path() + QString("/lib%1.mbk").arg(n);
}
QString sqliteFile(int n)
{
    return workDir().path() + QString("/lib%1.sqlite").arg(n);
}

// A library of n entries, built once per n through the merge, and its file and SQLite table.
TMedienBib& library(int n)
{
    // Kept for the whole process and keyed by n. libraries[n] inserts an empty pointer on first
    // use, which is what marks a count not yet built.
    static std::map<int, std::unique_ptr<TMedienBib>> libraries;
    auto& bib = libraries[n];
    if (bib) return *bib;
    bib = std::make_unique<TMedienBib>();
    auto records = makeRecords(n);
    for (auto& r : records)
        bib->AddToUpdateList(new TAudioFile(*r));
    bib->NewFilesUpdate(false);
    // The merge is a job: the save must wait until it is idle, or the file could hold an
    // unfinished list.
    bib->WaitForJob();
    bib->SaveToFile(mbkFile(n));

    sqlite3* db = nullptr;
    sqlite3_open(sqliteFile(n).toUtf8().constData(), &db);
    // Creates the table and opens a transaction in one call, so all n inserts commit together at
    // the COMMIT below rather than one by one.
    sqlite3_exec(
        db,
        "CREATE TABLE entries(path TEXT PRIMARY KEY, artist TEXT, title TEXT, album TEXT, genre TEXT, "
        "year TEXT, duration INTEGER, size INTEGER, fileage REAL); BEGIN;",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // One prepared statement is reused for every row: bound, stepped, then reset. The parameter
    // order follows the CREATE TABLE columns, with the six texts first and then duration, size and
    // fileage.
    sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (auto& r : records) {
        const QByteArray texts[] = {r->Pfad().toUtf8(),  r->Artist().toUtf8(), r->Titel().toUtf8(),
                                    r->Album().toUtf8(), r->Genre().toUtf8(),  r->Year().toUtf8()};
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_text(st, c + 1, texts[c].constData(), int(texts[c].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 7, r->Dauer());
        sqlite3_bind_int(st, 8, r->Size());
        sqlite3_bind_double(st, 9, r->FileAge());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return *bib;
}

// Heap bytes in use (all arenas, small blocks and mapped ones).
size_t heapInUse()
{
    // uordblks counts bytes allocated from the arenas; hblkhd counts bytes in blocks mapped on
    // their own. Their sum covers both kinds of allocation.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_SaveToFile(benchmark::State& state)
{
    const int n = int(state.range(0));
    TMedienBib& bib = library(n);
    // Every iteration overwrites the same file, so bytes_per_entry reflects the last save.
    const QString out = workDir().path() + "/save.mbk";
    for (auto _ : state)
        benchmark::DoNotOptimize(bib.SaveToFile(out).Ok);
    state.counters["bytes_per_entry"] = double(QFileInfo(out).size()) / n;
    state.SetItemsProcessed(state.iterations() * n);
}

// Load until the merge job is idle: what the user waits for at start.
void BM_LoadFromFile(benchmark::State& state)
{
    const int n = int(state.range(0));
    // Called outside the timed loop only so that the file exists; the library it returns is not
    // used.
    library(n);
    for (auto _ : state) {
        TMedienBib bib;
        bib.LoadFromFile(mbkFile(n));
        bib.WaitForJob();
        if (bib.Count() != n) state.SkipWithError("wrong count");
        state.PauseTiming(); // freeing is not loading
        bib.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Baseline: the same records from an SQLite table into the same objects, without any merge.
void BM_SqliteLoad(benchmark::State& state)
{
    const int n = int(state.range(0));
    library(n);
    // The second argument picks the variant. With 0, only the rows are read and queued for the
    // merge. With 1, the merge runs to idle as well, which makes it comparable with
    // LoadFromFile+merge.
    const bool merge = state.range(1) != 0;
    for (auto _ : state) {
        TMedienBib bib;
        sqlite3* db = nullptr;
        sqlite3_open_v2(sqliteFile(n).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT path, artist, title, album, genre, year, duration, size, fileage FROM entries", -1,
            &st, nullptr);
        // The length is passed explicitly, and the column pointer is turned into a QString before
        // the next sqlite3_step invalidates it.
        auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                     sqlite3_column_bytes(st, c));
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* f = new TAudioFile;
            f->SetPfad(text(0));
            f->SetArtist(text(1));
            f->SetTitel(text(2));
            f->SetAlbum(text(3));
            f->SetGenre(text(4));
            f->SetYear(text(5));
            f->SetDauer(sqlite3_column_int(st, 6));
            f->SetSize(sqlite3_column_int(st, 7));
            f->SetFileAge(sqlite3_column_double(st, 8));
            f->UpdateAudioDataString();
            bib.AddToUpdateList(f);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (merge) {
            bib.NewFilesUpdate(true);
            bib.WaitForJob();
        }
        state.PauseTiming();
        bib.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Only the rebuild under the wanted setting is timed. Before it, an untimed rebuild under another
// setting (2 when the wanted one is 1, else 1) makes sure the timed one really re-sorts. For
// setting 4, the untimed rebuild uses 1 and the timed one uses 4.
void BM_RebuildArtistList(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int setting = int(state.range(1));
    TMedienBib& bib = library(n);
    for (auto _ : state) {
        state.PauseTiming();
        TMedienBib::SetSortSetting(setting == 1 ? 2 : 1);
        bib.RebuildArtistList(QString());
        TMedienBib::SetSortSetting(setting);
        state.ResumeTiming();
        bib.RebuildArtistList(QString());
    }
    // The sort setting is static, and this library is shared with later benchmarks, so setting 1
    // is restored and the list rebuilt.
    TMedienBib::SetSortSetting(1);
    bib.RebuildArtistList(QString());
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GetAudioFileWithFilename(benchmark::State& state)
{
    const int n = int(state.range(0));
    TMedienBib& bib = library(n);
    QStringList paths;
    QRandomGenerator rng(99);
    // The paths are picked before timing starts, so the loop measures only lookups.
    for (int i = 0; i < 4096; ++i)
        paths << bib.PfadListe(int(rng.bounded(n)))->Pfad();
    int i = 0;
    for (auto _ : state) {
        // 4096 is a power of two, so i & 4095 cycles through the 4096 paths: i = 4097 reads
        // paths[1].
        if (!bib.GetAudioFileWithFilename(paths[i++ & 4095])) state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations());
}

// Memory of a loaded library: heap in use after loading and merging, and the peak while doing
// it (sampled every 20 ms: reading the heap's figures locks it, and more often would slow the load
// down many times over), per entry.
void BM_MemoryPerEntry(benchmark::State& state)
{
    const int n = int(state.range(0));
    library(n);
    for (auto _ : state) {
        const size_t before = heapInUse();
        std::atomic<bool> stop{false};
        // Only the sampler thread writes peak, so a plain load and store is enough.
        std::atomic<size_t> peak{before};
        std::thread sampler([&] {
            while (!stop.load()) {
                const size_t h = heapInUse();
                if (h > peak.load()) peak.store(h);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        auto* bib = new TMedienBib;
        bib->LoadFromFile(mbkFile(n));
        bib->WaitForJob();
        // Read before the sampler stops. The last sample can be up to 20 ms old, so the peak below
        // is taken as the larger of peak and after.
        const size_t after = heapInUse();
        stop.store(true);
        sampler.join();
        state.counters["resident_bytes_per_entry"] = double(after - before) / n;
        state.counters["peak_bytes_per_entry"] = double(std::max(peak.load(), after) - before) / n;
        // Freed after the counters are set, so the release is not part of the measurement.
        delete bib;
    }
}

std::vector<int> counts()
{
    std::vector<int> r;
    const QByteArray env = qgetenv("SONAVO_BENCH_COUNTS");
    // Entries that do not parse to a positive number are dropped (toInt gives 0 on failure).
    // "5000,x,0,20000" yields 5000 and 20000, and an empty variable falls back to the default.
    for (const QByteArray& c : (env.isEmpty() ? QByteArray("100000,1000000") : env).split(','))
        if (c.toInt() > 0) r.push_back(c.toInt());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Static so the source outlives every library. It is installed before any benchmark runs,
    // because libraries are built lazily inside the first benchmark for each n.
    static BenchVolumes volumes;
    SetVolumeSource(&volumes);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Both locales are set here, before the first library is built, since sorting and comparing
    // names with umlauts use them.
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    for (int n : counts()) {
        // With the default counts, this gives 5 iterations at 100000 and 2 at 1000000.
        const int iters = n >= 500000 ? 2 : 5;
        // Registered first for each n, so library(n) is first called here, before this benchmark's
        // timed loop.
        benchmark::RegisterBenchmark("SaveToFile", BM_SaveToFile)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iters);
        // The merge runs on its own thread: CPU is that of the whole process.
        benchmark::RegisterBenchmark("LoadFromFile+merge", BM_LoadFromFile)
            ->Arg(n)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iters);
        // Two rows per count: reading alone (merge 0) and reading plus merge (merge 1).
        benchmark::RegisterBenchmark("SqliteLoad", BM_SqliteLoad)
            ->Args({n, 0})
            ->Args({n, 1})
            ->ArgNames({"n", "merge"})
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iters);
        auto* rebuild = benchmark::RegisterBenchmark("RebuildArtistList", BM_RebuildArtistList);
        // One row for each sort setting, 1 to 6.
        for (int s = 1; s <= 6; ++s)
            rebuild->Args({n, s});
        rebuild->ArgNames({"n", "setting"})->Unit(benchmark::kMillisecond)->Iterations(iters);
        // No fixed iteration count: the framework keeps going until the timing is stable.
        benchmark::RegisterBenchmark("GetAudioFileWithFilename", BM_GetAudioFileWithFilename)->Arg(n);
        // A single iteration, because each one loads the whole library and samples its memory.
        benchmark::RegisterBenchmark("MemoryPerEntry", BM_MemoryPerEntry)
            ->Arg(n)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
