// Library jobs at scale: the search over a million entries without a hit (goal: under 50 ms each for
// terms, field conditions and with the case box), the refresh of 100,000 unchanged files (goal: under
// 1 s), and the scan of 20,000 files of every format from the command to the saved library against
// TagLib reading the same files in one thread (goal: 3x TagLib's rate).
// Counts: SONAVO_BENCH_SEARCH_COUNT (1000000), SONAVO_BENCH_REFRESH_COUNT (100000),
// SONAVO_BENCH_SCAN_FILES (20000). The scan's files are made once into build/bench-cache/library_scan.
#include "library/medienbib.h"
#include "library/suche.h"
#include "library/textcompare.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>

using namespace sonavo::library;

namespace {

int envCount(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// ---- search ----

// Heap bytes of the search library (entries, lists, display lines), measured as it was made.
size_t gLibraryBytes = 0;

size_t heapBytes()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

TMedienBib& searchLibrary()
{
    static std::unique_ptr<TMedienBib> bib = [] {
        const size_t before = heapBytes();
        auto b = std::make_unique<TMedienBib>();
        static const char* const words[] = {"Love",  "Night", "Rain", "Fire", "Dream", "Road",
                                            "Heart", "Light", "Song", "Time", "River", "Stone",
                                            "Blue",  "Gold",  "Wind", "Star"};
        static const char* const special[] = {"Ärzte", "Björk", "Motörhead", "Sigur Rós", "Céline", "Mötley"};
        QRandomGenerator rng(4711);
        const int n = envCount("SONAVO_BENCH_SEARCH_COUNT", 1000000);
        for (int i = 0; i < n; ++i) {
            const int a = i / 36;
            auto* f = new TAudioFile;
            const QString artist = (a % 10 == 0 ? QString::fromUtf8(special[a % 6]) + " " : QString()) +
                                   QString("%1 %2 %3").arg(words[a % 16], words[(a / 16) % 16]).arg(a);
            const QString album = QString("%1 of %2").arg(words[(a + i / 12) % 16], words[(a * 7) % 16]);
            const QString title =
                QString("%1 %2 %3").arg(words[rng.bounded(16)], words[rng.bounded(16)]).arg(i % 12);
            f->SetPfad(QString("/home/user/Musik/%1/%2/%3.mp3").arg(artist, album, title));
            f->SetArtist(artist);
            f->SetTitel(title);
            f->SetAlbum(album);
            f->SetYear(QString::number(1960 + a % 60));
            f->UpdateAudioDataString();
            b->AddToUpdateList(f);
        }
        b->NewFilesUpdate(true);
        b->WaitForJob();
        gLibraryBytes = heapBytes() - before;
        return b;
    }();
    return *bib;
}

void Search(benchmark::State& state, TSearchSettings settings)
{
    TMedienBib& bib = searchLibrary();
    // The first search makes the copy of the texts (measured by Search/texts_build).
    bib.Suche(settings, 0, soNew);
    for (auto _ : state) {
        const int hit = bib.Suche(settings, 0, soNew);
        if (hit >= 0) state.SkipWithError("the search must find nothing");
        benchmark::DoNotOptimize(hit);
    }
    state.counters["entries"] = bib.Count();
    state.counters["library_bytes_per_entry"] = double(gLibraryBytes) / bib.Count();
    state.SetLabel("goal: under 50 ms");
}

// The copy of the texts the first search after a change makes, and its size.
void SearchTextsBuild(benchmark::State& state)
{
    TMedienBib& bib = searchLibrary();
    std::vector<TAudioFile*> entries;
    for (int i = 0; i < bib.Count(); ++i)
        entries.push_back(bib.AudioListe(i));
    size_t bytes = 0;
    for (auto _ : state) {
        const TSearchTexts texts(entries);
        bytes = texts.MemoryBytes();
        benchmark::DoNotOptimize(texts.Count());
    }
    state.counters["texts_bytes_per_entry"] = double(bytes) / bib.Count();
    state.counters["library_bytes_per_entry"] = double(gLibraryBytes) / bib.Count();
}

// The first search after a change, with the copy of the texts built ahead on the worker as the
// window has it: the longest the main thread waits for the library's lock while the worker builds
// (polled every millisecond, as a window's event loop would touch the list), the first search once
// the copy is made (the time of the row), a search right after the change (the copy not made
// yet: the search copies the rest itself) and the worker's time for the copy.
void SearchFirstAfterChange(benchmark::State& state)
{
    TMedienBib& bib = searchLibrary();
    bib.SetSearchTextsAhead(true);
    bib.WaitForSearchTexts();
    TSearchSettings settings;
    settings.Begriffe = QStringLiteral("zqx");
    double lockWaitMax = 0, rightAfterMax = 0, copyMax = 0;
    // Another year each time (also across repetitions): an edit that changes nothing is no change.
    auto change = [&bib, &state] {
        static int round = 0;
        int index = 1000 + round++ % 1000;
        const TAudioFile* e = bib.AudioListe(index);
        const QString artist = e->Artist(), title = e->Titel(), album = e->Album();
        const QString year =
            e->Year() == QLatin1String("1900") ? QStringLiteral("1901") : QStringLiteral("1900");
        if (!bib.ChangeEigenschaften(index, {}, artist, title, album, year))
            state.SkipWithError("the edit changed nothing");
    };
    auto ms = [](const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; };
    for (auto _ : state) {
        change();
        QElapsedTimer copy;
        copy.start();
        while (!bib.SearchTextsReady()) {
            QElapsedTimer t;
            t.start();
            {
                std::lock_guard lock(TMedienBib::CSMedienBib);
            }
            lockWaitMax = std::max(lockWaitMax, ms(t));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        copyMax = std::max(copyMax, ms(copy));
        QElapsedTimer t;
        t.start();
        if (bib.Suche(settings, 0, soNew) >= 0) state.SkipWithError("the search must find nothing");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);

        change();
        QElapsedTimer right;
        right.start();
        benchmark::DoNotOptimize(bib.Suche(settings, 0, soNew));
        rightAfterMax = std::max(rightAfterMax, ms(right));
        bib.WaitForSearchTexts();
    }
    state.counters["lock_wait_max_ms"] = lockWaitMax;
    state.counters["right_after_change_ms"] = rightAfterMax;
    state.counters["copy_on_worker_ms"] = copyMax;
    state.counters["entries"] = bib.Count();
    state.SetLabel("goal: no main-thread stall over 50 ms");
    bib.SetSearchTextsAhead(false);
}

TSearchSettings terms(bool caseSensitive)
{
    TSearchSettings s;
    s.Begriffe = QStringLiteral("zqx");
    s.CBoxGrossKlein = caseSensitive;
    return s;
}

TSearchSettings fieldConditions()
{
    // The artist condition holds for most entries, so that the title is read too.
    TSearchSettings s;
    s.Interpret = QStringLiteral("o");
    s.Titel = QStringLiteral("zqx");
    return s;
}

// ---- refresh ----

void RefreshUnchanged(benchmark::State& state)
{
    const int n = envCount("SONAVO_BENCH_REFRESH_COUNT", 100000);
    QTemporaryDir dir;
    TMedienBib bib;
    for (int i = 0; i < n; ++i) {
        const QString folder = dir.path() + QString("/%1/%2/").arg(i / 10000).arg(i / 100 % 100);
        if (i % 100 == 0) QDir().mkpath(folder);
        const QString path = folder + QString("Artist %1 - Title %2.mp3").arg(i / 12).arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        auto* f = new TAudioFile;
        f->SetAudioType(at_File);
        f->SetPfad(path);
        f->SetFileAge(DateTimeToFileAge(QFileInfo(path).lastModified()));
        f->UpdateAudioDataString();
        bib.AddToUpdateList(f);
    }
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    TAktualisierenCounts counts;
    QObject::connect(&bib, &TMedienBib::RefreshDone, [&](const TAktualisierenCounts& c) { counts = c; });
    // The job runs on its own thread: the process's CPU time shows its cost on a busy machine.
    const auto processCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    const double cpuStart = processCpu();
    for (auto _ : state) {
        bib.Aktualisieren();
        bib.WaitForJob();
    }
    state.counters["process_cpu_ms"] = (processCpu() - cpuStart) / double(state.iterations());
    if (counts.Updated != 0 || counts.NotFound != 0) state.SkipWithError("the refresh found changes");
    state.counters["entries"] = n;
    state.SetLabel("goal: under 1 s");
}

// ---- scan ----

struct Format
{
    const char* extension;
    const char* encode;
};
constexpr Format kFormats[] = {{"mp3", "-c:a libmp3lame -b:a 128k"},
                               {"flac", "-c:a flac"},
                               {"ogg", "-c:a libvorbis"},
                               {"m4a", "-c:a aac"},
                               {"wma", "-c:a wmav2"},
                               {"wav", "-c:a pcm_s16le"}};

// The files of the scan in nested folders (artist/album/title), made once from one ffmpeg encode per
// format; each copy gets its own title digits (same length, so the structure stays valid).
QString scanRoot(int count)
{
    const QString root = QStringLiteral(SONAVO_BENCH_CACHE "/library_scan/%1/").arg(count);
    if (QFileInfo::exists(root + "done")) return root;
    QDir().mkpath(root);
    const int perFormat = (count + 5) / 6;
    int made = 0;
    for (const Format& f : kFormats) {
        const QString master = root + "master." + f.extension;
        const std::string command =
            std::string("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=2 "
                        "-ac 2 -ar 44100 ") +
            f.encode +
            " -metadata title=TitleQ0000000 -metadata artist=Artist -metadata "
            "album=Album -metadata date=2001 '" +
            master.toStdString() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
        QFile in(master);
        in.open(QIODevice::ReadOnly);
        const QByteArray original = in.readAll();
        in.close();
        QFile::remove(master);
        for (int i = 0; i < perFormat && made < count; ++i, ++made) {
            QByteArray bytes = original;
            // Ogg pages keep their checksum only while the bytes stay: leave Ogg copies as they are.
            if (QString(f.extension) != "ogg")
                bytes.replace("Q0000000", QByteArray("Q") + QByteArray::number(i).rightJustified(7, '0'));
            const QString folder = root + QString("Artist %1/Album %2/").arg(made / 120).arg(made / 12);
            QDir().mkpath(folder);
            QFile out(folder +
                      QString("%1 Title %2.%3").arg(made % 12, 2, 10, QChar('0')).arg(i).arg(f.extension));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
    }
    QFile(root + "done").open(QIODevice::WriteOnly);
    return root;
}

QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.endsWith("/done")) files << f;
    }
    return files;
}

