// sonavo-cli library: reads and extends a media library file as the program does.
#include "cli_command.h"

#include "audio/engine/backend.h"
#include "audio/engine/engine.h"
#include "audio/player.h"
#include "library/medienbib.h"
#include "library/searchtool.h"
#include "library/suche.h"
#include "platform/atomic_file.h"
#include "platform/volumes.h"
#include "playlist/engine_duration_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using namespace sonavo::library;
using nlohmann::json;

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Any type other than file or url is printed as "undef".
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
    // Runs before the member frees the source, so the globally installed source is cleared before
    // it is deleted; nothing is cleared when no source was made.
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
    // Fields no option sets keep the VolumeSystem defaults.
    sonavo::platform::VolumeSystem system;
    bool given = false;
    sonavo::cli::CommandArgs rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Every other argument is kept, in its order, for the caller.
        if (option != "--mountinfo" && option != "--sysfs" && option != "--dev-disk") {
            rest.push_back(option);
            continue;
        }
        // An option in last position, with no value after it, fails here.
        if (i + 1 >= args.size()) {
            problem = option + " needs a value";
            return false;
        }
        // ++i consumes the value so the loop does not take it as an argument.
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
    // Only when at least one option was given is a source made and installed; otherwise the
    // system's volumes stay in use.
    if (given) {
        source = MakePlatformVolumeSource(system);
        SetVolumeSource(source.get());
    }
    return true;
}

// Prints drives, then entries, then a result line; a file read only in part still prints what was
// read, but the result is ok false and the exit code is a failure.
int dump(const std::string& file, std::ostream& out, std::ostream& err)
{
    TMedienBib bib;
    // The load's job has to finish before the library is read, hence WaitForJob right after it.
    const bool loaded = bib.LoadFromFile(QString::fromStdString(file));
    bib.WaitForJob();
    const bool ok = loaded && !bib.LastLoadIncomplete();
    // A file that could not be loaded at all gets no message here, only the ok false result.
    if (loaded && !ok) err << "sonavo-cli library: " << file << " could only be read in part\n";
    for (const TDrive& d : bib.GetUsedDrivesList())
        out << json{{"kind", "drive"},           {"id", d.ID},         {"serial", d.SerialNr},
                    {"drive", utf8(d.Drive)},    {"typ", utf8(d.Typ)}, {"name", utf8(d.Name)},
                    {"oldchar", utf8(d.OldChar)}}
                   .dump(-1, ' ', false, json::error_handler_t::replace)
            << "\n";
    // Entries come in PfadListe order.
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

void writeFailure(std::ostream& err, const std::string& file, const TSaveResult& saved)
{
    err << "sonavo-cli library: cannot write " << file;
    // The system error text is added only when an errno was recorded.
    if (saved.Errno != 0) err << ": " << sonavo::platform::WriteErrorText(saved.Errno).toStdString();
    err << "\n";
}

// Saves the library; false when it could not be written or left entries out (the file then holds
// less than the library).
bool save(TMedienBib& bib, const std::string& file, std::ostream& err)
{
    // Skipped entries make the save count as failed even when the file was written.
    const TSaveResult saved = bib.SaveToFile(QString::fromStdString(file));
    if (saved.SkippedEntries > 0)
        err << "sonavo-cli library: " << saved.SkippedEntries << " entries have no drive and were left out\n";
    if (!saved.Ok) writeFailure(err, file, saved);
    return saved.Ok && saved.SkippedEntries == 0;
}

int add(const std::string& file, const std::vector<std::string>& paths, std::ostream& out, std::ostream& err)
{
    const QString libraryFile = QString::fromStdString(file);
    TMedienBib bib;
    // A missing library file is not an error: add then starts a new library and creates it on
    // save.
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
        // The absolute path is what the duplicate checks and the library compare against.
        const QString path = QFileInfo(QString::fromStdString(p)).absoluteFilePath();
        json line{{"kind", "file"}, {"path", utf8(path)}};
        // The update list is checked too, so a path given twice in one call is added once.
        if (bib.AudioFileExists(path) || bib.UpdateListContains(path)) {
            line["added"] = false;
            line["reason"] = "already in the library";
        } else {
            auto* f = new TAudioFile;
            const TMyAudioError e = f->GetAudioData(path);
            // The read result is recorded on the line whatever it is.
            line["error"] = int(e);
            // Only a missing file is dropped here; other read errors still offer the entry to the
            // library, which may refuse it.
            if (e == AUDIO_FILEERR_NoFile) {
                delete f;
                line["added"] = false;
                line["reason"] = "no such file";
            } else {
                const std::string display = utf8(f->AudioDataString());
                if (bib.AddToUpdateList(f)) {
                    line["added"] = true;
                    line["display"] = display;
                    ++added;
                } else {
                    line["added"] = false;
                    line["reason"] = "not an audio file";
                }
            }
        }
        out << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    }
    // Merges the pending files into the library and waits for that job before saving; the file is
    // saved even when nothing was added.
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    const bool ok = save(bib, file, err);
    out << json{{"kind", "result"}, {"ok", ok}, {"added", added}, {"count", bib.Count()}}.dump() << "\n";
    return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
}

