#include "updater/install.h"

#include "updater/safe_path.h"
#include "updater/text_lines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavo::updater {

namespace {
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
        if (blank < 0) continue;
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
        if (path.isEmpty()) {
            ++bad;
            continue;
        }
        if (path.endsWith(QLatin1Char('/'))) path.chop(1);
        jobs.push_back({kind, path});
    }
    if (refused) *refused = bad;
    return jobs;
}

int CarryOutJobs(const std::vector<TJob>& jobs, const QString& installFolder, const QStringList& targets)
{
    const QDir base(installFolder);
    QSet<QString> keep;
    for (const QString& t : targets)
        keep.insert(QDir::cleanPath(base.filePath(t)));
    int deleted = 0;
    for (const TJob& job : jobs) {
        if (!NoLinksBelow(installFolder, job.path)) continue;
        const QString full = QDir::cleanPath(base.filePath(job.path));
        if (job.kind == TJob::Kind::DeleteFile) {
            if (QFileInfo(full).isFile() && removeFileRetrying(full)) ++deleted;
            continue;
        }
        const QFileInfoList files =
            QDir(full).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& f : files) {
            if (f.isSymLink() || keep.contains(QDir::cleanPath(f.filePath()))) continue;
            if (removeFileRetrying(f.filePath())) ++deleted;
        }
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
        if (cancelled && cancelled()) return false;
        const QByteArray ba = fa.read(Block);
        const QByteArray bb = fb.read(Block);
        if (ba != bb) return false;
        if (ba.isEmpty()) return fa.atEnd() && fb.atEnd();
    }
}

bool SetModificationTime(const QString& path, const QDateTime& time)
{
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
    Rollback();
}

TStagedCopy::Result TStagedCopy::Stage(const QString& source, const QString& relativeTarget,
                                       const std::function<bool()>& cancelled)
{
    const QString rel = SafeRelativePath(relativeTarget);
    if (rel.isEmpty() || rel.endsWith(QLatin1Char('/'))) return Result::UnsafeTarget;
    if (!NoLinksBelow(m_install, rel)) return Result::UnsafeTarget;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) return Result::SourceMissing;

    const QDir base(m_install);
    const QString target = base.filePath(rel);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) return Result::WriteFailed;
    if (QFileInfo(target).isDir()) return Result::UnsafeTarget;
    const QString temp =
        folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".renovo-new");

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return Result::SourceMissing;
    QFile::remove(temp);
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Result::WriteFailed;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(temp);
        return Result::WriteFailed;
    }
    m_staged.push_back({temp, target});
    for (;;) {
        if (cancelled && cancelled()) return Result::Cancelled;
        const QByteArray block = in.read(64 * 1024);
        if (block.isEmpty()) break;
        if (out.write(block) != block.size()) return Result::WriteFailed;
    }
    if (in.error() != QFileDevice::NoError || !out.flush() || ::fsync(out.handle()) != 0)
        return Result::WriteFailed;
    // Executables stay executable: a download carries no mode, so an executable it replaces counts too.
    const bool executable =
        (sourceInfo.permissions() & QFileDevice::ExeOwner) || QFileInfo(target).isExecutable();
    const mode_t mode = executable ? 0755 : 0644;
    ::fchmod(out.handle(), mode);
    out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
    out.close();
    return Result::Ok;
}

bool TStagedCopy::Commit()
{
    bool ok = true;
    std::vector<Staged> left;
    for (const Staged& s : m_staged) {
        if (ok &&
            ::rename(QFile::encodeName(s.temp).constData(), QFile::encodeName(s.target).constData()) == 0) {
            m_committed.append(s.target);
        } else {
            ok = false;
            left.push_back(s);
        }
    }
    m_staged = std::move(left);
    Rollback();
    return ok;
}

void TStagedCopy::Rollback()
{
    for (const Staged& s : m_staged)
        QFile::remove(s.temp);
    m_staged.clear();
}

QStringList TStagedCopy::Targets() const
{
    QStringList targets = m_committed;
    for (const Staged& s : m_staged)
        targets.append(s.target);
    return targets;
}

} // namespace sonavo::updater
