#pragma once

#include <QString>

namespace sonavo::platform {

// A named mutex for one user's logon: a lock file in runtimeFolder(), held with flock for the
// life of the object. The lock goes with the process (also when it dies) and is never inherited by
// child processes. Like a Windows mutex opened a second time, a second holder in the same process
// sees it as existing too.
class NamedMutex
{
public:
    // Creates the mutex and takes it if nobody holds it. `folder` (tests) replaces runtimeFolder().
    explicit NamedMutex(const QString& name, const QString& folder = {});
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool owned() const { return m_fd >= 0; }
    // Another holder had it: the program runs already.
    bool alreadyExists() const { return m_alreadyExists; }
    // Neither owned nor existing: the lock file could not be made (reason here).
    QString errorString() const { return m_error; }
    QString lockFilePath() const { return m_path; }

    // Gives the mutex up early (the destructor does it otherwise).
    void release();

    // Whether some process holds the mutex `name` (the updater waits for this to turn false).
    static bool exists(const QString& name, const QString& folder = {});
    // File name of the lock of `name`: bytes other than letters, digits, '.', '-' and '_' are written
    // as %XX, so different names never share a file; over-long names end in a hash of the name.
    static QString lockFileName(const QString& name);

private:
    int m_fd = -1;
    bool m_alreadyExists = false;
    QString m_path;
    QString m_error;
};

} // namespace sonavo::platform
