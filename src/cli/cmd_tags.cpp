// sonavo-cli tags FILE...: what the tag reader facade reads from each file, one JSON object per line.
#include "cli_command.h"

#include "tags/general_audio_file.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Options end at "--". Before it, any argument of two or more characters starting with '-' is
// rejected, while a lone "-" is taken as a file name.
int runTags(const sonavo::cli::CommandArgs& args, std::ostream& out, std::ostream& err)
{
    using namespace sonavo::tags;
    const auto* self = sonavo::cli::findCommand("tags");
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const auto& arg : args) {
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            return sonavo::cli::usageError(*self, err, "unknown option '" + arg + "'");
        else
            files.push_back(arg);
    }
    if (files.empty()) return sonavo::cli::usageError(*self, err, "no file given");

    for (const auto& name : files) {
        // Each file is read on its own. A file that cannot be read still gets a record with its
        // error name and the reader's valid flag. Once a file is given, the exit code stays
        // ExitOk.
        const TGeneralAudioFile file(name);
        // ordered_json keeps the fields in the order they are set below.
        nlohmann::ordered_json j;
        j["file"] = name;
        j["type"] = std::string(file.FileTypeName());
        j["error"] = std::string(AudioErrorName(file.LastError()));
        j["valid"] = file.Valid();
        j["title"] = file.Title();
        j["artist"] = file.Artist();
        j["album"] = file.Album();
        j["year"] = file.Year();
        j["track"] = file.Track();
        j["genre"] = file.Genre();
        j["comment"] = file.Comment();
        j["duration"] = file.Duration();
        j["bitrate"] = file.Bitrate();
        j["samplerate"] = file.Samplerate();
        j["channels"] = file.Channels();
        j["filesize"] = file.FileSize();
        // File names need not be UTF-8; bytes that are not become U+FFFD in the record.
        out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    }
    return sonavo::cli::ExitOk;
}

} // namespace

SONAVO_CLI_COMMAND(tags, {"tags", "tags [--] FILE...",
                          "Reads the tags and audio properties of audio files (one JSON object per file).",
                          runTags})