void ScanTagLib(benchmark::State& state)
{
    const QString root = scanRoot(envCount("SONAVO_BENCH_SCAN_FILES", 20000));
    if (root.isEmpty()) return state.SkipWithError("ffmpeg could not make the files");
    const QStringList files = filesBelow(root);
    for (auto _ : state) {
        for (const QString& f : files) {
            TagLib::FileRef file(QFile::encodeName(f).constData(), true, TagLib::AudioProperties::Average);
            if (file.tag()) benchmark::DoNotOptimize(file.tag()->title());
            if (file.audioProperties())
                benchmark::DoNotOptimize(file.audioProperties()->lengthInMilliseconds());
        }
    }
    state.SetItemsProcessed(state.iterations() * files.size());
    state.counters["files_per_s"] =
        benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void ScanCommand(benchmark::State& state)
{
    const QString root = scanRoot(envCount("SONAVO_BENCH_SCAN_FILES", 20000));
    if (root.isEmpty()) return state.SkipWithError("ffmpeg could not make the files");
    const int files = int(filesBelow(root).size());
    QTemporaryDir dir;
    const QString library = dir.path() + "/scan.mbk";
    for (auto _ : state) {
        QFile::remove(library);
        QElapsedTimer t;
        t.start();
        QProcess cli;
        cli.start(QStringLiteral(SONAVO_CLI), {"library", "scan", library, root});
        cli.waitForFinished(-1);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (cli.exitCode() != 0 ||
            !cli.readAllStandardOutput().contains(QString("\"count\":%1").arg(files).toUtf8()))
            state.SkipWithError("the scan did not take every file");
    }
    state.SetItemsProcessed(state.iterations() * files);
    state.counters["files_per_s"] =
        benchmark::Counter(double(files) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("goal: 3x TagLib's files_per_s");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetCompareLocale(QLocale(QLocale::German, QLocale::Germany));
    benchmark::RegisterBenchmark("Search/terms", Search, terms(false))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Search/terms_case", Search, terms(true))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Search/fields", Search, fieldConditions())->Unit(benchmark::kMillisecond);
    // Common letters that never stand together: the search stops at many places to compare.
    benchmark::RegisterBenchmark("Search/terms_common_letters", Search,
                                 [] {
                                     TSearchSettings s;
                                     s.Begriffe = QStringLiteral("eo");
                                     return s;
                                 }())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Search/texts_build", SearchTextsBuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Search/first_after_change", SearchFirstAfterChange)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("Refresh/unchanged", RefreshUnchanged)->Unit(benchmark::kMillisecond);
    // TagLib first: it also brings the files into the page cache.
    benchmark::RegisterBenchmark("Scan/taglib_one_thread", ScanTagLib)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("Scan/command_to_saved_library", ScanCommand)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
