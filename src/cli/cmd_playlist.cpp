// sonavo-cli playlist: a playlist file as the program reads it, and conversion between the forms.
#include "cli_command.h"
#include "cmd_playlist_copy.h"

#include "library/medienbib.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlist_copy.h"
#include "playlist/radiosender.h"

#include <QCoreApplication>
#include <QFile>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <ostream>

namespace {

using namespace sonavo::playlist;

// The parsed command line. positional[0] is the subcommand and the rest are its file arguments.
// library and stations stay empty unless given, and rename holds the digit given to --rename.
struct Options
{
    std::vector<std::string> positional;
    std::optional<QString> library;
    std::optional<QString> stations;
    int rename = 0;
    bool spaceReplace = false;
    bool m3u = false;
};

// Produces one compact JSON line. Text that is not valid UTF-8 is replaced by U+FFFD instead of
// making dump throw.
std::string line(const nlohmann::ordered_json& j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Loads a playlist with the library's records and the station names the program would use.
struct Loader
{
    // The library whose records the playlist is matched against; it stays empty without --library.
    sonavo::library::TMedienBib bib;
    // Created by the station name lookup on its first call, so the station list is read only when
    // a station line needs a name.
    std::unique_ptr<TRadiosenderThread> radio;
    // Filled from --stations in prepare. It must be set before the first lookup, because that is
    // when the radio object is built from it.
    TRadioDirectoryOptions radioOptions;
    TPlaylist playlist{nullptr};

    // Loads the optional library and station file, then attaches both to the playlist. It prints
    // an error and returns false when either file cannot be read; a partly read library gives only
    // a warning.
    bool prepare(const Options& o, std::ostream& err)
    {
        if (o.library) {
            if (!bib.LoadFromFile(*o.library)) {
                err << "sonavo-cli playlist: cannot load the library " << o.library->toStdString() << "\n";
                return false;
            }
            // The loaded entries join the library in a merge job: the playlist must see them.
            bib.WaitForJob();
            if (bib.LastLoadIncomplete())
                err << "sonavo-cli playlist: the library " << o.library->toStdString()
                    << " could only be read in part\n";
        }
        if (o.stations) {
            QFile f(*o.stations);
            if (!f.open(QIODevice::ReadOnly)) {
                err << "sonavo-cli playlist: cannot read " << o.stations->toStdString() << "\n";
                return false;
            }
            radioOptions.SavedAnswer = f.readAll();
        }
        // The library is attached even without --library, in which case it is empty.
        playlist.SetMedienBib(&bib);
        // The station lists are needed only for station lines of the plain form.
        playlist.SetStationNameLookup([this](const QString& url) {
            if (!radio) {
                radio = std::make_unique<TRadiosenderThread>(
                    sonavo::platform::dataFolder() + QStringLiteral("Radiosender.txt"), radioOptions);
            }
            return radio->FindNameFromUrl(url);
        });
        return true;
    }
};

// Options may appear anywhere among the positionals. The subcommand is the first non-option
// argument, and it decides how many more arguments are required.
int runPlaylist(const sonavo::cli::CommandArgs& args, std::ostream& out, std::ostream& err)
{
    const sonavo::cli::Command& self = *sonavo::cli::findCommand("playlist");
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--library" || a == "--stations") {
            // --library and --stations each take the next argument as a path.
            if (i + 1 >= args.size()) return sonavo::cli::usageError(self, err, a + " needs a value");
            (a == "--library" ? o.library : o.stations) = QString::fromStdString(args[++i]);
        } else if (a == "--rename") {
            // Takes the next argument if there is one. A missing value, or anything but a single
            // digit 0 to 3, is a usage error, so "--rename 4" and "--rename 10" both fail.
            const std::string v = i + 1 < args.size() ? args[++i] : std::string();
            if (v.size() != 1 || v[0] < '0' || v[0] > '3')
                return sonavo::cli::usageError(self, err, "--rename takes 0, 1, 2 or 3");
            o.rename = v[0] - '0';
        } else if (a == "--space-replace") {
            o.spaceReplace = true;
        } else if (a == "--m3u") {
            o.m3u = true;
        } else if (a.rfind("--", 0) == 0) {
            return sonavo::cli::usageError(self, err, "unknown option '" + a + "'");
        } else {
            o.positional.push_back(a);
        }
    }
    if (o.positional.empty()) return sonavo::cli::usageError(self, err, "missing subcommand");
    // ensureApplication returns a new QCoreApplication only when none exists. Holding it in app
    // keeps it alive until the function returns.
    const auto app = sonavo::cli::ensureApplication();
    const std::string& sub = o.positional[0];
    Loader loader;
    if (sub == "dump") {
        if (o.positional.size() != 2) return sonavo::cli::usageError(self, err, "dump takes one FILE");
        if (!loader.prepare(o, err)) return sonavo::cli::ExitFailure;
        // Entries read before a failed load are still listed; the result line then says false.
        const bool ok =
            loader.playlist.LoadFromFile(QString::fromStdString(o.positional[1])) == TPlaylistLoadResult::Ok;
        for (const auto& f : loader.playlist.GetPlaylistListe()) {
            // ordered_json keeps the keys in this order in the output.
            const nlohmann::ordered_json record = {{"type", f->IsUrl() ? "url" : "file"},
                                                   {"path", f->Pfad().toStdString()},
                                                   {"urlname", f->UrlName().toStdString()},
                                                   {"artist", f->Artist().toStdString()},
                                                   {"title", f->Titel().toStdString()},
                                                   {"album", f->Album().toStdString()},
                                                   {"year", f->Year().toStdString()},
                                                   {"duration", f->Dauer()},
                                                   {"display", f->AudioDataString().toStdString()}};
            out << line(record) << "\n";
        }
        out << line({{"result", ok}}) << "\n";
        return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
    }
    if (sub == "convert") {
        if (o.positional.size() != 3) return sonavo::cli::usageError(self, err, "convert takes IN and OUT");
        if (!loader.prepare(o, err)) return sonavo::cli::ExitFailure;
        const QString in = QString::fromStdString(o.positional[1]);
        const QString target = QString::fromStdString(o.positional[2]);
        const TPlaylistLoadResult loaded = loader.playlist.LoadFromFile(in);
        if (loaded != TPlaylistLoadResult::Ok) {
            // A half-read playlist is not written: the copy would silently lack entries.
            err << "sonavo-cli playlist: cannot load " << o.positional[1] << "\n";
            out << line({{"result", false}}) << "\n";
            return sonavo::cli::ExitFailure;
        }
        QString error;
        // SaveToFile reports its failure text through error, which is printed next to the target
        // name.
        const bool ok = loader.playlist.SaveToFile(target, &error);
        if (!ok)
            err << "sonavo-cli playlist: cannot write " << o.positional[2] << ": " << error.toStdString()
                << "\n";
        out << line({{"result", ok}}) << "\n";
        return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
    }
    if (sub == "copy") {
        if (o.positional.size() != 3)
            return sonavo::cli::usageError(self, err, "copy takes PLAYLIST and TARGET");
        if (!loader.prepare(o, err)) return sonavo::cli::ExitFailure;
        // The copy runs only on a fully loaded playlist. runPlaylistCopy prints its own result
        // line and decides the exit code.
        if (loader.playlist.LoadFromFile(QString::fromStdString(o.positional[1])) !=
            TPlaylistLoadResult::Ok) {
            err << "sonavo-cli playlist: cannot load " << o.positional[1] << "\n";
            out << line({{"result", false}}) << "\n";
            return sonavo::cli::ExitFailure;
        }
        return runPlaylistCopy(QString::fromStdString(o.positional[2]), o.rename, o.spaceReplace, o.m3u,
                               loader.playlist, out, err);
    }
    // Reached only when the subcommand is none of dump, convert or copy.
    return sonavo::cli::usageError(self, err, "unknown subcommand '" + sub + "'");
}

} // namespace

SONAVO_CLI_COMMAND(playlist,
                   {"playlist",
                    "playlist dump FILE [--library FILE.mbk] [--stations FILE] | playlist convert IN OUT "
                    "[--library FILE.mbk] [--stations FILE] | playlist copy PLAYLIST TARGET [--rename 0-3] "
                    "[--space-replace] [--m3u]",
                    "entries of a playlist file as JSON lines; convert between playlist forms; copy a "
                    "playlist's files into a folder",
                    runPlaylist})
