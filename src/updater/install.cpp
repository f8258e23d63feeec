/*
 * Installs a downloaded update into the installation folder. BuildCopyList lists the downloaded
 * files, while ParseJobs and PlanJobs turn the server's job lines into deletions that spare every
 * file of the update and the journal. TStagedCopy is used in order: Stage (and Remove) for each
 * file, then Verify, then Commit. Stage writes each file to a hidden ".name.renovo-new" beside its
 * target. Commit records a journal, keeps each replaced or deleted file aside as
 * ".name.renovo-old", renames the staged files in, and then marks the journal "done".
 * RecoverInstall reads that journal to undo or finish a cut-off commit, and Commit also calls it
 * to clear its own leftovers.
 */
#include "updater/install.h"

#include "updater/safe_path.h"
#include "updater/text_lines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavo::updater {

namespace {
// Recurses depth-first in name order, with hidden files included. Symbolic links are skipped, so a
// link to a file or folder outside the download is neither listed nor counted in the size.
void walk(const QString& folder, const QString& prefix, QStringList* out, qint64* size)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink()) continue;
        if (info.isDir()) {
            walk(info.filePath(), prefix + info.fileName() + QLatin1Char('/'), out, size);
        } else if (info.isFile()) {
            out->append(prefix + info.fileName());
            *size += info.size();
        }
    }
}

void moveToFront(QStringList* list, const QString& name)
{
    if (name.isEmpty()) return;
    const qsizetype at = list->indexOf(name);
    // An index of 0 (already first) or -1 (absent) leaves the list unchanged.
    if (at > 0) list->move(at, 0);
}
} // namespace

QStringList BuildCopyList(const QString& downloadFolder, const QString& runningExe, qint64* maxSize,
                          const QString& clientLibrary)
{
    QStringList list;
    qint64 size = 0;
    walk(downloadFolder, QString(), &list, &size);
    if (maxSize) *maxSize = size;
    if (list.size() > 1) {
        // Each call puts its name in front, so the last call wins. For ["a","Renovo2","x"] with
        // runningExe "x", the result is ["Renovo2","x","a"].
        moveToFront(&list, clientLibrary);
        moveToFront(&list, runningExe);
        moveToFront(&list, QStringLiteral("Renovo2"));
    }
    return list;
}

std::vector<TJob> ParseJobs(const QStringList& lines, int* refused)
{
    std::vector<TJob> jobs;
    int bad = 0;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // A line without a blank, such as a bare "l", has no path and is skipped without being
        // counted.
        if (blank < 0) continue;
        // The command word is lowercased, so "L" and "S" are accepted too.
        const QString word = line.left(blank).toLower();
        const QString rest = line.mid(blank + 1).trimmed();
        TJob::Kind kind;
        if (word == QLatin1String("l")) {
            kind = TJob::Kind::DeleteFile;
        } else if (word == QLatin1String("s")) {
            kind = TJob::Kind::CleanFolder;
        } else {
            continue;
        }
        QString path = SafeRelativePath(rest);
        // An empty result from SafeRelativePath means the path was refused, and it is counted in
        // refused.
        if (path.isEmpty()) {
            ++bad;
            continue;
        }
        // "s Daten/" becomes the folder job "Daten".
        if (path.endsWith(QLatin1Char('/'))) path.chop(1);
        jobs.push_back({kind, path});
    }
    if (refused) *refused = bad;
    return jobs;
}

QStringList PlanJobs(const std::vector<TJob>& jobs, const QString& installFolder, const QStringList& targets)
{
    const QDir base(installFolder);
    QSet<QString> keep;
    for (const QString& t : targets)
        keep.insert(QDir::cleanPath(base.filePath(t)));
    QStringList planned;
    // Whatever the job, a file of the update stays, and the commit's own journal is never a job's to
    // delete.
    auto plan = [&](const QString& full) {
        // Both sides are compared after cleanPath, so "a/./b" and "a/b" match the same kept file.
        if (keep.contains(QDir::cleanPath(full)) || QFileInfo(full).fileName() == QLatin1String(JournalName))
            return;
        const QString rel = base.relativeFilePath(full);
        // Overlapping jobs, such as a file job and its folder's clean job, list a file only once.
        if (!planned.contains(rel)) planned.append(rel);
    };
    for (const TJob& job : jobs) {
        if (!NoLinksBelow(installFolder, job.path)) continue;
        const QString full = QDir::cleanPath(base.filePath(job.path));
        if (job.kind == TJob::Kind::DeleteFile) {
            if (QFileInfo(full).isFile() && !QFileInfo(full).isSymLink()) plan(full);
            continue;
        }
        // Only the files directly in the folder are taken, not its subfolders. A missing folder
        // yields no entries.
        const QFileInfoList files =
            QDir(full).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& f : files) {
            if (!f.isSymLink()) plan(f.filePath());
        }
    }
    return planned;
}

