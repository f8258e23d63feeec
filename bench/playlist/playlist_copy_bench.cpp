// Copying a playlist's files with the copy job against cp of the same files, both into tmpfs.
// SONAVO_BENCH_COPY_FILES (500) files of SONAVO_BENCH_COPY_MB (5) MB each; the folders live in
// SONAVO_BENCH_TMPFS, else /dev/shm. Goal: the copy job within 10 % of cp's time; compare the
// medians of a few repetitions (--benchmark_repetitions=5), the machine being shared.
#include "playlist/playlist_copy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace sonavo::playlist;

namespace {

// Unset, zero, negative and non-numeric values all yield the fallback, since atoi gives 0 for text
// it cannot parse.
int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Built once through fixture(), so both benchmarks copy the same source files from the same tmpfs
// folder.
struct Fixture
{
    // Held by pointer so the directory can be created in the constructor body, after the base path
    // has been read from the environment.
    std::unique_ptr<QTemporaryDir> dir;
    QString source, target;
    std::vector<std::unique_ptr<TAudioFile>> entries;
    // Total bytes of all source files, used for the throughput counters; 500 files × 5 MB give
    // 2500 MiB.
    int64_t bytes = 0;

    Fixture()
    {
        const char* base = std::getenv("SONAVO_BENCH_TMPFS");
        dir = std::make_unique<QTemporaryDir>(QString::fromLocal8Bit(base ? base : "/dev/shm") +
                                              QStringLiteral("/sonavo-copy-bench-XXXXXX"));
        source = dir->filePath(QStringLiteral("src"));
        target = dir->filePath(QStringLiteral("dst"));
        QDir().mkpath(source);
        const int files = envInt("SONAVO_BENCH_COPY_FILES", 500);
        const int mb = envInt("SONAVO_BENCH_COPY_MB", 5);
        // One 1 MiB block with a varied byte pattern, written mb times into each file.
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        for (int n = 0; n < files; ++n) {
            const QString path = source + QStringLiteral("/Titel %1.mp3").arg(n, 4, 10, QLatin1Char('0'));
            QFile f(path);
            // Stops at the first file that cannot be written, so entries and bytes still describe
            // exactly the files that exist.
            if (!f.open(QIODevice::WriteOnly)) break;
            for (int m = 0; m < mb; ++m)
                f.write(block);
            auto e = std::make_unique<TAudioFile>();
            e->SetAudioType(sonavo::library::at_File);
            e->SetPfad(path);
            e->SetArtist(QStringLiteral("Interpret"));
            e->SetTitel(QStringLiteral("Titel %1").arg(n));
            e->SetDauer(180);
            entries.push_back(std::move(e));
            bytes += int64_t(mb) << 20;
        }
        // The first filling of a tmpfs costs more than any later one: neither contender pays it.
        clearTarget();
        QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), source + QStringLiteral("/."), target});
    }
    // Removes and recreates the target, so every run copies into an empty folder.
    void clearTarget() const
    {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_CopyEx(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Clearing the target and setting up the job are untimed; only Run is measured.
        state.PauseTiming();
        f.clearTarget();
        TCopyEx job;
        sonavo::settings::TCopyExSettings s;
        s.Ordner = f.target;
        // Numbered replacement and an M3U playlist are part of the measured job, unlike the plain
        // cp run.
        s.ReplacePattern = sonavo::settings::rp_Numbered;
        s.CreateM3u = true;
        job.SetJob(f.entries, s);
        state.ResumeTiming();
        if (!job.Run()) state.SkipWithError("the copy job was cancelled");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_Cp(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearTarget();
        state.ResumeTiming();
        // QProcess::execute returns cp's exit code, or a negative value when cp cannot be started
        // or crashes; any nonzero result marks the run as failed.
        if (QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-r"), QStringLiteral("--preserve=timestamps"),
                               f.source + QStringLiteral("/."), f.target}) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

BENCHMARK(BM_CopyEx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