// Loads an existing library file; false (with the result line written) when it cannot be read whole.
bool loadExisting(TMedienBib& bib, const std::string& file, bool mustExist, std::ostream& out,
                  std::ostream& err)
{
    const QString libraryFile = QString::fromStdString(file);
    // With mustExist false, a missing file gives true and an empty library, with no result line.
    if (!QFileInfo::exists(libraryFile)) {
        if (!mustExist) return true;
        err << "sonavo-cli library: " << file << " does not exist\n";
    } else {
        const bool loaded = bib.LoadFromFile(libraryFile);
        bib.WaitForJob();
        // Never replace a file that could not be read as a library.
        if (loaded && !bib.LastLoadIncomplete()) return true;
        err << "sonavo-cli library: " << file << " is not a readable library file\n";
    }
    out << json{{"kind", "result"}, {"ok", false}}.dump() << "\n";
    return false;
}

// The mask of the library's file search: the player's playable extensions. They depend on the
// decoders only, so the player asks an engine without sound devices: opening the real ones costs
// a quarter of a second and leaves the engine's thread polling for the whole scan.
QString playableMask()
{
    // Uses an offline backend so that no sound device is opened just to learn the extensions.
    sonavo::audio::engine::Engine engine(std::make_unique<sonavo::audio::engine::OfflineBackend>());
    sonavo::audio::TPlayer player(engine);
    player.InitBassEngine(0, 0, 0, 0, nullptr, nullptr, "");
    return QString::fromStdString(player.GenerateMedienBibStFilter());
}

