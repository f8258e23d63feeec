#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The installation steps that touch files: the copy list, the server's jobs, the byte-wise check
// and the copy into the installation, which stages every file first and then renames them all into
// place, so a failed or cancelled run leaves the old installation as it was.
namespace sonavo::updater {

// Every file below `downloadFolder` as a path relative to it, in name order, folders walked when met.
// With more than one entry the special names come first: "Renovo2", then `runningExe`, then
// `clientLibrary`, as far as they are present. `maxSize` receives the sum of the sizes.
QStringList BuildCopyList(const QString& downloadFolder, const QString& runningExe, qint64* maxSize = nullptr,
                          const QString& clientLibrary = {});

// One line of the job file.
struct TJob
{
    enum class Kind
    {
        DeleteFile, // "l <path>"
        CleanFolder // "s <folder>\"
    };
    Kind kind;
    QString path; // relative to the installation, '/' separated
};

// Parses the job lines. Lines with other command words are ignored; paths that would leave the
// installation (absolute, "..") are refused and counted in `refused`.
std::vector<TJob> ParseJobs(const QStringList& lines, int* refused = nullptr);

// Carries out the jobs in `installFolder`. `targets` are the copy list's relative paths: files in a
// cleaned folder that are part of the update stay. Nothing is done through a symbolic link.
// Returns the number of deleted files.
int CarryOutJobs(const std::vector<TJob>& jobs, const QString& installFolder, const QStringList& targets);

// Byte-wise equality in 64 KB blocks; both must exist with equal size; a cancel counts as different.
bool FilesIdentical(const QString& a, const QString& b, const std::function<bool()>& cancelled = {});

// Sets a file's modification time (retried like every file operation here).
bool SetModificationTime(const QString& path, const QDateTime& time);

// Copies files into the installation in two steps. Stage writes each source to a hidden temporary
// file beside its target (with the source's time and mode); Commit renames all of them into place.
// Anything still staged when the object goes away, or after Rollback, is removed.
class TStagedCopy
{
public:
    explicit TStagedCopy(QString installFolder);
    ~TStagedCopy();
    TStagedCopy(const TStagedCopy&) = delete;
    TStagedCopy& operator=(const TStagedCopy&) = delete;

    enum class Result
    {
        Ok,
        SourceMissing,
        UnsafeTarget,
        WriteFailed,
        Cancelled
    };

    Result Stage(const QString& source, const QString& relativeTarget,
                 const std::function<bool()>& cancelled = {});
    // Renames every staged file into place; false when one failed (those before it are in place).
    bool Commit();
    void Rollback();

    // Full target paths of the staged (after Commit: installed) files.
    QStringList Targets() const;

private:
    struct Staged
    {
        QString temp;
        QString target;
    };
    QString m_install;
    std::vector<Staged> m_staged;
    QStringList m_committed;
};

} // namespace sonavo::updater
