// The window during a scan: the longest time its event loop did not answer while "&Computer nach
// Audiodateien untersuchen..." searched a folder tree of generated files, read their tags, merged them
// and filled the library selector (goal: under 100 ms, so that arrow keys and Orca keep answering).
#include "list_selector.h"
#include "main_window.h"
#include "menus/main_menus.h"
#include "program_core.h"

#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "library/medienbib.h"
#include "qt_wait.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace sonavo;
using sonavo::test::WaitUntil;

namespace {

// Makes a 1-second 440 Hz tagged sample with the given codec and container, waiting up to 60 s for
// ffmpeg.
bool MakeSample(const QString& path, const QString& codec, const QString& format)
{
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"),
         QStringLiteral("-c:a"), codec, QStringLiteral("-metadata"), QStringLiteral("artist=Interpret"),
         QStringLiteral("-metadata"), QStringLiteral("title=Lied"), QStringLiteral("-f"), format, path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// `count` files of four formats in artist/album folders (copies of one sample each); made once.
QString ScanFolder(int count)
{
    // The directory and cache are shared by every count; the samples sit at its root and are made
    // only once.
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    QString& folder = made[count];
    if (!folder.isEmpty()) return folder;
    const QString base = dir.path() + QStringLiteral("/scan-%1/").arg(count);
    // Four formats in all. For m4a the container is the ipod muxer.
    const struct
    {
        const char *Ext, *Codec, *Format;
    } kinds[] = {{"mp3", "libmp3lame", "mp3"},
                 {"ogg", "libvorbis", "ogg"},
                 {"flac", "flac", "flac"},
                 {"m4a", "aac", "ipod"}};
    QStringList samples;
    for (const auto& k : kinds) {
        const QString sample = dir.path() + QStringLiteral("/sample.") + QLatin1String(k.Ext);
        if (!QFile::exists(sample) && !MakeSample(sample, QLatin1String(k.Codec), QLatin1String(k.Format)))
            return {};
        samples << sample;
    }
    // Files are laid out 12 per album and 120 per artist, using the samples in turn. For example,
    // i = 130 becomes "Interpret 1/Album 10/11 Lied.flac".
    for (int i = 0; i < count; ++i) {
        const QString sub = base + QStringLiteral("Interpret %1/Album %2/").arg(i / 120).arg(i / 12);
        // The album folder is made only at its first file.
        if (i % 12 == 0 && !QDir().mkpath(sub)) return {};
        const QString& sample = samples[i % samples.size()];
        if (!QFile::copy(sample, sub + QStringLiteral("%1 Lied.%2")
                                           .arg(i % 12 + 1, 2, 10, QChar(u'0'))
                                           .arg(QFileInfo(sample).suffix())))
            return {};
    }
    folder = base;
    return folder;
}

void BM_ScanStall(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString folder = ScanFolder(count);
    if (folder.isEmpty()) {
        state.SkipWithError("could not make the files (is ffmpeg there?)");
        return;
    }
    // A fresh program folder for each benchmark run, shared by its iterations.
    QTemporaryDir programFolder;
    qint64 longest = 0;
    for (auto _ : state) {
        // Building and showing the window is not timed.
        state.PauseTiming();
        auto engine =
            std::make_unique<audio::engine::Engine>(std::make_unique<audio::engine::OfflineBackend>());
        auto core = std::make_unique<app::TProgramCore>(programFolder.path(), *engine);
        auto window = std::make_unique<app::TForm1_SNV>(programFolder.path(), core.get());
        // The folder dialog returns the generated tree without blocking.
        window->Dialogs.ChooseFolder = [&](const QString&, const QString&) { return folder; };
        window->Dialogs.Message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        window->show();
        window->CB_MedienBib->setFocus();
        QCoreApplication::processEvents();
        library::TMedienBib& bib = *window->MedienBib();
        // A timer that should fire every millisecond: the widest gap is the longest stall.
        QElapsedTimer clock;
        // last starts at 0, so the first gap is measured from the moment the clock starts.
        qint64 last = 0, widest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            widest = std::max(widest, now - last);
            last = now;
        });
        state.ResumeTiming();
        clock.start();
        tick.start();
        // Triggering the menu action starts the scan.
        window->Menus().MM_MB_Computer->trigger();
        // Waits up to ten minutes for an idle library and a selector holding count rows.
        const bool done = WaitUntil(
            [&] { return bib.UpdateStatus() == 0 && window->CB_MedienBib->Count() == count; }, 600000);
        tick.stop();
        state.PauseTiming();
        // The worst stall across all iterations.
        longest = std::max(longest, widest);
        const int found = bib.Count();
        window.reset();
        core.reset();
        engine.reset();
        state.ResumeTiming();
        if (!done) {
            // The text tells an incomplete search apart from a selector that was not filled.
            state.SkipWithError(found == count ? "the selector was not filled" : "not every file was found");
            break;
        }
    }
    state.counters["longest_stall_ms"] = double(longest);
    // Reported as count × iterations divided by the elapsed time.
    state.counters["files_per_s"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel("goal: longest stall < 100 ms");
}
BENCHMARK(BM_ScanStall)->Arg(1000)->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
