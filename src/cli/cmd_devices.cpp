// sonavo-cli devices: the playback and recording devices with their numbers and standard marks.
#include <nlohmann/json.hpp>

#include <ostream>

#include "audio/player.h"
#include "audio/soundcards.h"
#include "cli_command.h"

namespace sonavo::cli {
namespace {

int runDevices(const CommandArgs& args, std::ostream& out, std::ostream& err)
{
    // findCommand can find "devices" here because the registration below adds it.
    if (!args.empty()) return usageError(*findCommand("devices"), err, "no arguments expected");
    auto& engine = audio::engine::Engine::global();
    // A version of 0 means the engine could not be used; the engine's last error text is shown
    // with the message.
    if (engine.version() == 0) {
        err << "sonavo-cli devices: " << audio::kEngineVersionMessage << " (" << engine.lastErrorText()
            << ")\n";
        return ExitFailure;
    }
    // Playback devices are printed first, then recording devices.
    for (bool records : {false, true}) {
        // No window handle and Msg false: loading here never sends a change message.
        audio::TSoundcards cards(nullptr, records, engine);
        cards.LoadSoundcards(false);
        for (int i = 0; i < cards.Count(); ++i) {
            const auto dev = cards.GetDevice(i);
            nlohmann::json j{{"kind", records ? "recording" : "playback"},
                             {"device", dev.Device},
                             {"name", dev.DeviceInfo.name},
                             {"default", i == cards.StandardDeviceIndex()}};
            // Only recording lines carry the input names.
            if (records) j["inputs"] = dev.RecordInputs;
            out << j.dump() << "\n";
        }
    }
    return ExitOk;
}

} // namespace
} // namespace sonavo::cli

SONAVO_CLI_COMMAND(devices, {"devices", "devices",
                             "lists playback devices (from 1) and recording devices (from 0) with the "
                             "standard device marked",
                             ::sonavo::cli::runDevices})
