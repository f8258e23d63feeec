#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The test executable started again as a helper process: `<exe> --helper NAME ARGS...`.
namespace sonavo::platform::test {

// Runs a helper mode if argv asks for one; returns its exit code, or -1 for a normal test run.
int runHelper(int argc, char** argv);

// Starts a helper and waits until it has printed its first line (returned in `firstLine`).
std::unique_ptr<QProcess> startHelper(const QStringList& args, QString* firstLine = nullptr);

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace sonavo::platform::test
