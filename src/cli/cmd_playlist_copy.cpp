// sonavo-cli playlist copy: the playlist copy job without a window. Missing files and files that
// would be copied over themselves are skipped, as the dialog's "OK" does; a failed copy ends the run.
// Ctrl+C cancels, also inside a running file copy.
#include "cmd_playlist_copy.h"

#include "cli_command.h"

#include "playlist/playlist.h"
#include "playlist/playlist_copy.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <ostream>
#include <unistd.h>

namespace {

using sonavo::playlist::TCopyEx;

// The job that Ctrl+C should cancel. It is set only while Run executes, and it is atomic so the
// signal handler reads a whole pointer.
std::atomic<TCopyEx*> sInterruptTarget{nullptr};

// Installed as the SIGINT handler; it does nothing but ask the current job, if there is one, to
// cancel.
extern "C" void OnInterrupt(int)
{
    if (TCopyEx* job = sInterruptTarget.load()) job->Cancel();
}

std::string jsonLine(const nlohmann::ordered_json& j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

// Connects the job's events to JSON lines, builds the job from the playlist and the options, and
// makes sure the target folder exists. It then runs the copy with SIGINT routed to Cancel. Every
// reported problem makes the result false.
int runPlaylistCopy(const QString& target, int rename, bool spaceReplace, bool m3u,
                    sonavo::playlist::TPlaylist& playlist, std::ostream& out, std::ostream& err)
{
    using namespace sonavo::playlist;
    TCopyEx job;
    // The progress counter goes to stderr only when stderr is a terminal, so redirected output
    // stays line-based. The JSON records always go to out.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    int problems = 0;
    job.Events.Progress = [&](int i, const QString& source) {
        if (terminal) err << "\rKopiere " << (i + 1) << " von " << job.Total() << "   " << std::flush;
        out << jsonLine({{"event", "copy"}, {"index", i}, {"path", source.toStdString()}}) << "\n";
    };
    // Returning true skips the missing file and goes on, but it still counts as a problem for the
    // result.
    job.Events.NotFound = [&](const QString& source) {
        ++problems;
        out << jsonLine({{"event", "notfound"}, {"path", source.toStdString()}}) << "\n";
        return true;
    };
    job.Events.CopyOverItself = [&](const QString& source) {
        ++problems;
        out << jsonLine({{"event", "self"}, {"path", source.toStdString()}}) << "\n";
        return true;
    };
    // Returning false ends the run at the first copy error.
    job.Events.CopyError = [&](int code) {
        ++problems;
        out << jsonLine({{"event", "error"}, {"code", code}, {"text", CopyErrorText(code).toStdString()}})
            << "\n";
        return false;
    };
    job.Events.PlaylistFileError = [&](const QString& text) {
        ++problems;
        out << jsonLine({{"event", "m3uerror"}, {"text", text.toStdString()}}) << "\n";
    };
    sonavo::settings::TCopyExSettings s;
    s.Ordner = target;
    s.ReplacePattern = rename;
    s.SpaceReplace = spaceReplace;
    s.CreateM3u = m3u;
    // SetJob fills SourceFiles and DestinationDirectoy from the playlist entries and the settings.
    // An empty SourceFiles means no file entry was found.
    job.SetJob(playlist.GetPlaylistListe(), s);
    if (job.SourceFiles.empty()) {
        err << "sonavo-cli playlist: Es wurden keine Audiodateien gefunden!\n";
        out << jsonLine({{"result", false}}) << "\n";
        return sonavo::cli::ExitFailure;
    }
    // mkpath also creates any missing parent folders of the target.
    if (!QFileInfo(job.DestinationDirectoy).isDir() && !QDir().mkpath(job.DestinationDirectoy)) {
        err << "sonavo-cli playlist: Der Zielordner konnte nicht angelegt werden!\n";
        out << jsonLine({{"result", false}}) << "\n";
        return sonavo::cli::ExitFailure;
    }
    // The target is published before the handler is installed, and cleared only after the old
    // handler is restored, so a Ctrl+C never reaches a job that is gone.
    sInterruptTarget.store(&job);
    struct sigaction sa = {};
    struct sigaction old = {};
    sa.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &sa, &old);
    const bool finished = job.Run();
    ::sigaction(SIGINT, &old, nullptr);
    sInterruptTarget.store(nullptr);
    if (terminal) err << "\n";
    // Success needs a run that was not cancelled and no reported problem, so a skipped missing
    // file makes the result false even though the run completed.
    const bool ok = finished && problems == 0;
    out << jsonLine({{"result", ok}, {"cancelled", !finished}, {"entries", job.Total()}}) << "\n";
    return ok ? sonavo::cli::ExitOk : sonavo::cli::ExitFailure;
}
