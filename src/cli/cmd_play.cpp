// sonavo-cli play: plays files and stations one after another through the player, for diagnosis.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>

#include "audio/player.h"
#include "audio/soundcards.h"
#include "cli_command.h"

namespace sonavo::cli {
namespace {

// Indexes the names by the status's numeric value, so the array has to list them in the order of
// the TPlayerStatus values.
const char* statusName(audio::TPlayerStatus s)
{
    static const char* names[] = {"psNone", "psPlay", "psPause", "psStop", "psEndFile", "psErrFile"};
    return names[static_cast<int>(s)];
}

// Succeeds only when std::stod uses up the whole text: "2.5" gives 2.5, while "2.5s" gives false.
// The exceptions stod throws for text with no number or an out-of-range value also become false.
bool parseNumber(const std::string& text, double& value)
{
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Parses the options, opens the engine and plays the items one after another on the chosen output.
// It prints one JSON line per status event, stamped with the time since start. The loop ends when
// the last item's stream has stopped or --seconds have passed. The exit code is a failure if
// starting any item failed.
int runPlay(const CommandArgs& args, std::ostream& out, std::ostream& err)
{
    const Command& self = *findCommand("play");
    bool headset = false, slide = true;
    double seconds = -1, deviceNumber = -1;
    std::vector<std::string> items;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the option's argument and moves i past it. When the option is the last argument,
        // it prints the usage error and returns nullptr, which the caller turns into ExitUsage.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                usageError(self, err, std::string(what) + " needs a value");
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--output") {
            const std::string* v = value("--output");
            if (!v) return ExitUsage;
            if (*v != "main" && *v != "headset") return usageError(self, err, "--output is main or headset");
            headset = *v == "headset";
        } else if (a == "--device") {
            const std::string* v = value("--device");
            if (!v) return ExitUsage;
            if (!parseNumber(*v, deviceNumber) || deviceNumber < 0)
                return usageError(self, err, "--device needs a device number");
        } else if (a == "--seconds") {
            const std::string* v = value("--seconds");
            if (!v) return ExitUsage;
            if (!parseNumber(*v, seconds) || seconds < 0)
                return usageError(self, err, "--seconds needs a number of seconds");
        } else if (a == "--no-slide") {
            slide = false;
        } else if (a.rfind("--", 0) == 0) {
            return usageError(self, err, "unknown option " + a);
        } else {
            items.push_back(a);
        }
    }
    if (items.empty()) return usageError(self, err, "nothing to play");

    auto& engine = audio::engine::Engine::global();
    if (engine.version() == 0) {
        err << "sonavo-cli play: " << audio::kEngineVersionMessage << " (" << engine.lastErrorText() << ")\n";
        return ExitFailure;
    }
    audio::TSoundcards playback(nullptr, false, engine), recording(nullptr, true, engine);
    playback.LoadSoundcards(false);
    recording.LoadSoundcards(false);
    // Without --device the playback standard device is used. The parsed number is truncated, so
    // --device 2.9 selects device 2.
    const uint32_t device = deviceNumber >= 0 ? static_cast<uint32_t>(deviceNumber)
                                              : static_cast<uint32_t>(playback.GetStandardDevice());

    std::mutex mutex;
    std::condition_variable wake;
    // Status events queued by the handler with their time since start. The mutex guards the queue,
    // and the condition variable wakes the loop below.
    std::deque<std::pair<double, audio::TPlayerStatus>> events;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The handler only queues the status under the lock. Printing and starting the next item are
    // left to the loop, so they run outside the player's callback.
    auto handler = [&](audio::TPlayerStatus s) {
        std::lock_guard lock(mutex);
        events.emplace_back(elapsed(), s);
        wake.notify_all();
    };
    audio::TPlayer player(engine);
    // Only the chosen output gets the handler. The other output's status callback is nullptr, so
    // its statuses are never printed.
    player.InitBassEngine(device, device, static_cast<uint32_t>(recording.GetStandardDevice()), 0,
                          headset ? nullptr : audio::TPlayerStatusEvent(handler),
                          headset ? audio::TPlayerStatusEvent(handler) : nullptr, "");
    player.SetSlidemodus(slide);

    size_t index = 0;
    // Read when a line is printed, so it gives the current position, not the one at the moment the
    // event was queued.
    auto position = [&] { return headset ? player.HeadsetTime() : player.MainTime(); };
    auto startItem = [&](size_t i) {
        const std::string& item = items[i];
        // Anything containing "://" is played as a station, with the URL also passed as its name;
        // everything else is played as a file.
        if (item.find("://") != std::string::npos) return player.PlayUrl(item, item, headset, true);
        return player.Play(item, headset, true, 0);
    };
    auto print = [&](double t, audio::TPlayerStatus s) {
        out << nlohmann::json{{"t", t},
                              {"output", headset ? "headset" : "main"},
                              {"status", statusName(s)},
                              {"index", index},
                              {"position", position()}}
                   .dump()
            << std::endl;
    };
    // The first item starts before the loop. A failed start is remembered for the exit code, but
    // the loop still runs.
    bool failed = !startItem(0);
    bool finished = false;
    while (!finished) {
        std::unique_lock lock(mutex);
        // The 50 ms timeout lets the end and --seconds checks below run even when no status event
        // arrives.
        wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return !events.empty(); });
        // The queue is moved out and the lock released before printing, so the handler never waits
        // on output. clear() puts the moved-from deque into a known empty state.
        auto pending = std::move(events);
        events.clear();
        lock.unlock();
        for (auto [t, s] : pending) {
            print(t, s);
            // An ended or failed file moves on to the next item. A failed start there is added to
            // failed without stopping the run; an end on the last item changes nothing here.
            if (s == audio::psEndFile || s == audio::psErrFile) {
                if (index + 1 < items.size()) {
                    ++index;
                    failed = !startItem(index) || failed;
                }
            }
        }
        const auto stream = headset ? player.HeadsetStream() : player.MainStream();
        // Done only once the last item is current and its stream is gone or stopped. With two
        // items, that means index 1 and a stopped stream.
        const bool lastDone = index + 1 >= items.size() &&
                              (!stream || engine.channelIsActive(stream) == audio::engine::Active::Stopped);
        if (lastDone || (seconds >= 0 && elapsed() >= seconds)) finished = true;
    }
    // Once the player is stopped, events still in the queue are printed under the lock, before the
    // closing statistics line.
    engine.waitForSyncs();
    player.Stop(headset, true);
    std::lock_guard lock(mutex);
    for (auto [t, s] : events)
        print(t, s);
    events.clear();
    const auto stats = engine.stats();
    out << nlohmann::json{{"t", elapsed()},
                          {"underruns", stats.underruns},
                          {"underflows", stats.outputUnderflows}}
               .dump()
        << std::endl;
    // The exit code reflects only whether every started item could be started, not how playback
    // went afterwards.
    return failed ? ExitFailure : ExitOk;
}

} // namespace
} // namespace sonavo::cli

SONAVO_CLI_COMMAND(play, {"play",
                          "play [--output main|headset] [--device N] [--seconds S] [--no-slide] FILE|URL...",
                          "plays files and stations one after another (cross-fading unless --no-slide) and "
                          "prints one JSON line per player status",
                          ::sonavo::cli::runPlay})
