// A night on air, rendered offline as fast as the machine allows: a 500-title playlist played without
// end, each title handed over to the next with a cross-fade, sound effects, the microphone on and off
// with echo and hall, volume changes, stations that fail (a loopback server answering with errors,
// a port nobody listens on), and a library refresh and a scan of new files in the middle of the show.
// Checks: no gap in the main output (the titles are a steady level, so any silence is a gap), and no
// growth of memory after the first eighth of the show (for eight show hours: after the first hour).
//
// The program's own timers (the next title 250 ms after the near end) run in real time: while one is
// pending the show is rendered at the speed of the clock, so a hand-over happens as it does on air.
#include "audio/effekte.h"
#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "audio/player.h"
#include "http_server.h"
#include "library/audiofile.h"
#include "library/medienbib.h"
#include "library/searchtool.h"
#include "playlist/playlist.h"
#include "playlist/playlistcontroller.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

using namespace sonavo;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441;     // 10 ms of show time per step
constexpr int kGapFrames = 441; // 10 ms of silence in the main output count as a gap
constexpr int kTitles = 500;
constexpr int kSamples = 8; // memory samples per show (per hour for eight hours)
constexpr double kGrowthLimitMb = 8.0;

bool gFailed = false;

double RssMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A loopback port with nobody listening (bound, then closed again).
int DeadPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The titles, at a steady level that never passes through zero, so that silence is a gap: eight distinct
// files of 40 to 75 seconds, linked under 500 names (and 100 more for the scan), so the show walks a real
// 500-title list without writing gigabytes.
struct Titles
{
    QTemporaryDir dir;
    QStringList show, scanned;
    Titles()
    {
        const QDir base(dir.path());
        base.mkpath(QStringLiteral("show"));
        base.mkpath(QStringLiteral("new"));
        QStringList originals;
        for (int i = 0; i < 8; ++i) {
            const QString path = base.filePath(QStringLiteral("original%1.wav").arg(i));
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(playlist::test::wavBytes(40 + 5 * i, int16_t(6000 + 500 * i)));
            originals << path;
        }
        auto link = [&](const QString& folder, int i) {
            const QString path =
                base.filePath(QStringLiteral("%1/Titel %2.wav").arg(folder).arg(i, 3, 10, QChar(u'0')));
            ::link(QFile::encodeName(originals[i % 8]).constData(), QFile::encodeName(path).constData());
            return path;
        };
        for (int i = 0; i < kTitles; ++i)
            show << link(QStringLiteral("show"), i);
        for (int i = 0; i < 100; ++i)
            scanned << link(QStringLiteral("new"), i);
    }
};

std::unique_ptr<library::TAudioFile> FileRecord(const QString& path)
{
    auto f = std::make_unique<library::TAudioFile>();
    f->GetAudioData(path);
    return f;
}

