#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace sonavo::platform {

// Messages that another process may send to the running main window.
constexpr int WM_PROGRAM_CLOSE = 1124;    // close as if the user chose "Beenden"
constexpr int WM_PROGRAM_SETFOCUS = 1224; // bring the program's windows to the front

// A running program window as other processes see it: the stand-in for a top-level window handle.
struct ProgramWindow
{
    qint64 pid = 0;
    QString caption;
    QString socketPath; // where it takes messages
    bool isValid() const { return pid > 0 && !socketPath.isEmpty(); }
};

// Folder of the registrations: runtimeFolder() + "instances/", or `folder` + "instances/" (tests).
QString instanceFolder(const QString& folder = {});

// Windows of live program instances, newest first (the top of the Z order). Registrations left by
// processes that have ended are removed on the way.
QList<ProgramWindow> programWindows(const QString& folder = {});

// The first window whose caption ends with `captionEnding`; none for an empty text or caption.
std::optional<ProgramWindow> FindProgramWindow(const QString& captionEnding, const QString& folder = {});

// Sends a message and waits for the receiver's answer, at most `timeoutMs`. No value when the window
// is gone, refuses the connection or does not answer in time. Sending to a window of the calling
// thread calls its handler directly, as Windows does.
std::optional<qint64> SendProgramMessage(const ProgramWindow& window, int message, qint64 wParam = 0,
                                         qint64 lParam = 0, int timeoutMs = 5000);

// The receiving side: a local socket server registered with the window's caption. Only processes of
// the same user can connect. Each message arrives as messageReceived on this object's thread; the
// value a slot stores in *result is the answer (0 if no slot sets it).
class ProgramInstance : public QObject
{
    Q_OBJECT
public:
    explicit ProgramInstance(QObject* parent = nullptr);
    ~ProgramInstance() override;

    // Starts listening and registers `caption`; `folder` (tests) replaces runtimeFolder().
    bool start(const QString& caption, const QString& folder = {});
    // Unregisters and stops listening; the destructor does it too.
    void stop();
    bool isRunning() const { return m_server != nullptr; }

    // Keeps the registration in step with the window caption.
    bool setCaption(const QString& caption);
    QString caption() const { return m_caption; }

    ProgramWindow window() const;
    QString errorString() const { return m_error; }

    // Runs the handlers of one message and returns their answer.
    qint64 deliver(int message, qint64 wParam, qint64 lParam);

signals:
    void messageReceived(int message, qint64 wParam, qint64 lParam, qint64* result);

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);
    bool writeRegistration();

    QLocalServer* m_server = nullptr;
    QString m_caption;
    QString m_folder;
    QString m_registrationPath;
    QString m_socketPath;
    QString m_error;
    qint64 m_registered = 0;
    int m_connections = 0;
};

} // namespace sonavo::platform
