#pragma once

#include "updater/handover.h"
#include "updater/update_settings.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// One run of the updater, without a window: the start checks, the listing and download, the
// installation and the closing. The window gives it the few things only a window can do (show a
// line, ask a question, keep the event loop turning) through TUpdaterUi.
namespace sonavo::updater {

class TUpdateClient;
class TManifest;

// Limits of the server's listing.
constexpr int MaxListingDepth = 16;
constexpr qint64 MaxListingEntries = 20000;

// One file to fetch.
struct TDownloadFile
{
    QDateTime Datum;
    qint64 Size = 0;
    QString Name;
    QString ServOrdner; // server folder, "/Sonavo/sub/"
    QString InstOrdner; // InstallOrdner + relative path
    QString DownOrdner; // DownloadOrdner + relative path
};

// Outcome of a run, which selects the closing message.
enum class TRunStatus : int
{
    NotCompleted = 0,
    Completed = 1,
    UpToDate = 2,
    Error = 3
};

struct TUpdaterUi
{
    std::function<void(const QString&)> setStatusText;
    std::function<void(int percent, const QString& hint)> setProgress; // hint: the tray text
    std::function<void(const QString&)> showInfo;                      // information box, OK
    std::function<bool(const QString&)> askYesNo;                      // question box
    std::function<void()> processEvents;
    std::function<void()> showFromTray;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    std::function<void()> closeWindow; // the run has ended
};

// Where the run finds things; tests point every folder at their own.
struct TRunEnvironment
{
    QStringList arguments;          // without the program name
    QString updaterExecutable;      // the running updater, full path
    QString workFolder;             // only this user's: hand-over file, downloads, lists; empty: the usual
    QString settingsFile;           // empty: updater folder + "Renovo.conf"
    QString publicKeyFile;          // empty: updater folder + "update-key.pub"
    QString shortcutFolder;         // desktop entries to repair; empty: none
    std::function<bool()> isOnline; // empty: online
    int pauseMs = 750;              // the pauses around closing the main program
    qint64 downloadDeadlineMs = 30 * 60 * 1000; // all downloads of a run together
    // No window and no question: the main program is closed, the outcome is reported through
    // showInfo, nothing is started afterwards (a restart hands over to the second executable).
    bool unattended = false;
};

class TUpdateRun : public QObject
{
    Q_OBJECT
public:
    TUpdateRun(TRunEnvironment env, TUpdaterUi ui, QObject* parent = nullptr);
    ~TUpdateRun() override;

    // The run title: the hand-over file's name without extension + " - Renovo V1.44".
    QString RunTitle() const;
    bool HiddenStart() const; // "/M"
    bool InstallOnly() const; // "/U"

    // Starts the first timer.
    void Start();
    // "&Abbrechen", Escape, Alt+F4 and message 1124.
    void Cancel();
    // The closing step; the window calls it when it closes.
    void Close(bool trayVisible);

    // The state, readable by the window and by tests.
    TRunStatus Status = TRunStatus::NotCompleted;
    bool StartUpdater2S = false;
    bool KopiereS = false;
    bool CancelS = false;
    bool IsClosing = false;
    bool Busy = false; // a phase is running (a cancel then ends it; otherwise the window closes at once)
    int ConnectNr = 1;
    qint64 MaxSize = 0;
    qint64 AktSize = 0;
    QString CfgFilename;
    QStringList CfgSl;
    QString UninstFilename;
    QStringList UninstSl;
    QString VergleichFilename;
    QString JobsFilename;
    QString MutexTitel;
    QString FensterTitel;
    QString InstallOrdner;
    QString DownloadOrdner;
    QString ProgramName;
    THandOver HandOver;
    std::vector<TDownloadFile> DownloadFiles;
    QStringList OrdnerFiles;
    TUpdateSettings Settings;

    // The exit code of an unattended run: 0 updated, 2 already current, 1 failed or not completed.
    int ExitCode() const;

    // The closing message of a status for the program `name`.
    QString ClosingMessage(TRunStatus status) const;

signals:
    void handOverLoaded(); // font and colours can be applied

private:
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

    bool LoadHandOver();
    bool SaveHandOver();
    bool IsInstalledProgram(const QString& program) const;
    bool MakeDownloadFolder();
    bool ConnectAndList();
    bool FolderWalk(const QString& folder, const QString& base, int depth);
    bool PlanDownloads(const TManifest& manifest);
    QString DownloadErrorText() const;
    bool SelfDownload();
    bool FetchManifest();
    bool LoadStoredManifest(TManifest* out);
    TManifest LoadCheckedList() const;
    // Product, version and expiry of a verified manifest; ManifestProblem() then says what is wrong.
    bool ManifestAcceptable(const TManifest& manifest, const QString& product);
    QString ManifestProblem() const;
    QString InstalledRecord(const QString& key) const; // a value of "<program>.version"
    bool UnpackArchives();
    bool CloseMainProgram();
    bool CheckFiles();
    bool CopyFiles();
    void UpdateUninstallEntry();
    void RepairShortcuts();
    void RemoveEmptyFolders();
    void BuildOrdnerFiles();
    void Progress(const char* hintFormat);
    void Fail(const QString& message);
    void Pause(int ms);
    bool Pump(); // processes events, returns CancelS

    QString ExeName() const;
    QString UpdaterFolder() const;
    QString ManifestFile() const;
    QString UnpackedFile() const;

    TRunEnvironment m_env;
    TUpdaterUi m_ui;
    QTimer m_timer1;
    QTimer m_timer2;
    QTimer m_timer3;
    std::unique_ptr<TUpdateClient> m_client;
    bool m_cfgLoaded = false;
    QString m_manifestProblem;
    std::vector<TDownloadFile> m_listed; // every file of the server's listing
    qint64 m_listedEntries = 0;
    QStringList m_removals; // the jobs' deletions, relative to the installation
    QString m_statusText;
};

} // namespace sonavo::updater