int CarryOutJobs(const std::vector<TJob>& jobs, const QString& installFolder, const QStringList& targets)
{
    int deleted = 0;
    for (const QString& rel : PlanJobs(jobs, installFolder, targets)) {
        // A file whose removal fails is simply not counted, and the remaining planned files are
        // still tried.
        if (removeFileRetrying(QDir(installFolder).filePath(rel))) ++deleted;
    }
    return deleted;
}

bool FilesIdentical(const QString& a, const QString& b, const std::function<bool()>& cancelled)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    constexpr qint64 Block = 64 * 1024;
    for (;;) {
        // The cancel check runs before each block, so a cancelled compare returns false before
        // reading further.
        if (cancelled && cancelled()) return false;
        const QByteArray ba = fa.read(Block);
        const QByteArray bb = fb.read(Block);
        if (ba != bb) return false;
        // Both reads come back empty only at the end or on a read error. atEnd tells the two
        // apart, so two empty files compare equal.
        if (ba.isEmpty()) return fa.atEnd() && fb.atEnd();
    }
}

bool SetModificationTime(const QString& path, const QDateTime& time)
{
    // The loop makes up to 101 attempts with 10 ms between them, about one second in all. It stops
    // early once the file no longer exists.
    for (int attempt = 0; attempt < 101; ++attempt) {
        if (attempt > 0) QThread::msleep(10);
        QFile file(path);
        if (file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime))
            return true;
        if (!file.exists()) return false;
    }
    return false;
}

TStagedCopy::TStagedCopy(QString installFolder) : m_install(std::move(installFolder))
{
}

TStagedCopy::~TStagedCopy()
{
    // Removes any temporary files still staged. After a successful Commit nothing is staged, so
    // the installed files are left alone.
    Rollback();
}

TStagedCopy::Result TStagedCopy::Stage(const QString& source, const QString& relativeTarget,
                                       const std::function<bool()>& cancelled)
{
    const QString rel = SafeRelativePath(relativeTarget);
    // A trailing '/' names a folder, and only files can be staged.
    if (rel.isEmpty() || rel.endsWith(QLatin1Char('/'))) return Result::UnsafeTarget;
    if (!NoLinksBelow(m_install, rel)) return Result::UnsafeTarget;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) return Result::SourceMissing;

    const QDir base(m_install);
    const QString target = base.filePath(rel);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) return Result::WriteFailed;
    if (QFileInfo(target).isDir()) return Result::UnsafeTarget;
    // For target "bin/Sonavo" the temporary file is "bin/.Sonavo.renovo-new", the same name that
    // RecoverInstall and its pattern ".*.renovo-new" remove.
    const QString temp =
        folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".renovo-new");

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return Result::SourceMissing;
    QFile::remove(temp);
    // O_EXCL together with the preceding remove ensures the data goes into a newly created file,
    // never into something that appeared under that name in between.
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Result::WriteFailed;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(temp);
        return Result::WriteFailed;
    }
    // The entry is recorded before copying, so the returns for cancel or write failure below still
    // leave the temporary file to Rollback or the destructor.
    m_staged.push_back({temp, target, rel});
    for (;;) {
        if (cancelled && cancelled()) return Result::Cancelled;
        const QByteArray block = in.read(64 * 1024);
        if (block.isEmpty()) break;
        if (out.write(block) != block.size()) return Result::WriteFailed;
    }
    // The fsync makes the data durable before Commit's rename can make it visible under the target
    // name.
    if (in.error() != QFileDevice::NoError || !out.flush() || ::fsync(out.handle()) != 0)
        return Result::WriteFailed;
    // A file that is replaced keeps its mode (a private Renovo.conf stays private); a new one gets
    // 0644, or 0755 when it is executable (a download carries no mode of its own).
    struct stat existing
    {
    };
    mode_t mode = (sourceInfo.permissions() & QFileDevice::ExeOwner) ? 0755 : 0644;
    // lstat does not follow a link at the target, so only an existing regular file passes its
    // permission bits on, for example 0600 stays 0600.
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 0777;
    ::fchmod(out.handle(), mode);
    out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
    out.close();
    return Result::Ok;
}

