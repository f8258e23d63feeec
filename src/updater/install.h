#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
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

// The files the jobs delete in `installFolder`, relative to it, nothing deleted yet (the deletions
// belong to the commit, after the user agreed). `targets` are the copy list's relative paths: files
// in a cleaned folder that are part of the update stay. Nothing is reached through a symbolic link.
QStringList PlanJobs(const std::vector<TJob>& jobs, const QString& installFolder, const QStringList& targets);
// PlanJobs, then deletes; returns the number of deleted files.
int CarryOutJobs(const std::vector<TJob>& jobs, const QString& installFolder, const QStringList& targets);

// Byte-wise equality in 64 KB blocks; both must exist with equal size; a cancel counts as different.
bool FilesIdentical(const QString& a, const QString& b, const std::function<bool()>& cancelled = {});

// Sets a file's modification time (retried like every file operation here).
bool SetModificationTime(const QString& path, const QDateTime& time);

// Copies files into the installation in two steps. Stage writes each source to a hidden temporary
// file beside its target (with the source's time; an existing target keeps its mode); Commit puts
// all of them into place and carries out the deletions. The commit keeps a journal in the
// installation folder (".renovo-journal") and the replaced files aside until it is done, so that an
// interrupted commit (kill, power loss, full disk) is rolled back, or finished, by RecoverInstall:
// the installation is always the whole old one or the whole new one.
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
    // Reads every staged file again just before Commit, so what goes into place is what was checked
    // (not a download that changed after its check). Returns the first relative target that
    // `matches` refuses, or nothing.
    std::optional<QString>
    Verify(const std::function<bool(const QString& relative, const QString& staged)>& matches) const;
    // A file of the installation that the commit deletes (a job).
    Result Remove(const QString& relativeTarget);
    // Puts every staged file into place and deletes the removed ones, all or nothing: false when it
    // failed, and then the installation is as before.
    bool Commit();
    void Rollback();

    // Full target paths of the staged (after Commit: installed) files.
    QStringList Targets() const;

    // Runs before every change of the installation during Commit (tests stop the program there).
    void SetStepHook(std::function<void()> hook) { m_stepHook = std::move(hook); }

private:
    struct Staged
    {
        QString temp;
        QString target;
        QString relative;
    };
    QString m_install;
    std::vector<Staged> m_staged;
    QStringList m_removed; // relative
    QStringList m_committed;
    std::function<void()> m_stepHook;
};

enum class TRecovery
{
    Nothing,    // no interrupted commit
    RolledBack, // the old installation is back
    Finished,   // the commit had put everything in place; only its leftovers were removed
    Failed      // the journal could not be carried out (it stays for the next try)
};

// Looks for an interrupted commit's journal in `installFolder` and brings the installation back to
// a whole state; without a journal, removes what a cut-off run had staged. Runs at every start of
// the updater.
TRecovery RecoverInstall(const QString& installFolder);

// The journal's name in the installation folder.
inline constexpr char JournalName[] = ".renovo-journal";

} // namespace sonavo::updater
