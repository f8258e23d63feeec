/*
 * Copies the audio files of playlist entries into one folder. CopyTargetName builds FAT-valid
 * names, and CopyFileAtomic writes each copy to a temporary file that is renamed into place.
 * TCopyEx takes a snapshot of the job from SetJob and runs it with RunJob, either on the calling
 * thread (Run) or on a worker thread (Start). The process-wide sRunning flag lets only one job run
 * at a time. On a worker, every report and question reaches Events through a blocking queued call
 * on the owner's thread. After the loop, unless the run was cancelled, an .m3u or .m3u8 file for
 * the copies is written.
 */
#include "playlist/playlist_copy.h"

#include "platform/atomic_file.h"
#include "platform/cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavo::playlist {

using namespace sonavo::settings;

namespace {

// Set by compare_exchange in Start and Run, and cleared by RunJob just before Finished is
// reported.
std::atomic<bool> sRunning{false};

const QString kGoOnOrAbort = QStringLiteral("\n\"OK\" setzt fort; \"Abbrechen\" bricht ab");

// FAT counts UTF-16 units, ext4 and most others bytes: a name has to fit both.
constexpr int kMaxNameLength = 255;

// Both limits are checked: 200 characters of "ä" are 200 UTF-16 units but 400 UTF-8 bytes, so that
// name fails.
bool FitsNameLimits(const QString& s)
{
    return s.size() <= kMaxNameLength && s.toUtf8().size() <= kMaxNameLength;
}

// Shortens the part before the extension until the name fits, never splitting a surrogate pair.
QString ShortenName(const QString& name)
{
    if (FitsNameLimits(name)) return name;
    const int dot = name.lastIndexOf(u'.');
    // An extension is kept only when the dot is not the first character and the extension, dot
    // included, has at most 16 characters; ".mp3" counts 4, while ".hidden" alone keeps none.
    const bool keepExt = dot > 0 && name.size() - dot <= 16;
    QString base = keepExt ? name.left(dot) : name;
    const QString ext = keepExt ? name.mid(dot) : QString();
    while (!base.isEmpty() && !FitsNameLimits(base + ext)) {
        base.chop(1);
        // If the last unit left is a high surrogate, its low half was just cut, so the orphan goes
        // too.
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    while (!base.isEmpty() && (base.back() == u' ' || base.back() == u'.'))
        base.chop(1);
    // If nothing of the base is left, "_" stands in for it, so the name is never just the
    // extension.
    return base.isEmpty() ? QStringLiteral("_") + ext : base + ext;
}

// Valid on FAT, the usual file system of a stick, and so everywhere else.
QString FatValidName(const QString& name)
{
    QString r = sonavo::library::ValidFilename(name);
    // Control characters 0x00 to 0x1F and DEL become '_'.
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
    while (!r.isEmpty() && (r.back() == u' ' || r.back() == u'.'))
        r.chop(1);
    if (r.isEmpty()) r = QStringLiteral("_");
    // Shortening runs last, because the replacements above keep the length unchanged.
    return ShortenName(r);
}

// sourceSide tells a vanished source file apart from a missing target folder when the errno is
// ENOENT. Any unmapped errno e becomes 10000 + e.
int CodeFromErrno(int e, bool sourceSide)
{
    switch (e) {
    case ENOENT:
        return sourceSide ? ceFileNotFound : cePathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return cePathNotFound;
    case EMFILE:
    case ENFILE:
        return ceTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return ceAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return ceNotEnoughSpace;
    default:
        return kCopyErrorSystemBase + e;
    }
}

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// A name in the target folder that no copy uses, short so that it fits where the final name fits.
QString TemporaryNameFor(const QString& destination)
{
    // The process id and a counter give each call a new name, within one process and across
    // processes. The name lies in the destination's folder, so the final rename stays on one file
    // system.
    static std::atomic<unsigned> counter{0};
    const QString folder = QFileInfo(destination).absolutePath();
    return folder + QStringLiteral("/.sonavo-%1-%2.part").arg(::getpid()).arg(counter.fetch_add(1));
}

// Owns a descriptor: reset closes it and ignores errors, close reports them.
class Fd
{
public:
    explicit Fd(int fd = -1) : FFd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return FFd; }
    void reset()
    {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    // Closes and reports the error of the close (NFS and FAT can report a full disk only here).
    int close()
    {
        const int fd = FFd;
        FFd = -1;
        // Returns 0 when no descriptor was held.
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int FFd;
};

enum class CopyPath
{
    CopyFileRange,
    SendFile,
    ReadWrite
};

// Copies the whole of `in` to `out` in blocks, checking the cancel flag before each; 0, -1 when
// cancelled, or the errno of the failure.
int CopyData(int in, int out, const std::atomic<bool>& cancel)
{
    // Each block is at most 8 MiB, so the cancel flag is seen at least every 8 MiB. With null
    // offsets, copy_file_range and sendfile advance the files' own offsets.
    constexpr size_t kBlock = size_t(8) << 20;
    CopyPath path = CopyPath::CopyFileRange;
    bool copiedAny = false;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        if (cancel.load()) return -1;
        ssize_t n = 0;
        if (path == CopyPath::CopyFileRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kBlock, 0);
            // Switching to the next method is allowed only before any data has moved; after that,
            // the same errors are returned as failures.
            if (n < 0 && !copiedAny &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                 errno == EBADF)) {
                path = CopyPath::SendFile;
                continue;
            }
        } else if (path == CopyPath::SendFile) {
            // sendfile takes the output descriptor first.
            n = ::sendfile(out, in, nullptr, kBlock);
            if (n < 0 && !copiedAny && (errno == EINVAL || errno == ENOSYS)) {
                path = CopyPath::ReadWrite;
                continue;
            }
        } else {
            constexpr size_t kBuffer = size_t(1) << 20;
            // The 1 MiB buffer is allocated once, on the first read.
            if (!buffer) buffer = std::make_unique<char[]>(kBuffer);
            n = ::read(in, buffer.get(), kBuffer);
            if (n > 0) {
                ssize_t done = 0;
                // Loops over short writes; EINTR retries the rest of the block.
                while (done < n) {
                    const ssize_t w = ::write(out, buffer.get() + done, size_t(n - done));
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        return errno;
                    }
                    done += w;
                }
            }
        }
        if (n < 0) {
            // An interrupted call is retried after the cancel flag is checked again.
            if (errno == EINTR) continue;
            return errno;
        }
        // Zero bytes means end of input, which is success; an empty source ends at once.
        if (n == 0) return 0;
        copiedAny = true;
    }
}

