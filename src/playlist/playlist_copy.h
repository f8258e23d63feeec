// Copying the audio files of a playlist into one folder (a USB stick, typically), under names that
// sort in playlist order if wanted, with a playlist file for the copies.
#pragma once

#include "library/audiofile.h"
#include "settings/dialog_settings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sonavo::playlist {

using sonavo::library::TAudioFile;
using sonavo::settings::TReplacePattern;

// The failure codes of a file copy, in the numbering the error box texts use.
enum TCopyErrorCode : int
{
    ceFileNotFound = 2, // the source vanished
    cePathNotFound = 3, // the target folder is gone, or the path is too long
    ceTooManyOpenFiles = 4,
    ceAccessDenied = 5,   // also a read-only medium
    ceNotEnoughSpace = 8, // the target is full (or over its quota)
};
// Other system errors are reported as kCopyErrorSystemBase + errno.
inline constexpr int kCopyErrorSystemBase = 10000;

// The error box text of a failed copy (code as reported to TCopyExEvents::CopyError).
QString CopyErrorText(int ACode);

// What a run tells its owner and asks it. Called in order on the thread that owns the TCopyEx when
// the run was started with Start, on the running thread with Run. A missing question counts as
// "Abbrechen".
struct TCopyExEvents
{
    std::function<void()> Cancelled;                                  // cancelled inside a file copy
    std::function<bool(const QString& ASource)> NotFound;             // true: go on with the next
    std::function<bool(const QString& ASource)> CopyOverItself;       // true: go on with the next
    std::function<void(int AIndex, const QString& ASource)> Progress; // before entry AIndex (0-based)
    std::function<void(bool ACancelled)> Finished;                    // the end of every run
    std::function<void(const QString& AErrorText)> PlaylistFileError; // the playlist file was not written
    std::function<bool(int ACode)> CopyError;                         // true: go on with the next
};

// The name of the copy of an entry: the renaming rule with number ANumber (1-based) padded to
// AWidth digits, blanks replaced if so set, and made valid on FAT file systems (no :*?"<>|\, no
// control characters, no trailing dots or blanks, at most 255 characters).
QString CopyTargetName(const TAudioFile& AEntry, TReplacePattern APattern, int ANumber, int AWidth,
                       bool ASpaceReplace);
// Decimal digits of a count (at least 1).
int NumberWidth(int ACount);
// The playlist file's name without extension: "0 - Playlist", "00_-_Playlist", ...
QString PlaylistFileBaseName(int AWidth, bool ASpaceReplace);

// The result of copying one file.
struct TFileCopyResult
{
    bool Ok = false;
    bool Cancelled = false; // the cancel flag was seen during the copy
    int Code = 0;           // TCopyErrorCode or kCopyErrorSystemBase + errno
    int Errno = 0;
};

// Copies ASource to ADestination through a temporary file in the target folder that is renamed
// when complete, so the final name holds either the old file or the whole new one. The copy keeps
// the source's modification time. ACancel is checked between blocks; ABlockCancelled is called once
// when it ends the copy.
TFileCopyResult CopyFileAtomic(const QString& ASource, const QString& ADestination,
                               const std::atomic<bool>& ACancel,
                               const std::function<void()>& ABlockCancelled = {});

// A copy job and its worker. One job runs at a time in the whole program.
class TCopyEx : public QObject
{
    Q_OBJECT
public:
    explicit TCopyEx(QObject* AParent = nullptr);
    // Cancels a running worker and waits for it (its questions are answered with "Abbrechen").
    ~TCopyEx() override;
    TCopyEx(const TCopyEx&) = delete;
    TCopyEx& operator=(const TCopyEx&) = delete;

    // The job. SetJob takes copies of the file entries (stations are left out) in order.
    std::vector<std::unique_ptr<TAudioFile>> SourceFiles;
    QString DestinationDirectoy;
    TReplacePattern ReplacePattern = sonavo::settings::rp_NoRename;
    bool CreateM3u = false;
    bool SpaceReplace = false;
    // SetJob also clears the cancel flag.
    void SetJob(const std::vector<std::unique_ptr<TAudioFile>>& AEntries,
                const sonavo::settings::TCopyExSettings& ASettings);

    TCopyExEvents Events;

    // Starts a worker thread on the job, which it takes over; false when a job runs already or
    // the job has no entries.
    bool Start();
    // Runs the job on this thread; true when it was not cancelled.
    bool Run();
    void Cancel() { FCancel.store(true); }
    void ResetCancel() { FCancel.store(false); }
    bool CancelRequested() const { return FCancel.load(); }
    // Whether any copy job of the program runs now.
    static bool Running();
    // The entry being copied (1-based) and the entry count of the current or last run.
    int Current() const { return FCurrent.load(); }
    int Total() const { return FTotal.load(); }

private:
    struct TJob;
    bool RunJob(TJob& AJob, bool AOnOwnerThread);
    void JoinWorker();

    std::atomic<bool> FCancel{false};
    std::atomic<int> FCurrent{0};
    std::atomic<int> FTotal{0};
    std::thread FWorker;
    std::mutex FDoneMutex;
    std::condition_variable FDoneCond;
    bool FDone = true;
};

} // namespace sonavo::playlist