int scan(const std::string& file, const std::vector<std::string>& folders, std::ostream& out,
         std::ostream& err)
{
    TMedienBib bib;
    // Scanning into a file that does not exist yet starts a new library.
    if (!loadExisting(bib, file, false, out, err)) return sonavo::cli::ExitFailure;
    // Progress is printed only when stderr is a terminal, so redirected output stays free of it.
    const bool terminal = isatty(fileno(stderr));
    TSearchTool tool;
    tool.SetMask(playableMask());
    tool.ListFiles = false;
    tool.ListDirs = false;
    // Tags are read on every core while the search still walks the folders: the files are
    // independent, and the search alone keeps one core busy.
    struct
    {
        std::mutex lock;
        std::condition_variable more;
        QStringList files;
        qsizetype next = 0;
        // Lets the search skip notify_one when no worker is asleep.
        int waiting = 0; // workers asleep on more
        // Cleared once every folder has been searched; workers then exit as soon as the queue is
        // drained.
        bool searching = true;
    } queue;
    // Counts files read so far, for the progress line only.
    std::atomic<qsizetype> done{0};
    using TRead = std::vector<std::pair<qsizetype, TAudioFile*>>;
    // Each worker fills its own vector, so storing results needs no lock; the queue index kept
    // with each file restores the search order later.
    auto worker = [&](TRead& read) {
        for (;;) {
            QString path;
            qsizetype i = 0;
            {
                std::unique_lock lock(queue.lock);
                ++queue.waiting;
                // Wakes when a file is waiting or the search has ended.
                queue.more.wait(lock, [&] { return queue.next < queue.files.size() || !queue.searching; });
                --queue.waiting;
                // Reached with nothing queued only after the search ended, so returning here means
                // all work is done.
                if (queue.next >= queue.files.size()) return;
                // Taking the index under the lock gives each queued file to exactly one worker.
                i = queue.next++;
                path = queue.files[i];
            }
            auto* f = new TAudioFile;
            f->GetAudioData(path);
            read.emplace_back(i, f);
            ++done;
        }
    };
    // Between 1 and 8 workers; a hardware_concurrency of 0 gives 1.
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<TRead> reads(n);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t)
        threads.emplace_back(worker, std::ref(reads[t]));
    // One search reports each file once; a folder given twice, or inside another, may repeat it.
    QSet<QString> seen;
    qsizetype foundCount = 0;
    QObject::connect(&tool, &TSearchTool::SearchMessage, [&](int message, int, const QString& text) {
        // Skips other messages, files already in the library and files this scan has queued
        // already.
        if (message != WM_SEARCHTOOL_FOUND || bib.AudioFileExists(text) || seen.contains(text)) return;
        seen.insert(text);
        bool wake = false;
        {
            std::lock_guard lock(queue.lock);
            queue.files.append(text);
            wake = queue.waiting > 0;
        }
        if (wake) queue.more.notify_one();
        ++foundCount;
        // The found count is updated every 100 files.
        if (terminal && foundCount % 100 == 0)
            std::fprintf(stderr, "\r%lld Audiodateien gefunden", static_cast<long long>(foundCount));
    });
    for (const std::string& folder : folders) {
        QString root = QDir(QString::fromStdString(folder)).absolutePath();
        // A trailing slash is added before the path is handed to SearchFiles.
        if (!root.endsWith(u'/')) root += u'/';
        tool.SearchFiles(root, tool.Mask(), true, false);
    }
    {
        std::lock_guard lock(queue.lock);
        queue.searching = false;
    }
    queue.more.notify_all();
    // While workers still read, the count is refreshed every 200 ms; foundCount no longer changes
    // at this point.
    while (terminal && done.load() < foundCount) {
        std::fprintf(stderr, "\r%lld von %lld Audiodateien gelesen   ", static_cast<long long>(done.load()),
                     static_cast<long long>(foundCount));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (std::thread& t : threads)
        t.join();
    if (terminal)
        std::fprintf(stderr, "\r%lld Audiodateien gelesen            \n", static_cast<long long>(foundCount));
    // In the order the search found them.
    std::vector<TAudioFile*> entries(size_t(foundCount), nullptr);
    for (const TRead& read : reads)
        for (const auto& [i, f] : read)
            entries[size_t(i)] = f;
    // Added in search order, as in the program's own scan.
    for (TAudioFile* f : entries)
        bib.AddToUpdateList(f);
    // Counts what the update list accepted, taken before the merge empties it into the library.
    const int added = bib.UpdateListCount();
    bib.NewFilesUpdate(false);
    bib.WaitForJob();
    const bool ok = save(bib, file, err);
    out << json{{"kind", "result"}, {"ok", ok}, {"added", added}, {"count", bib.Count()}}.dump() << "\n";
    return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
}

// Refresh or clean-up: the job's last signal gives the counts; the file is saved only when the
// job changed the library.
int job(const std::string& file, bool refresh, std::ostream& out, std::ostream& err)
{
    TMedienBib bib;
    if (!loadExisting(bib, file, true, out, err)) return sonavo::cli::ExitFailure;
    TAktualisierenCounts c;
    int removed = 0;
    // The handlers only copy the counts from the job's final signals.
    QObject::connect(&bib, &TMedienBib::RefreshDone, [&](const TAktualisierenCounts& counts) { c = counts; });
    QObject::connect(&bib, &TMedienBib::CleanUpDone, [&](int n) { removed = n; });
    // WaitForJob is called only when the job started; otherwise the counts stay zero.
    if (refresh ? bib.Aktualisieren() : bib.Aufraeumen()) bib.WaitForJob();
    const bool changed = bib.Changed();
    // An unchanged library is not written and counts as ok; saved reports whether a write
    // happened.
    const bool ok = !changed || save(bib, file, err);
    json result{{"kind", "result"}, {"ok", ok}, {"saved", changed && ok}, {"count", bib.Count()}};
    if (refresh) {
        result["updated"] = c.Updated;
        result["notfound"] = c.NotFound;
    } else {
        result["removed"] = removed;
    }
    out << result.dump() << "\n";
    return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
}