// Matches on device and inode, so hard links and different spellings of one path are caught. It is
// false when either file is missing, as for a target not yet written.
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    if (::stat(NativePath(a).constData(), &sa) != 0 || ::stat(NativePath(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What Windows calls setting the attributes to normal: a read-only file becomes writable.
void MakeWritable(const QString& path)
{
    struct stat st
    {
    };
    const QByteArray p = NativePath(path);
    // Only a regular file lacking the owner's write bit is changed; other mode bits stay, and
    // failures are ignored.
    if (::stat(p.constData(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::chmod(p.constData(), (st.st_mode & 07777) | S_IWUSR);
}

// With Dauer 215, artist "A", title "B", album "C" and year "1999", the line is "#EXTINF:215,A - B
// [C] [1999]". An empty year or a year of "0" is left out.
QString ExtInfLine(const TAudioFile& f)
{
    QString s = QStringLiteral("#EXTINF:") + QString::number(f.Dauer()) + u',' + f.Artist() +
                QStringLiteral(" - ") + f.Titel();
    if (!f.Album().isEmpty()) s += QStringLiteral(" [") + f.Album() + u']';
    if (!f.Year().isEmpty() && f.Year() != u"0") s += QStringLiteral(" [") + f.Year() + u']';
    return s;
}

} // namespace

QString CopyErrorText(int ACode)
{
    switch (ACode) {
    case ceFileNotFound:
        return QStringLiteral("Audiodatei nicht gefunden!") + kGoOnOrAbort;
    case cePathNotFound:
        return QStringLiteral("Pfad nicht gefunden!") + kGoOnOrAbort;
    case ceTooManyOpenFiles:
        return QStringLiteral("Zu viele Dateien geöffnet!") + kGoOnOrAbort;
    case ceAccessDenied:
        return QStringLiteral("Zugriff verweigert!") + kGoOnOrAbort;
    case ceNotEnoughSpace:
        return QStringLiteral("Nicht genügend Speicherplatz!") + kGoOnOrAbort;
    default:
        // This branch covers system error codes, e.g. errno 13 reported as 10013.
        return QStringLiteral("Unbekannter Fehler: %1").arg(ACode) + kGoOnOrAbort;
    }
}

int NumberWidth(int ACount)
{
    int w = 1;
    // Examples: 9 gives 1, 10 gives 2, 120 gives 3; zero and negative counts give 1.
    for (int n = ACount; n >= 10; n /= 10)
        ++w;
    return w;
}

QString PlaylistFileBaseName(int AWidth, bool ASpaceReplace)
{
    // Width 3 gives "000 - Playlist", or "000_-_Playlist" with blanks replaced.
    return QString(AWidth, u'0') +
           (ASpaceReplace ? QStringLiteral("_-_Playlist") : QStringLiteral(" - Playlist"));
}

QString CopyTargetName(const TAudioFile& AEntry, TReplacePattern APattern, int ANumber, int AWidth,
                       bool ASpaceReplace)
{
    // Number 7 at width 3 gives "007".
    const QString number = QStringLiteral("%1").arg(ANumber, AWidth, 10, QLatin1Char('0'));
    QString name;
    switch (APattern) {
    case rp_OriginalNumbered:
        name = number + QStringLiteral(" - ") + AEntry.Dateiname();
        break;
    case rp_Playlist:
        name = AEntry.FilenameForUSBCopy();
        break;
    case rp_Numbered:
        name = number + QStringLiteral(" - ") + AEntry.FilenameForUSBCopy();
        break;
    case rp_NoRename:
    default:
        name = AEntry.Dateiname();
        break;
    }
    // Blanks are replaced before the FAT cleanup, so that cleanup and the shortening apply to the
    // final name.
    if (ASpaceReplace) name.replace(u' ', u'_');
    return FatValidName(name);
}

TFileCopyResult CopyFileAtomic(const QString& ASource, const QString& ADestination,
                               const std::atomic<bool>& ACancel, const std::function<void()>& ABlockCancelled)
{
    TFileCopyResult r;
    auto fail = [&r](int e, bool sourceSide) {
        r.Errno = e;
        r.Code = CodeFromErrno(e, sourceSide);
        return r;
    };
    Fd in(::open(NativePath(ASource).constData(), O_RDONLY | O_CLOEXEC));
    // Failures to open or stat the source are mapped as source-side errors.
    if (in.get() < 0) return fail(errno, true);
    struct stat st
    {
    };
    if (::fstat(in.get(), &st) != 0) return fail(errno, true);
    // A directory source reaches CopyFileAtomic's caller as kCopyErrorSystemBase + EISDIR.
    if (S_ISDIR(st.st_mode)) return fail(EISDIR, true);

    // A fresh name: never an existing file or a link someone put there (a name left by a killed run
    // is passed over).
    QByteArray tmpPath;
    int fd = -1;
    // Up to 100 fresh names are tried. EEXIST moves on to the next counter value; any other error
    // stops the search.
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        tmpPath = NativePath(TemporaryNameFor(ADestination));
        fd = ::open(tmpPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(errno, false);
    Fd out(fd);
    // Closes before unlinking; the destination itself is never touched on failure.
    auto discard = [&] {
        out.reset();
        ::unlink(tmpPath.constData());
    };

    const int e = CopyData(in.get(), out.get(), ACancel);
    // On cancel the callback runs first; the result then has Cancelled true, Ok false and Code 0.
    if (e == -1) {
        discard();
        r.Cancelled = true;
        if (ABlockCancelled) ABlockCancelled();
        return r;
    }
    if (e != 0) {
        discard();
        return fail(e, false);
    }
    // Keeps the source's access and modification times; a failure here is ignored.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // On the stick before the name: a stick pulled now leaves the old file, not an empty new one.
    if (::fdatasync(out.get()) != 0 && errno != EINVAL && errno != EROFS) {
        const int se = errno;
        discard();
        return fail(se, false);
    }
    // A close error after the sync still fails the copy and removes the temporary file.
    if (const int ce = out.close(); ce != 0) {
        ::unlink(tmpPath.constData());
        return fail(ce, false);
    }
    // rename replaces an existing destination in one step.
    if (::rename(tmpPath.constData(), NativePath(ADestination).constData()) != 0) {
        const int re = errno;
        ::unlink(tmpPath.constData());
        return fail(re, false);
    }
    // The new name on the stick too, before the next file is started.
    if (const int se = sonavo::platform::SyncParentFolder(ADestination)) return fail(se, false);
    r.Ok = true;
    return r;
}

// A snapshot of the settings and entries, so that the public fields can be set again while a
// worker runs.
struct TCopyEx::TJob
{
    std::vector<std::unique_ptr<TAudioFile>> Entries;
    QString Folder;
    TReplacePattern Pattern = rp_NoRename;
    bool CreateM3u = false;
    bool SpaceReplace = false;
};

TCopyEx::TCopyEx(QObject* AParent) : QObject(AParent)
{
}

TCopyEx::~TCopyEx()
{
    // Events is emptied first, so a worker blocked on a question gets false ("Abbrechen") and no
    // report reaches the owner any more.
    Events = {};
    Cancel();
    JoinWorker();
}

void TCopyEx::SetJob(const std::vector<std::unique_ptr<TAudioFile>>& AEntries,
                     const TCopyExSettings& ASettings)
{
    SourceFiles.clear();
    for (const auto& e : AEntries)
        if (e && e->IsFile()) SourceFiles.push_back(std::make_unique<TAudioFile>(*e));
    DestinationDirectoy = ASettings.Ordner.trimmed();
    // An out-of-range pattern falls back to rp_NoRename.
    ReplacePattern = ASettings.ReplacePattern >= rp_NoRename && ASettings.ReplacePattern <= rp_Numbered
                         ? static_cast<TReplacePattern>(ASettings.ReplacePattern)
                         : rp_NoRename;
    CreateM3u = ASettings.CreateM3u;
    SpaceReplace = ASettings.SpaceReplace;
    FTotal.store(static_cast<int>(SourceFiles.size()));
    FCurrent.store(0);
    FCancel.store(false);
}

bool TCopyEx::Running()
{
    return sRunning.load();
}

// Returns at once while no worker has started, since FDone begins true. While waiting, it delivers
// this object's queued calls, because a worker's blocking call to the owner's thread would
// otherwise never return.
void TCopyEx::JoinWorker()
{
    std::unique_lock lock(FDoneMutex);
    while (!FDone) {
        lock.unlock();
        // The worker may wait for an answer from this thread.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        lock.lock();
        FDoneCond.wait_for(lock, std::chrono::milliseconds(5));
    }
    lock.unlock();
    if (FWorker.joinable()) FWorker.join();
}

bool TCopyEx::Start()
{
    // An empty job fails without claiming the global flag.
    if (SourceFiles.empty()) return false;
    bool idle = false;
    if (!sRunning.compare_exchange_strong(idle, true)) return false;
    // A previous worker may still be running: RunJob clears sRunning before its final Finished
    // report.
    JoinWorker();
    auto job = std::make_shared<TJob>();
    job->Entries = std::move(SourceFiles);
    SourceFiles.clear();
    job->Folder = DestinationDirectoy.trimmed();
    job->Pattern = ReplacePattern;
    job->CreateM3u = CreateM3u;
    job->SpaceReplace = SpaceReplace;
    {
        std::lock_guard lock(FDoneMutex);
        FDone = false;
    }
    // FDone is set only after RunJob has returned, its Finished report included.
    FWorker = std::thread([this, job] {
        RunJob(*job, true);
        {
            std::lock_guard lock(FDoneMutex);
            FDone = true;
        }
        FDoneCond.notify_all();
    });
    return true;
}

// Unlike Start, an empty job still runs here; with CreateM3u it writes "0 - Playlist.m3u" holding
// only the header.
bool TCopyEx::Run()
{
    bool idle = false;
    if (!sRunning.compare_exchange_strong(idle, true)) return false;
    TJob job;
    job.Entries = std::move(SourceFiles);
    SourceFiles.clear();
    job.Folder = DestinationDirectoy.trimmed();
    job.Pattern = ReplacePattern;
    job.CreateM3u = CreateM3u;
    job.SpaceReplace = SpaceReplace;
    return RunJob(job, false);
}

bool TCopyEx::RunJob(TJob& AJob, bool AOnOwnerThread)
{
    // Every report waits for its answer on the owner's thread; a question nobody answers aborts.
    auto ask = [this, AOnOwnerThread](auto fn) {
        if (!AOnOwnerThread) return fn();
        decltype(fn()) answer{};
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection, &answer);
        return answer;
    };
    auto tell = [this, AOnOwnerThread](auto fn) {
        if (!AOnOwnerThread)
            fn();
        else
            QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
    };

    QString folder = AJob.Folder;
    if (!folder.endsWith(u'/')) folder += u'/';
    const int count = static_cast<int>(AJob.Entries.size());
    const int width = NumberWidth(count);
    FTotal.store(count);
    FCurrent.store(0);
    QStringList lines{QStringLiteral("#EXTM3U")};
    QSet<QString> earlier;

    for (int i = 0; i < count && !FCancel.load(); ++i) {
        // Entry i-1 enters the set only at the start of iteration i, after any SetPfad. With
        // CreateM3u the set thus holds destination paths, so a repeated source is copied again.
        // Without it, a repeated source is skipped.
        if (i > 0) earlier.insert(AJob.Entries[size_t(i - 1)]->Pfad());
        TAudioFile& entry = *AJob.Entries[size_t(i)];
        const QString source = entry.Pfad();
        // Current is 1-based, while Progress receives the 0-based index.
        FCurrent.store(i + 1);
        tell([this, i, source] {
            if (Events.Progress) Events.Progress(i, source);
        });

        // Anything that is not a regular file counts as not found.
        if (!QFileInfo(source).isFile()) {
            if (!ask([this, source] { return Events.NotFound && Events.NotFound(source); })) {
                FCancel.store(true);
                break;
            }
            continue;
        }
        const QString name = CopyTargetName(entry, AJob.Pattern, i + 1, width, AJob.SpaceReplace);
        const QString destination = folder + name;
        if (destination == source || SameFile(source, destination)) {
            if (!ask([this, source] { return Events.CopyOverItself && Events.CopyOverItself(source); })) {
                FCancel.store(true);
                break;
            }
            continue;
        }
        MakeWritable(destination);
        // The flag is checked again after the questions above may have waited for the owner.
        if (FCancel.load()) break;

        if (!earlier.contains(source)) {
            const TFileCopyResult r = CopyFileAtomic(source, destination, FCancel, [&] {
                tell([this] {
                    if (Events.Cancelled) Events.Cancelled();
                });
            });
            // A failure caused by cancelling ends the run without asking.
            if (!r.Ok) {
                if (FCancel.load()) break;
                const int code = r.Code;
                if (!ask([this, code] { return Events.CopyError && Events.CopyError(code); })) {
                    FCancel.store(true);
                    break;
                }
            }
        }
        // Entries whose copy failed but were continued, and repeated sources, are still listed;
        // each name is relative to the folder.
        if (AJob.CreateM3u) {
            // A later duplicate of the source then compares against the copy and gets its own.
            entry.SetPfad(destination);
            lines << ExtInfLine(entry) << name;
        }
    }

    const bool cancelled = FCancel.load();
    if (!cancelled && AJob.CreateM3u) {
        // Lines are joined with CRLF, and the file also ends with one.
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // Text that fits Windows-1252 goes to .m3u in that encoding; anything else goes to .m3u8
        // as UTF-8 with a BOM.
        const bool ansi = sonavo::platform::survivesWindows1252(text);
        const QString path = folder + PlaylistFileBaseName(width, AJob.SpaceReplace) +
                             (ansi ? QStringLiteral(".m3u") : QStringLiteral(".m3u8"));
        MakeWritable(path);
        const QByteArray bytes =
            ansi ? sonavo::platform::toWindows1252(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QString error;
        if (const int e = sonavo::platform::WriteFileAtomically(path, bytes))
            error = sonavo::platform::WriteErrorText(e);
        if (!error.isEmpty())
            tell([this, error] {
                if (Events.PlaylistFileError) Events.PlaylistFileError(error);
            });
    }
    AJob.Entries.clear();
    // Entries are freed and the global flag is cleared before Finished is reported.
    sRunning.store(false);
    tell([this, cancelled] {
        if (Events.Finished) Events.Finished(cancelled);
    });
    return !cancelled;
}

} // namespace sonavo::playlist