// Feeds the offline microphone like a sound card while the player waits for its first sound.
struct MicFeeder
{
    audio::engine::OfflineBackend& backend;
    std::atomic<bool> quit{false};
    std::thread thread;
    explicit MicFeeder(audio::engine::OfflineBackend& b) : backend(b)
    {
        thread = std::thread([this] {
            std::vector<float> block(kBlock * 2, 0.05f);
            while (!quit.load()) {
                backend.feed("Mikrofon", block.data(), kBlock);
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    ~MicFeeder()
    {
        quit.store(true);
        thread.join();
    }
};

void BM_NightOnAir(benchmark::State& state)
{
    const double showSeconds = static_cast<double>(state.range(0)) * 60.0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        Titles titles;
        audio::test::StationServer stations("");
        const int deadPort = DeadPort();

        auto backendOwned = std::make_unique<audio::engine::OfflineBackend>();
        backendOwned->setOutputs({{"Hauptausgabe", true}, {"Kopfhörer", false}});
        backendOwned->setInputs({{"Mikrofon", true}});
        audio::engine::OfflineBackend& backend = *backendOwned;
        audio::engine::Engine engine(std::move(backendOwned));

        library::TMedienBib bib;
        auto pl = std::make_unique<playlist::TPlaylist>(&engine);
        pl->InitAndSetPlayer(1, 2, 0, nullptr, QString());
        playlist::TPlaylistController controller(*pl);
        pl->Player()->SetSlidemodus(true);
        pl->SetPlayingShuffle(true); // the end of the list starts it again
        pl->SetVolume(80);

        // The library holds the show's titles; the playlist too, with two failing stations near its top
        // and one more every fifty titles.
        int stationsInList = 0;
        for (int i = 0; i < kTitles; ++i) {
            bib.AddToUpdateList(FileRecord(titles.show[i]).release());
            pl->Add(FileRecord(titles.show[i]));
            if (i % 50 == 2 || i == 5) {
                const QString url = (stationsInList++ % 2) == 0
                                        ? QString::fromStdString(stations.url("/gone.mp3"))
                                        : QStringLiteral("http://127.0.0.1:%1/stream").arg(deadPort);
                pl->Add(url, QStringLiteral("Sender %1").arg(stationsInList));
            }
        }
        bib.NewFilesUpdate(true);

        audio::TPlayer effects(engine);
        effects.InitBassEngine(
            1, 2, 0, 0,
            [&effects](audio::TPlayerStatus s) {
                QMetaObject::invokeMethod(
                    qApp, [&effects, s] { audio::StopAtEnd(effects, s); }, Qt::QueuedConnection);
            },
            nullptr, "");
        audio::SetUpEffectsPlayer(effects, {1, 80, 75.0f});
        audio::TEffekte sounds(SONAVO_DATA_DIR "/Effekte/");
        sounds.Seed(1);

        int failedTitles = 0;
        QObject::connect(&controller, &playlist::TPlaylistController::StatusReceived, &controller,
                         [&](int, int status) { failedTitles += status == playlist::plsErrFile ? 1 : 0; });

        library::TSearchTool search;
        search.SetMask(QStringLiteral("*.wav"));
        QObject::connect(&search, &library::TSearchTool::SearchMessage, &search,
                         [&](int message, int, const QString& path) {
                             if (message == library::WM_SEARCHTOOL_FOUND && !bib.AudioFileExists(path))
                                 bib.AddToUpdateList(FileRecord(path).release());
                             if (message == library::WM_SEARCHTOOL_END) bib.NewFilesUpdate(false);
                         });

        std::mt19937 rng(20261214);
        std::vector<float> out(kBlock * 2), mic(kBlock * 2, 0.05f);
        const auto total = static_cast<int64_t>(showSeconds * kRate);
        const int64_t sampleEvery = total / kSamples;
        std::vector<double> rss;
        int64_t silentRun = 0, longestSilence = 0, longestSilenceAt = 0, gaps = 0;
        int handovers = 0, micSwitches = 0, volumeChanges = 0, effectsPlayed = 0;
        int lastIndex = -1;
        bool micOn = false, refreshed = false, scanned = false;
        double realTimeSeconds = 0;

        if (!pl->Play(0, true, 0, false)) {
            state.SkipWithError("the first title does not play");
            gFailed = true;
            return;
        }
        for (int64_t done = 0; done < total; done += kBlock) {
            const int64_t second = done / kRate;
            if (done % kRate == 0) {
                // Once a show second: what the DJ does.
                // Thirty seconds of talk every seven minutes, with echo or hall in turn.
                if (second % 420 == 200) {
                    pl->Player()->SetMicrophoneFxEcho(second % 840 < 420);
                    pl->Player()->SetMicrophoneFxHall(second % 840 >= 420);
                    MicFeeder feeder(backend);
                    micOn = pl->Microphone(true, 70);
                    micSwitches += micOn ? 1 : 0;
                } else if (micOn && second % 420 == 230) {
                    pl->Microphone(false, 70);
                    micOn = false;
                    ++micSwitches;
                }
                if (second % 300 == 150) {
                    pl->SetVolume(std::uniform_int_distribution<int>(40, 100)(rng));
                    ++volumeChanges;
                }
                if (second % 660 == 330 && sounds.PlayRandom(effects, 1, 80)) ++effectsPlayed;
                if (!refreshed && done >= total * 45 / 100) {
                    refreshed = bib.Aktualisieren();
                }
                if (!scanned && done >= total * 55 / 100) {
                    search.SearchFiles(QDir(titles.dir.filePath(QStringLiteral("new"))).absolutePath() +
                                           QLatin1Char('/'),
                                       QStringLiteral("*.wav"), true, true);
                    scanned = true;
                }
            }
            if (micOn) backend.feed("Mikrofon", mic.data(), kBlock);
            engine.renderOffline(1, out.data(), kBlock);
            for (int i = 0; i < kBlock; ++i) {
                if (std::fabs(out[size_t(i) * 2]) < 1e-4f && std::fabs(out[size_t(i) * 2 + 1]) < 1e-4f) {
                    if (++silentRun == kGapFrames) ++gaps;
                    if (silentRun > longestSilence) {
                        longestSilence = silentRun;
                        longestSilenceAt = done + i;
                    }
                } else {
                    silentRun = 0;
                }
            }
            engine.waitForSyncs();
            QCoreApplication::processEvents();
            if (controller.TimerPlayNext().isActive() || controller.TimerPlayShuffle().isActive()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 * kBlock / kRate));
                realTimeSeconds += double(kBlock) / kRate;
            }
            if (pl->PlayingIndex1() != lastIndex) {
                if (lastIndex >= 0) ++handovers;
                lastIndex = pl->PlayingIndex1();
            }
            if ((done + kBlock) / sampleEvery != done / sampleEvery) {
                rss.push_back(RssMb());
                std::printf("show %5.2f h: RSS %.1f MB, %d hand-overs, longest silence %.1f ms\n",
                            double(done + kBlock) / kRate / 3600.0, rss.back(), handovers,
                            1000.0 * double(longestSilence) / kRate);
                std::fflush(stdout);
            }
        }
        if (micOn) pl->Microphone(false, 70);
        search.Break();
        bib.WaitForJob();
        pl->Stop();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

        const double growth =
            rss.size() >= 2 ? *std::max_element(rss.begin() + 1, rss.end()) - rss.front() : 0.0;
        state.SetIterationTime(wall);
        state.counters["show_hours"] = showSeconds / 3600.0;
        state.counters["show_s_per_wall_s"] = showSeconds / wall;
        state.counters["real_time_s"] = realTimeSeconds;
        state.counters["handovers"] = handovers;
        state.counters["gaps"] = double(gaps);
        state.counters["longest_silence_ms"] = 1000.0 * double(longestSilence) / kRate;
        state.counters["rss_first_mb"] = rss.empty() ? 0 : rss.front();
        state.counters["rss_growth_mb"] = growth;
        state.counters["mic_switches"] = micSwitches;
        state.counters["volume_changes"] = volumeChanges;
        state.counters["effects"] = effectsPlayed;
        state.counters["longest_silence_at_s"] = double(longestSilenceAt) / kRate;
        state.counters["station_requests"] = stations.requests();
        state.counters["failed_titles"] = failedTitles;
        state.counters["library_entries"] = bib.Count();
        state.counters["underruns"] = double(engine.stats().underruns);
        std::printf("night: %.2f show hours in %.0f s, %d hand-overs, %lld gaps, longest silence %.1f ms, "
                    "RSS growth after the first eighth %.1f MB, library %d entries, %d stations failed\n",
                    showSeconds / 3600.0, wall, handovers, static_cast<long long>(gaps),
                    1000.0 * double(longestSilence) / kRate, growth, bib.Count(), failedTitles);
        if (gaps > 0 || growth > kGrowthLimitMb || handovers == 0 || bib.Count() != kTitles + 100 ||
            !refreshed || failedTitles < 2 || stations.requests() == 0) {
            std::printf(
                "night: FAILED (gaps %lld, growth %.1f MB, hand-overs %d, library %d, refreshed %d)\n",
                static_cast<long long>(gaps), growth, handovers, bib.Count(), int(refreshed));
            gFailed = true;
        }
    }
}

} // namespace

// Show minutes: eight hours, and the short form for CI.
BENCHMARK(BM_NightOnAir)->Arg(480)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A filter that matches nothing is a failure too: the smoke test must not pass without a show.
    const size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gFailed || ran == 0 ? 1 : 0;
}