std::optional<QString>
TStagedCopy::Verify(const std::function<bool(const QString& relative, const QString& staged)>& matches) const
{
    for (const Staged& s : m_staged) {
        // Files are checked in staging order, and the first refusal stops the check.
        if (!matches(s.relative, s.temp)) return s.relative;
    }
    return std::nullopt;
}

namespace {
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString sideName(const QString& target, const char* suffix)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix);
}

bool exists(const QString& path)
{
    struct stat st
    {
    };
    // lstat counts a dangling symbolic link as existing.
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool syncFolder(const QString& folder)
{
    // Syncing the folder itself makes the renames, links and unlinks made inside it durable.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolders(const QString& install, const QStringList& relatives)
{
    QSet<QString> folders{QDir::cleanPath(install)};
    for (const QString& rel : relatives)
        folders.insert(QFileInfo(QDir(install).filePath(rel)).absolutePath());
    bool ok = true;
    for (const QString& f : folders)
        ok = syncFolder(f) && ok;
    return ok;
}

// Written whole beside itself, synced, renamed into place, and the folder synced: the journal is
// either there completely or not at all.
bool writeJournal(const QString& install, const QByteArray& text)
{
    const QString path = QDir(install).filePath(QLatin1String(JournalName));
    const QString temp = path + QStringLiteral(".new");
    ::unlink(encoded(temp).constData());
    const int fd =
        ::open(encoded(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces any earlier journal in one step, which makes the "done" rewrite the
    // point where the commit becomes final.
    ok = ok && ::rename(encoded(temp).constData(), encoded(path).constData()) == 0;
    if (!ok) ::unlink(encoded(temp).constData());
    return ok && syncFolder(install);
}

constexpr char JournalHeader[] = "Renovo-Journal 1";
constexpr char NewFile = 'n';
constexpr char Replaced = 'r';
constexpr char Deleted = 'd';
} // namespace

TStagedCopy::Result TStagedCopy::Remove(const QString& relativeTarget)
{
    const QString rel = SafeRelativePath(relativeTarget);
    if (rel.isEmpty() || rel.endsWith(QLatin1Char('/')) || !NoLinksBelow(m_install, rel))
        return Result::UnsafeTarget;
    if (!QFileInfo(QDir(m_install).filePath(rel)).isFile()) return Result::SourceMissing;
    if (!m_removed.contains(rel)) m_removed.append(rel);
    return Result::Ok;
}

bool TStagedCopy::Commit()
{
    auto step = [this] {
        if (m_stepHook) m_stepHook();
    };
    // 1. The journal: what is put in place, and whether an old file is kept aside for it.
    QByteArray journal = QByteArray(JournalHeader) + '\n';
    QStringList touched;
    for (const Staged& s : m_staged) {
        // A journal line is a kind letter, a blank and the path, such as "r bin/Sonavo". "r" means
        // a file existed before and is kept aside, and "n" means a new file that an undo deletes.
        journal += (exists(s.target) ? Replaced : NewFile) + QByteArray(" ") + s.relative.toUtf8() + '\n';
        touched.append(s.relative);
    }
    for (const QString& rel : m_removed) {
        // A file that is also staged is replaced anyway, so it gets no separate deletion line.
        if (std::any_of(m_staged.begin(), m_staged.end(), [&](const Staged& s) { return s.relative == rel; }))
            continue;
        journal += Deleted + QByteArray(" ") + rel.toUtf8() + '\n';
        touched.append(rel);
    }
    // With nothing to do, no journal is written and the installation is not touched.
    if (touched.isEmpty()) return true;
    step();
    if (!writeJournal(m_install, journal)) {
        // Nothing has been changed yet, so removing the temporary files is enough.
        Rollback();
        return false;
    }
    auto undo = [this] {
        // The journal still lacks "done" here, so RecoverInstall puts every old file back, and
        // Rollback then removes what is still staged.
        RecoverInstall(m_install);
        Rollback();
        return false;
    };
    // 2. Every replaced file gets a second name, so the old one survives the rename over it.
    for (const Staged& s : m_staged) {
        if (!exists(s.target)) continue;
        const QString old = sideName(s.target, ".renovo-old");
        ::unlink(encoded(old).constData());
        step();
        if (::link(encoded(s.target).constData(), encoded(old).constData()) != 0) return undo();
    }
    if (!syncFolders(m_install, touched)) return undo();
    // 3. Into place; deleted files go aside.
    for (const Staged& s : m_staged) {
        step();
        // rename replaces the target in one step, and the old content lives on under its
        // ".renovo-old" hard link.
        if (::rename(encoded(s.temp).constData(), encoded(s.target).constData()) != 0) return undo();
    }
    for (const QString& rel : m_removed) {
        const QString target = QDir(m_install).filePath(rel);
        if (!exists(target)) continue;
        step();
        // Deleted files are only moved aside, so an undo can rename them back.
        if (::rename(encoded(target).constData(), encoded(sideName(target, ".renovo-old")).constData()) != 0)
            return undo();
    }
    if (!syncFolders(m_install, touched)) return undo();
    // 4. Done: from here on a recovery finishes the commit instead of undoing it.
    step();
    // Until this write succeeds, a recovery undoes the commit. From here on it only removes the
    // side files.
    if (!writeJournal(m_install, journal + "done\n")) return undo();
    for (const Staged& s : m_staged)
        m_committed.append(s.target);
    m_staged.clear();
    step();
    // With "done" in the journal, this removes every ".renovo-old" and ".renovo-new" and then the
    // journal itself.
    RecoverInstall(m_install);
    return true;
}

TRecovery RecoverInstall(const QString& installFolder)
{
    const QString path = QDir(installFolder).filePath(QLatin1String(JournalName));
    ::unlink(encoded(path + QStringLiteral(".new")).constData());
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // No commit had begun: only files staged by a run that was cut off can be left.
        QDirIterator it(installFolder, {QStringLiteral(".*.renovo-new")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString staged = it.next();
            // Without a journal, staged files are the only possible leftovers, and they are found
            // by their hidden ".renovo-new" names in every subfolder.
            if (!it.fileInfo().isSymLink()) ::unlink(encoded(staged).constData());
        }
        return TRecovery::Nothing;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return TRecovery::Failed;
    }
    // At most 16 MiB of the journal is read.
    const QList<QByteArray> lines = file.read(16 * 1024 * 1024).split('\n');
    file.close();
    if (lines.isEmpty() || lines[0] != JournalHeader) return TRecovery::Failed;
    // "done" is a line of its own. It, the header and the empty text after the final newline are
    // all skipped by the check on line[1] below.
    const bool done = lines.contains("done");
    bool ok = true;
    QStringList touched;
    const QDir base(installFolder);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.size() < 3 || line[1] != ' ') continue;
        const QString rel = SafeRelativePath(QString::fromUtf8(line.mid(2)));
        // An unusable path marks the recovery as failed, and the journal stays for a later try.
        // The other lines are still carried out.
        if (rel.isEmpty() || rel.endsWith(QLatin1Char('/')) || !NoLinksBelow(installFolder, rel)) {
            ok = false;
            continue;
        }
        touched.append(rel);
        const QString target = base.filePath(rel);
        const QByteArray t = encoded(target);
        const QByteArray staged = encoded(sideName(target, ".renovo-new"));
        const QByteArray old = encoded(sideName(target, ".renovo-old"));
        const char kind = line[0];
        if (done) {
            ::unlink(old.constData());
            ::unlink(staged.constData());
        } else if (kind == Replaced || kind == Deleted) {
            // The old file back (for a replaced file that was not yet renamed over, both names are
            // one file and the rename changes nothing; the second name goes then).
            if (exists(sideName(target, ".renovo-old"))) {
                // A failed restore also keeps the journal for a later try.
                if (::rename(old.constData(), t.constData()) != 0) {
                    ok = false;
                    continue;
                }
                ::unlink(old.constData());
            }
            ::unlink(staged.constData());
        } else if (kind == NewFile) {
            ::unlink(t.constData());
            ::unlink(staged.constData());
        }
    }
    // The folders are synced before the journal is removed, so the restored or finished state is
    // durable before its record goes.
    syncFolders(installFolder, touched);
    if (!ok) return TRecovery::Failed;
    if (::unlink(encoded(path).constData()) != 0) return TRecovery::Failed;
    syncFolder(installFolder);
    // Finished means the commit had completed, and RolledBack means the old files were restored
    // and new ones deleted.
    return done ? TRecovery::Finished : TRecovery::RolledBack;
}

void TStagedCopy::Rollback()
{
    // Only temporary files are removed, and targets already renamed into place stay.
    for (const Staged& s : m_staged)
        QFile::remove(s.temp);
    m_staged.clear();
}

QStringList TStagedCopy::Targets() const
{
    // Committed entries come first, followed by the targets still waiting in m_staged.
    QStringList targets = m_committed;
    for (const Staged& s : m_staged)
        targets.append(s.target);
    return targets;
}

} // namespace sonavo::updater
