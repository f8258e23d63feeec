/*
 * Walks a folder tree, either directly or on a thread of its own, and collects the file and folder
 * names that match a wildcard mask. SearchFiles stops any running search and then runs Run, which
 * reads the mount table and descends through SearchFolder. Canonical paths already visited are
 * skipped, so links cannot lead the walk in circles. Folders that are system mounts are not
 * searched, except for the user volumes mounted inside them. FLock guards the found lists and the
 * current folder, which other threads read while a search runs.
 */
#include "library/searchtool.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace sonavo::library {

TSearchTool::TSearchTool(QObject* parent) : QObject(parent)
{
}

TSearchTool::~TSearchTool()
{
    Break();
}

void TSearchTool::SetMask(const QString& mask)
{
    FMask = mask;
    FPatterns.clear();
    // Empty or blank patterns are dropped, so an empty mask matches nothing.
    for (const QString& p : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = p.trimmed();
        if (pattern.isEmpty()) continue;
        FPatterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    }
}

bool TSearchTool::Matches(const QString& name) const
{
    for (const QRegularExpression& re : FPatterns)
        if (re.match(name).hasMatch()) return true;
    return false;
}

void TSearchTool::SearchFiles(const QString& rootFolder, const QString& mask, bool recurse, bool extraThread)
{
    // Break runs before the fields are changed, so a running search never sees the new mask or
    // flags.
    Break();
    Recurse = recurse;
    SetMask(mask);
    SearchFiles(rootFolder, extraThread);
}

void TSearchTool::SearchFiles(const QString& rootFolder, bool extraThread)
{
    Break();
    FIsSearching = true;
    FRoot = rootFolder;
    SetCurrentDir(rootFolder);
    FSearchDuration = 0;
    FStart.start();
    FOnThread = extraThread;
    if (!extraThread) {
        Run();
        return;
    }
    // The thread deletes itself when it finishes, and the QPointer then turns null.
    FThread = QThread::create([this] { Run(); });
    connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
    FThread->start();
}

void TSearchTool::Break()
{
    FBreak = true;
    // A search waiting for the owner to take a found file needs the owner's events to go on.
    while (FThread && !FThread->wait(100))
        QCoreApplication::processEvents();
    if (FThread) FThread->wait();
    FThread = nullptr;
    FBreak = false;
}

bool TSearchTool::ResetData()
{
    if (FIsSearching) return false;
    std::lock_guard lock(FLock);
    FFiles.clear();
    FDirs.clear();
    return true;
}

QStringList TSearchTool::Files() const
{
    std::lock_guard lock(FLock);
    return FFiles;
}

QStringList TSearchTool::Dirs() const
{
    std::lock_guard lock(FLock);
    return FDirs;
}

int TSearchTool::FilesCount() const
{
    std::lock_guard lock(FLock);
    return int(FFiles.size());
}

int TSearchTool::DirsCount() const
{
    std::lock_guard lock(FLock);
    return int(FDirs.size());
}

QString TSearchTool::CurrentDir() const
{
    std::lock_guard lock(FLock);
    return FCurrentDir;
}

void TSearchTool::SetCurrentDir(const QString& folder)
{
    std::lock_guard lock(FLock);
    FCurrentDir = folder;
}

qint64 TSearchTool::SearchDuration() const
{
    // While a search runs the time still counting is returned; afterwards the stored total is.
    return FIsSearching ? FStart.elapsed() : FSearchDuration.load();
}

void TSearchTool::Deliver(int message, const QString& text, bool waitForAnswer)
{
    if (!FOnThread) {
        emit SearchMessage(message, ID, text);
        return;
    }
    // The ID is copied now, so a queued message carries the ID of the search that sent it.
    const int id = ID;
    QMetaObject::invokeMethod(
        this, [this, message, id, text] { emit SearchMessage(message, id, text); },
        waitForAnswer ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void TSearchTool::Run()
{
    FBreak = false;
    Deliver(WM_SEARCHTOOL_START, {}, false);
    {
        std::lock_guard lock(FLock);
        FFiles.clear();
        FDirs.clear();
    }
    FVisited.clear();
    QString root = FRoot;
    // The trailing '/' lets the folder and name be joined directly below.
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    // The canonical root is searched even when it is a skipped mount point itself.
    FRootReal = QFileInfo(root).canonicalFilePath();
    ReadMounts();
    if (!root.isEmpty() && QFileInfo(root).isDir()) SearchFolder(root);
    SetCurrentDir(QString());
    FSearchDuration = FStart.elapsed();
    Deliver(WM_SEARCHTOOL_END, {}, false);
    FBreak = false;
    FIsSearching = false;
}

void TSearchTool::ReadMounts()
{
    FSkippedMounts.clear();
    FUserMounts.clear();
    const auto table = Mounts.readMountInfo();
    if (!table) return;
    for (const platform::MountEntry& m : platform::parseMountInfo(*table)) {
        // Every mount point ends in '/', so the prefix test in SearchFolder does not take "/media"
        // as lying inside "/med".
        const QString point =
            m.mountPoint.endsWith(QLatin1Char('/')) ? m.mountPoint : m.mountPoint + QLatin1Char('/');
        if (platform::isUserVolume(m))
            FUserMounts << point;
        else
            FSkippedMounts << point;
    }
}

void TSearchTool::SearchFolder(const QString& folder)
{
    SetCurrentDir(folder);
    if (FBreak) return;
    const QString real = QFileInfo(folder).canonicalFilePath();
    // A folder that cannot be resolved or was already visited is not searched again.
    if (real.isEmpty() || FVisited.contains(real)) return;
    FVisited.insert(real);
    const QString realFolder = real.endsWith(QLatin1Char('/')) ? real : real + QLatin1Char('/');
    if (real != FRootReal && FSkippedMounts.contains(realFolder)) {
        // Only the volumes mounted somewhere inside are searched.
        for (const QString& inside : std::as_const(FUserMounts))
            if (inside.size() > realFolder.size() && inside.startsWith(realFolder) && !FBreak) {
                SearchFolder(inside);
                SetCurrentDir(folder);
            }
        return;
    }
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext() && !FBreak) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (info.isDir()) {
            const QString sub = folder + name + QLatin1Char('/');
            if (Matches(name)) {
                if (ListDirs) {
                    std::lock_guard lock(FLock);
                    FDirs << sub;
                }
                // FolderFound is emitted directly rather than through Deliver, so the search does
                // not wait for it.
                emit FolderFound(ID, sub);
            }
            if (Recurse) {
                SearchFolder(sub);
                SetCurrentDir(folder);
            }
        } else if (Matches(name)) {
            const QString file = folder + name;
            if (ListFiles) {
                std::lock_guard lock(FLock);
                FFiles << file;
            }
            Deliver(WM_SEARCHTOOL_FOUND, file, true);
        }
    }
}

} // namespace sonavo::library
