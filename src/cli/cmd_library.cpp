// sonavo-cli library: reads and extends a media library file as the program does.
#include "cli_command.h"

#include "library/medienbib.h"
#include "platform/volumes.h"
#include "playlist/engine_duration_probe.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>

namespace {

using namespace sonavo::library;
using nlohmann::json;

std::string utf8(const QString& s)
{
    return s.toStdString();
}

const char* typeName(TAudioType t)
{
    switch (t) {
    case at_File:
        return "file";
    case at_Url:
        return "url";
    default:
        return "undef";
    }
}

// A volume source installed for one command.
struct InstalledVolumes
{
    std::unique_ptr<TVolumeSource> source;
    ~InstalledVolumes()
    {
        if (source) SetVolumeSource(nullptr);
    }
};

// Takes --mountinfo, --sysfs and --dev-disk out of args: the drives are then matched with the
// volumes of that mount table instead of the system's. False with a problem text on a bad option.
bool takeVolumeOptions(sonavo::cli::CommandArgs& args, std::unique_ptr<TVolumeSource>& source,
                       std::string& problem)
{
    sonavo::platform::VolumeSystem system;
    bool given = false;
    sonavo::cli::CommandArgs rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option != "--mountinfo" && option != "--sysfs" && option != "--dev-disk") {
            rest.push_back(option);
            continue;
        }
        if (i + 1 >= args.size()) {
            problem = option + " needs a value";
            return false;
        }
        const QString value = QString::fromStdString(args[++i]);
        given = true;
        if (option == "--mountinfo")
            system.mountInfoPath = value;
        else if (option == "--sysfs")
            system.sysRoot = value;
        else
            system.devDiskRoot = value;
    }
    args = std::move(rest);
    if (given) {
        source = MakePlatformVolumeSource(system);
        SetVolumeSource(source.get());
    }
    return true;
}

int dump(const std::string& file, std::ostream& out, std::ostream& err)
{
    TMedienBib bib;
    const bool loaded = bib.LoadFromFile(QString::fromStdString(file));
    bib.WaitForJob();
    const bool ok = loaded && !bib.LastLoadIncomplete();
    if (loaded && !ok) err << "sonavo-cli library: " << file << " could only be read in part\n";
    for (const TDrive& d : bib.GetUsedDrivesList())
        out << json{{"kind", "drive"},           {"id", d.ID},         {"serial", d.SerialNr},
                    {"drive", utf8(d.Drive)},    {"typ", utf8(d.Typ)}, {"name", utf8(d.Name)},
                    {"oldchar", utf8(d.OldChar)}}
                   .dump(-1, ' ', false, json::error_handler_t::replace)
            << "\n";
    for (int i = 0; i < bib.Count(); ++i) {
        const TAudioFile* f = bib.PfadListe(i);
        out << json{{"kind", "entry"},
                    {"type", typeName(f->AudioType())},
                    {"path", utf8(f->Pfad())},
                    {"urlname", utf8(f->UrlName())},
                    {"artist", utf8(f->Artist())},
                    {"title", utf8(f->Titel())},
                    {"album", utf8(f->Album())},
                    {"genre", utf8(f->Genre())},
                    {"year", utf8(f->Year())},
                    {"duration", f->Dauer()},
                    {"size", f->Size()},
                    {"fileage", f->FileAge()},
                    {"display", utf8(f->AudioDataString())}}
                   .dump(-1, ' ', false, json::error_handler_t::replace)
            << "\n";
    }
    out << json{{"kind", "result"}, {"ok", ok}}.dump() << "\n";
    return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
}

int add(const std::string& file, const std::vector<std::string>& paths, std::ostream& out, std::ostream& err)
{
    const QString libraryFile = QString::fromStdString(file);
    TMedienBib bib;
    if (QFileInfo::exists(libraryFile)) {
        const bool loaded = bib.LoadFromFile(libraryFile);
        bib.WaitForJob();
        // Never replace a file that could not be read as a library.
        if (!loaded) {
            err << "sonavo-cli library: " << file << " is not a readable library file\n";
            out << json{{"kind", "result"}, {"ok", false}}.dump() << "\n";
            return sonavo::cli::ExitFailure;
        }
        // Nor one read only in part: what could not be read would be gone.
        if (bib.LastLoadIncomplete()) {
            err << "sonavo-cli library: " << file
                << " could only be read in part and is not changed; keep a copy before repairing it\n";
            out << json{{"kind", "result"}, {"ok", false}}.dump() << "\n";
            return sonavo::cli::ExitFailure;
        }
    }
    int added = 0;
    for (const std::string& p : paths) {
        const QString path = QFileInfo(QString::fromStdString(p)).absoluteFilePath();
        json line{{"kind", "file"}, {"path", utf8(path)}};
        if (bib.AudioFileExists(path) || bib.UpdateListContains(path)) {
            line["added"] = false;
            line["reason"] = "already in the library";
        } else {
            auto* f = new TAudioFile;
            const TMyAudioError e = f->GetAudioData(path);
            line["error"] = int(e);
            if (e == AUDIO_FILEERR_NoFile) {
                delete f;
                line["added"] = false;
                line["reason"] = "no such file";
            } else {
                bib.AddToUpdateList(f);
                line["added"] = true;
                line["display"] = utf8(f->AudioDataString());
                ++added;
            }
        }
        out << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    }
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    const TSaveResult saved = bib.SaveToFile(libraryFile);
    if (saved.SkippedEntries > 0)
        err << "sonavo-cli library: " << saved.SkippedEntries << " entries have no drive and were left out\n";
    if (!saved.Ok) err << "sonavo-cli library: cannot write " << file << "\n";
    out << json{{"kind", "result"}, {"ok", saved.Ok}, {"added", added}, {"count", bib.Count()}}.dump()
        << "\n";
    return saved.Ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
}

int run(const sonavo::cli::CommandArgs& givenArgs, std::ostream& out, std::ostream& err)
{
    sonavo::playlist::UseEngineDurationProbe();
    const sonavo::cli::Command& self = *sonavo::cli::findCommand("library");
    sonavo::cli::CommandArgs args = givenArgs;
    InstalledVolumes volumes;
    std::string problem;
    if (!takeVolumeOptions(args, volumes.source, problem)) return sonavo::cli::usageError(self, err, problem);
    if (args.empty()) return sonavo::cli::usageError(self, err, "missing subcommand");
    const auto app = sonavo::cli::ensureApplication();
    if (args[0] == "dump") {
        if (args.size() != 2) return sonavo::cli::usageError(self, err, "dump takes one library file");
        return dump(args[1], out, err);
    }
    if (args[0] == "add") {
        if (args.size() < 3)
            return sonavo::cli::usageError(self, err, "add takes a library file and at least one audio file");
        return add(args[1], std::vector<std::string>(args.begin() + 2, args.end()), out, err);
    }
    return sonavo::cli::usageError(self, err, "unknown subcommand '" + args[0] + "'");
}

} // namespace

SONAVO_CLI_COMMAND(library, {"library",
                             "library dump FILE.mbk | library add FILE.mbk PATH... "
                             "[--mountinfo FILE] [--sysfs DIR] [--dev-disk DIR]",
                             "prints a media library as JSON lines (drives, then entries in path order), or "
                             "adds audio files to it; a library read only in part is reported (ok false) and "
                             "never written; the options match its drives with another mount table",
                             run})
