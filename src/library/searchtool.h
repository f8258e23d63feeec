#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "platform/volumes.h"

#include <atomic>
#include <mutex>

class QThread;

namespace sonavo::library {

// Messages of the file search (as the window knows them).
inline constexpr int WM_SEARCHTOOL_START = 2524;
inline constexpr int WM_SEARCHTOOL_FOUND = 2526;
inline constexpr int WM_SEARCHTOOL_END = 2528;

// Searches a folder tree for files (and folders) whose names match a mask of ";"-separated
// patterns, ignoring case. On its own thread the start and end are posted to the owner's thread and
// each found file is delivered there while the search waits; without a thread everything is direct.
class TSearchTool : public QObject
{
    Q_OBJECT
public:
    explicit TSearchTool(QObject* parent = nullptr);
    ~TSearchTool() override;

    // "*.mp3;*.wav": each pattern is matched against the file or folder name.
    void SetMask(const QString& mask);
    QString Mask() const { return FMask; }
    bool Recurse = false;
    bool ListFiles = true;
    bool ListDirs = true;
    int ID = 0;
    // Where the mount table is read: below the root, file systems that hold no user files (/proc,
    // /sys, /dev, /run's tmpfs, snaps: what the volume list leaves out) are not searched; the volumes
    // mounted inside them (sticks below /run/media) are.
    platform::VolumeSystem Mounts;

    void SearchFiles(const QString& rootFolder, bool extraThread);
    void SearchFiles(const QString& rootFolder, const QString& mask, bool recurse, bool extraThread);
    // Stops a running search and waits for it, letting the owner's thread deliver what is pending.
    void Break();
    // Empties the found lists; false while a search runs.
    bool ResetData();

    QStringList Files() const;
    QStringList Dirs() const;
    int FilesCount() const;
    int DirsCount() const;
    QString CurrentDir() const;
    qint64 SearchDuration() const;
    bool IsSearching() const { return FIsSearching.load(); }

signals:
    // aText: the found file or folder with its full path (empty for start and end).
    void SearchMessage(int aMessage, int aId, const QString& aText);
    void FolderFound(int aId, const QString& aFolder);

private:
    void Run();
    void SearchFolder(const QString& folder);
    void ReadMounts();
    bool Matches(const QString& name) const;
    void Deliver(int message, const QString& text, bool waitForAnswer);
    void SetCurrentDir(const QString& folder);

    QString FMask;
    QList<QRegularExpression> FPatterns;
    mutable std::mutex FLock; // found lists, current folder
    QStringList FFiles;
    QStringList FDirs;
    QString FCurrentDir;
    QString FRoot;
    QElapsedTimer FStart;
    std::atomic<qint64> FSearchDuration{0};
    std::atomic<bool> FIsSearching{false};
    std::atomic<bool> FBreak{false};
    QPointer<QThread> FThread;
    bool FOnThread = false;
    QSet<QString> FVisited; // real folders already searched (links may lead back)
    QString FRootReal;
    QSet<QString> FSkippedMounts; // mount points with trailing '/'
    QStringList FUserMounts;      // likewise, in mount order
};

} // namespace sonavo::library