int search(const sonavo::cli::Command& self, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err)
{
    TSearchSettings settings;
    bool back = false;
    std::optional<long> from;
    // The whole string must be a number: trailing text or an empty string fails.
    auto number = [](const std::string& s, long& v) {
        char* end = nullptr;
        v = std::strtol(s.c_str(), &end, 10);
        return !s.empty() && end && *end == '\0';
    };
    // args[0] is the library file; options start after it.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last is not matched and ends as an unknown
        // option.
        const bool hasValue = i + 1 < args.size();
        auto text = [&] { return QString::fromStdString(args[++i]); };
        if (a == "--case") {
            settings.CBoxGrossKlein = true;
        } else if (a == "--back") {
            back = true;
        } else if (hasValue && a == "--terms") {
            settings.Begriffe = text();
        } else if (hasValue && a == "--artist") {
            settings.Interpret = text();
        } else if (hasValue && a == "--title") {
            settings.Titel = text();
        } else if (hasValue && a == "--album") {
            settings.Album = text();
        } else if (hasValue && (a == "--year" || a == "--from")) {
            long v = 0;
            // --year must lie in 0..9999 and --from in -1..INT32_MAX.
            if (!number(args[++i], v) || v < (a == "--year" ? 0 : -1) ||
                v > (a == "--year" ? 9999 : INT32_MAX))
                return sonavo::cli::usageError(self, err, a + " needs a number");
            if (a == "--year")
                settings.Jahr = int(v);
            else
                from = v;
        } else {
            return sonavo::cli::usageError(self, err, "unknown search option '" + a + "'");
        }
    }
    TMedienBib bib;
    if (!loadExisting(bib, args[0], true, out, err)) return sonavo::cli::ExitFailure;
    // F3 (or Shift+F3) from N: the hits after (before) item N; without N, every hit.
    const int start = from ? int(std::min<long>(*from, bib.Count())) : (back ? bib.Count() : -1);
    const TSearchOpt opt = back ? soBack : soNext;
    int hits = 0;
    // Each search continues from the previous hit until Suche gives a negative index.
    for (int at = bib.Suche(settings, start, opt); at >= 0; at = bib.Suche(settings, at, opt)) {
        // The hit index refers to AudioListe, not to the PfadListe order that dump prints.
        const TAudioFile* f = bib.AudioListe(at);
        out << json{{"kind", "hit"},
                    {"index", at},
                    {"path", utf8(f->Pfad())},
                    {"display", utf8(f->AudioDataString())}}
                   .dump(-1, ' ', false, json::error_handler_t::replace)
            << "\n";
        ++hits;
    }
    out << json{{"kind", "result"}, {"ok", true}, {"hits", hits}}.dump() << "\n";
    return sonavo::cli::ExitOk;
}

int run(const sonavo::cli::CommandArgs& givenArgs, std::ostream& out, std::ostream& err)
{
    // The engine duration probe is put in place before any library work.
    sonavo::playlist::UseEngineDurationProbe();
    const sonavo::cli::Command& self = *sonavo::cli::findCommand("library");
    sonavo::cli::CommandArgs args = givenArgs;
    InstalledVolumes volumes;
    std::string problem;
    // Volume options are taken from every subcommand's arguments, wherever they appear, before the
    // subcommand name is read.
    if (!takeVolumeOptions(args, volumes.source, problem)) return sonavo::cli::usageError(self, err, problem);
    if (args.empty()) return sonavo::cli::usageError(self, err, "missing subcommand");
    // The unique_ptr lives until run returns, so the application object lasts for the whole
    // subcommand; it is null when one existed already.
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
    if (args[0] == "scan") {
        if (args.size() < 3)
            return sonavo::cli::usageError(self, err, "scan takes a library file and folders");
        return scan(args[1], std::vector<std::string>(args.begin() + 2, args.end()), out, err);
    }
    if (args[0] == "refresh" || args[0] == "clean") {
        if (args.size() != 2) return sonavo::cli::usageError(self, err, args[0] + " takes one library file");
        return job(args[1], args[0] == "refresh", out, err);
    }
    if (args[0] == "search") {
        if (args.size() < 2) return sonavo::cli::usageError(self, err, "search takes a library file");
        // search gets the library file followed by its options.
        return search(self, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    return sonavo::cli::usageError(self, err, "unknown subcommand '" + args[0] + "'");
}

} // namespace

// Registered at static initialisation, so findCommand("library") in run always finds this command.
SONAVO_CLI_COMMAND(
    library, {"library",
              "library dump FILE.mbk | library add FILE.mbk PATH... | library scan FILE.mbk FOLDER... | "
              "library refresh FILE.mbk | library clean FILE.mbk | library search FILE.mbk [--terms T] "
              "[--artist A] [--title T] [--album A] [--year Y] [--case] [--from N] [--back]; dump and add "
              "also take [--mountinfo FILE] [--sysfs DIR] [--dev-disk DIR]",
              "prints a media library as JSON lines (drives, then entries in path order), adds audio "
              "files or whole folders to it, re-reads changed files, removes missing ones, or searches it; "
              "a library read only in part is reported (ok false) and never written",
              run})
