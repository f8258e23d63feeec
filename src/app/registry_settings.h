#pragma once
// The hand-over channel between a second start and the running program: a request written to the
// registry key "Sonavo" and a watcher thread in the running program that acts on it.
#include <QString>
#include <QThread>

namespace sonavo::platform {
class RegistryStore;
}

namespace sonavo::app {

inline const QString kHandOverKey = QStringLiteral("Sonavo");

struct TRegistrySettings
{
    QString Parameters; // a command line to pass on
    QString SetFocus;   // non-empty: come to the front
    QString Close;      // non-empty: close

    static TRegistrySettings SetData(const QString& parameters, const QString& setFocus, const QString& close)
    {
        return TRegistrySettings{parameters, setFocus, close};
    }
};

// Writes the non-empty fields; an all-empty record writes nothing. False on any store error.
bool WriteRegistrySettings(platform::RegistryStore& store, const QString& key,
                           const TRegistrySettings& settings);
// Reads and removes a pending request (the key goes when no value is left). True if a value was there.
bool ReadRegistrySettings(platform::RegistryStore& store, const QString& key, TRegistrySettings& settings);

// Polls the hand-over key about every 100 ms for the whole life of the main window.
class TWatchRegistrySettings : public QThread
{
    Q_OBJECT
public:
    TWatchRegistrySettings(QString hiveFile, QString appName, QObject* parent = nullptr);

signals:
    // Posted to the main window (the watcher never waits for the window, so stopping it cannot
    // dead-lock while the window is gone).
    void CopyData(const QString& parameters);
    void ProgramSetFocus();
    void ProgramClose();

protected:
    void run() override;

private:
    bool Pause(); // four times 25 ms; false when asked to end

    QString FHiveFile;
    QString FAppName;
};

} // namespace sonavo::app
