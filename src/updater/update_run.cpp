/*
 * Runs one update as a chain of three single-shot timer steps, each started by the one before it.
 * Timer1Timer loads the hand-over file, undoes or finishes a cut-off install, prepares a private
 * download folder and lists the server (or falls back to replacing the updater itself).
 * Timer2Timer fetches the signed manifest and downloads only the files it names that differ from
 * the installed ones. Timer3Timer unpacks archives, applies jobs, closes the main program, drops
 * unchanged files, and copies the rest through a staged copy that is checked against the manifest
 * before commit. The steps share their state in members such as CancelS, Status, CfgSl,
 * DownloadFiles, OrdnerFiles, AktSize and MaxSize; once CancelS is set, each later check stops the
 * chain and the window closes, and Close then reports the result or starts the second updater.
 */
#include "updater/update_run.h"

#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/program_instance.h"
#include "platform/registry_store.h"
#include "updater/compare.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/safe_path.h"
#include "updater/text_lines.h"
#include "updater/update_client.h"
#include "updater/work_folder.h"
#include "updater/zip_extract.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <map>
#include <pwd.h>
#include <unistd.h>

namespace sonavo::updater {

using platform::NamedMutex;

namespace {
// Name of the second updater executable in the install folder; CopyFiles hands over to it,
// SelfDownload installs it, and Close starts it when StartUpdater2S is set.
const QString Renovo2 = QStringLiteral("Renovo2");

// Login name of the effective user, used only in the administrator-rights question; falls back to
// the USER environment variable when the password database has no entry.
QString userName()
{
    if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Keeps *flag true for the lifetime of a timer handler, so Busy is reset on every one of their
// many early returns.
struct BusyScope
{
    explicit BusyScope(bool* flag) : m_flag(flag) { *m_flag = true; }
    ~BusyScope() { *m_flag = false; }
    bool* m_flag;
};

// Case-insensitive equality, used for command-line switches and for comparing file names with
// ExeName.
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

TUpdateRun::TUpdateRun(TRunEnvironment env, TUpdaterUi ui, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_ui(std::move(ui))
{
    // Each step fires once, 250 ms after start(); each handler stops its own timer and starts the
    // next one only on success, so no step runs twice from its timer.
    for (QTimer* t : {&m_timer1, &m_timer2, &m_timer3}) {
        t->setInterval(250);
        t->setSingleShot(true);
    }
    if (m_ui.setStatusText) {
        // Kept here too, so that a passing text ("Entpacke Archiv...") can give the line back.
        m_ui.setStatusText = [this, show = m_ui.setStatusText](const QString& text) {
            m_statusText = text;
            show(text);
        };
    }
    connect(&m_timer1, &QTimer::timeout, this, &TUpdateRun::Timer1Timer);
    connect(&m_timer2, &QTimer::timeout, this, &TUpdateRun::Timer2Timer);
    connect(&m_timer3, &QTimer::timeout, this, &TUpdateRun::Timer3Timer);
    // No usable folder leaves it empty: the run then stops before any file is touched, rather than
    // working in the current folder.
    if (m_env.workFolder.isEmpty()) m_env.workFolder = UpdaterWorkFolder();
    // With the trailing slash every path below is built by plain concatenation, e.g. a work folder
    // "/w" gives VergleichFilename "/w/<base name>.fn".
    m_env.workFolder = platform::withTrailingSlash(m_env.workFolder);
    const QFileInfo exe(m_env.updaterExecutable);
    // The uninstall list lies beside the updater with its base name and ".dat", e.g.
    // "/opt/app/Renovo" gives "/opt/app/Renovo.dat"; completeBaseName drops only the last suffix.
    UninstFilename = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".dat");
    if (!m_env.workFolder.isEmpty())
        VergleichFilename = m_env.workFolder + exe.completeBaseName() + QStringLiteral(".fn");
}

TUpdateRun::~TUpdateRun() = default;

QString TUpdateRun::RunTitle() const
{
    // The first argument names the hand-over file; the run title is derived from it.
    return updater::RunTitle(m_env.arguments.value(0));
}

bool TUpdateRun::HiddenStart() const
{
    // "/M" may stand second or third and is matched case-insensitively; value() yields an empty
    // string for a missing argument, so short argument lists are not an error.
    return sameText(m_env.arguments.value(1), QStringLiteral("/M")) ||
           sameText(m_env.arguments.value(2), QStringLiteral("/M"));
}

bool TUpdateRun::InstallOnly() const
{
    // Only the second argument is checked; a run with one argument is a full run.
    return sameText(m_env.arguments.value(1), QStringLiteral("/U"));
}

QString TUpdateRun::ExeName() const
{
    return QFileInfo(m_env.updaterExecutable).fileName();
}

QString TUpdateRun::UpdaterFolder() const
{
    return QFileInfo(m_env.updaterExecutable).absolutePath() + QLatin1Char('/');
}

QString TUpdateRun::ManifestFile() const
{
    // Only the last backslash-separated part of ProgramName names the file, e.g. "Apps\Demo" gives
    // "<work>/Demo-update.manifest"; without a backslash the whole name is used.
    return m_env.workFolder + ProgramName.section(QLatin1Char('\\'), -1) + QStringLiteral("-update.manifest");
}

QString TUpdateRun::UnpackedFile() const
{
    // The list of files checked by unpacking or by the fallback download; LoadStoredManifest adds
    // its entries to the signed manifest.
    return m_env.workFolder + ProgramName.section(QLatin1Char('\\'), -1) + QStringLiteral("-update.checked");
}

void TUpdateRun::Start()
{
    // Only the first step is started here; every later step is started by the handler before it.
    m_timer1.start();
}

// Lets the UI handle its events and reports the cancel flag, which is the contract TUpdateClient,
// ExtractZip and the staged copy expect of a pump: true means cancel.
bool TUpdateRun::Pump()
{
    if (m_ui.processEvents) m_ui.processEvents();
    return CancelS;
}

void TUpdateRun::Pause(int ms)
{
    // Waits without freezing the window: events every at most 10 ms, each sleep clipped to the
    // time left, e.g. 25 ms gives sleeps of about 10, 10 and 5 ms.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        Pump();
        QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, deadline.remainingTime())));
    }
}

void TUpdateRun::Cancel()
{
    // Only sets the flag; a running step notices it at its next Pump or CancelS check.
    CancelS = true;
}

// Setting CancelS as well makes every later check stop the chain, and the handlers close the
// window on their way out.
void TUpdateRun::Fail(const QString& message)
{
    Status = TRunStatus::Error;
    if (m_ui.showFromTray) m_ui.showFromTray();
    if (m_ui.showInfo) m_ui.showInfo(message);
    CancelS = true;
}

void TUpdateRun::Progress(const char* hintFormat)
{
    int percent = 0;
    // percent = AktSize * 100 / MaxSize, capped at 100 and 0 while either is zero; e.g. 3 MB of 12
    // MB gives 25, and "%1 (Lade: %2 %)" becomes "<title> (Lade: 25 %)".
    if (AktSize > 0 && MaxSize > 0) percent = int(std::min<qint64>(100, AktSize * 100 / MaxSize));
    const QString hint = QString::fromUtf8(hintFormat).arg(RunTitle()).arg(percent);
    if (m_ui.setProgress) m_ui.setProgress(percent, hint);
}

bool TUpdateRun::LoadHandOver()
{
    // Without arguments no hand-over file is named, so the run refuses before touching anything.
    if (m_env.arguments.isEmpty()) {
        Status = TRunStatus::Error;
        if (m_ui.showFromTray) m_ui.showFromTray();
        if (m_ui.showInfo)
            m_ui.showInfo(QStringLiteral("Der Updater darf nur vom Hauptprogramm gestartet werden!"));
        return false;
    }
    const QString name = m_env.arguments[0];
    std::optional<QStringList> lines;
    // The hand-over file lies in our own folder and must be ours; a name never leads elsewhere.
    if (!m_env.workFolder.isEmpty() && platform::ensurePrivateFolder(m_env.workFolder)) {
        // The path is formed before the name is checked; on failure it is cleared below, so no
        // later step writes to or removes it.
        CfgFilename = m_env.workFolder + name;
        // Only a bare, single-component name passes: no separator of either kind and accepted by
        // SafeRelativePath.
        if (!name.isEmpty() && !SafeRelativePath(name).isEmpty() && !name.contains(QLatin1Char('/')) &&
            !name.contains(QLatin1Char('\\')))
            lines = ReadOwnLineFile(CfgFilename);
    }
    THandOver h;
    // Left default-constructed when nothing was read, which the test below rejects as well.
    if (lines) h = ParseHandOver(*lines, m_env.workFolder);
    // The program folder names the download and server folders: it must stay a plain relative name.
    // The program it names is started at the end: it must be the one installed beside this updater.
    if (!lines || h.InstallOrdner.isEmpty() || SafeRelativePath(h.ProgramName).isEmpty() ||
        !IsInstalledProgram(h.lines.value(2))) {
        // Clearing the name keeps SaveHandOver and Close away from a path that did not pass the
        // checks.
        CfgFilename.clear();
        Status = TRunStatus::Error;
        if (m_ui.showFromTray) m_ui.showFromTray();
        if (m_ui.showInfo)
            m_ui.showInfo(QStringLiteral("Die Konfigurationsdatei konnte nicht geladen werden!"));
        return false;
    }
    HandOver = h;
    CfgSl = h.lines;
    MutexTitel = h.MutexTitel;
    FensterTitel = h.FensterTitel;
    InstallOrdner = h.InstallOrdner;
    DownloadOrdner = h.DownloadOrdner;
    ProgramName = h.ProgramName;
    // The job list lies in the download folder under the updater's base name, e.g.
    // "<download>/Renovo.job".
    JobsFilename =
        DownloadOrdner + QFileInfo(m_env.updaterExecutable).completeBaseName() + QStringLiteral(".job");
    m_cfgLoaded = true;
    // Emitted only after every field above is filled, so listeners see a complete hand-over.
    emit handOverLoaded();
    // A full run records its own title and executable paths and resets the progress line to "0";
    // an install-only run keeps what an earlier run stored, e.g. "1" after files were copied,
    // which Timer3Timer reads as Completed.
    if (!InstallOnly()) {
        CfgSl[CfgLineUpdaterCaption] = RunTitle();
        CfgSl[CfgLineDownloadExe] = DownloadOrdner + ExeName();
        CfgSl[CfgLineInstallExe] = InstallOrdner + ExeName();
        CfgSl[CfgLineProgress] = QStringLiteral("0");
    }
    SaveHandOver();
    return true;
}

bool TUpdateRun::IsInstalledProgram(const QString& program) const
{
    // Only an absolute, non-symlinked, executable regular file counts, and its canonical folder
    // must equal the updater's; e.g. with the updater in "/opt/app", "/opt/app/main" passes and
    // "/opt/app/../other/main" does not.
    const QFileInfo info(program.trimmed());
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile() || !info.isExecutable()) return false;
    const QString folder = info.canonicalPath();
    return !folder.isEmpty() &&
           folder == QFileInfo(QFileInfo(m_env.updaterExecutable).absolutePath()).canonicalFilePath();
}

bool TUpdateRun::MakeDownloadFolder()
{
    // Every folder on the way down from the work folder is made and checked on its own.
    QString folder = m_env.workFolder;
    if (folder.isEmpty() || !platform::ensurePrivateFolder(folder)) return false;
    // The part after the work folder's length is the relative path, e.g. work "/w/" and
    // DownloadOrdner "/w/App/dl/" give "App/dl/", so "/w/App/" and then "/w/App/dl/" are ensured
    // in turn.
    const QString rel = DownloadOrdner.mid(folder.size());
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += part + QLatin1Char('/');
        if (!platform::ensurePrivateFolder(folder)) return false;
    }
    return true;
}

bool TUpdateRun::SaveHandOver()
{
    // Writes the possibly updated hand-over lines back to the file they were read from.
    return writeLineFile(CfgFilename, CfgSl);
}

void TUpdateRun::Timer1Timer()
{
    const BusyScope busy(&Busy);
    m_timer1.stop();
    // Closes the window only when the run was cancelled; paths that go on start the next timer
    // instead.
    auto finish = [this] {
        if (CancelS && m_ui.closeWindow) m_ui.closeWindow();
    };
    // A missing list starts empty; its own file name is always the first or an existing entry, so
    // Close writes it only when something else was added.
    UninstSl = readLineFile(UninstFilename).value_or(QStringList());
    if (!UninstSl.contains(UninstFilename, Qt::CaseInsensitive)) UninstSl.append(UninstFilename);
    // LoadHandOver has already told the user why.
    if (!LoadHandOver()) {
        CancelS = true;
        return finish();
    }
    // An install that was cut off (kill, power loss) is undone or finished before anything else.
    if (RecoverInstall(InstallOrdner) == TRecovery::Failed) {
        Fail(QStringLiteral("Beim Kopieren der Daten ist ein Fehler aufgetreten!\nBitte stellen Sie sicher, "
                            "dass Sie Administratorrechte besitzen."));
        return finish();
    }
    // The download folder must be ours and closed to others, also when only installing.
    if (!MakeDownloadFolder()) {
        Fail(QStringLiteral("Der Download-Ordner konnte nicht angelegt werden!"));
        return finish();
    }
    // An install-only run with a comparison file left by an earlier run skips download and goes
    // straight to installing what lies in the download folder.
    if (InstallOnly() && QFileInfo(VergleichFilename).isFile() && !QFileInfo(VergleichFilename).isSymLink()) {
        m_timer3.start();
        return;
    }
    // The folder is ours alone: what an earlier run left (a refused or half unpacked archive, the
    // lists of its files) never counts for this one.
    QDir(DownloadOrdner).removeRecursively();
    // The stored manifest, its signature and the checked list belong to the earlier run as well.
    for (const QString& f : {ManifestFile(), ManifestFile() + QStringLiteral(".sig"), UnpackedFile()})
        QFile::remove(f);
    // Made again because removeRecursively deleted the download folder itself.
    if (!MakeDownloadFolder()) {
        Fail(QStringLiteral("Der Download-Ordner konnte nicht angelegt werden!"));
        return finish();
    }
    // Write access to the installation stands for administrator rights.
    {
        // The probe is created in the install folder and removed when it goes out of scope at the
        // end of this block; failing to create it only leads to the question below.
        QTemporaryFile probe(InstallOrdner + QStringLiteral(".renovo-XXXXXX"));
        if (!probe.open()) {
            if (m_ui.showFromTray) m_ui.showFromTray();
            const QString q =
                QStringLiteral("Der Benutzer \"%1\" hat keine Administratorrechte!\nOhne "
                               "Administratorrechte kann das Update nicht durchgeführt werden.\n"
                               "Möchten Sie trotzdem fortfahren?")
                    .arg(userName());
            // Without an askYesNo callback the answer counts as no.
            if (!m_ui.askYesNo || !m_ui.askYesNo(q)) {
                CancelS = true;
                return finish();
            }
        }
    }
    // Without an isOnline callback the connection is taken as given.
    if (m_env.isOnline && !m_env.isOnline()) {
        if (m_ui.showFromTray) m_ui.showFromTray();
        if (!m_ui.askYesNo || !m_ui.askYesNo(QStringLiteral(
                                  "Es besteht keine Verbindung mit dem Internet!\nOhne Internetverbindung "
                                  "kann das Update nicht durchgeführt werden.\nMöchten Sie trotzdem "
                                  "fortfahren?"))) {
            CancelS = true;
            return finish();
        }
    }
    const QString settingsFile =
        m_env.settingsFile.isEmpty() ? UpdaterFolder() + QStringLiteral("Renovo.conf") : m_env.settingsFile;
    // A failed settings load does not stop here; it only keeps both connection paths from being
    // tried, which ends in the no-connection message.
    const bool settingsOk = LoadUpdateSettings(settingsFile, &Settings) == TSettingsResult::Ok;
    // The client pumps through Pump, so a cancel in the window also stops a running transfer.
    m_client = std::make_unique<TUpdateClient>(Settings, [this] { return Pump(); });

    // With ConnectNr 1 a pass tries the FTP connection and listing; when connecting fails,
    // ConnectNr becomes 2 and the next pass tries the fallback download of the updater itself.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Verbinde mit Update-Server..."));
        bool ok = false;
        bool listingFailed = false;
        if (ConnectNr == 1) {
            if (settingsOk && m_client->Connect()) {
                ok = ConnectAndList();
                listingFailed = !ok;
            }
        } else if (!InstallOnly() && settingsOk && SelfDownload()) {
            StartUpdater2S = true;
            if (m_ui.closeWindow) m_ui.closeWindow();
            return;
        }
        if (CancelS) return finish();
        // A connection that works but a listing that fails is a hard error; the fallback is tried
        // only when connecting fails.
        if (listingFailed) {
            Fail(QStringLiteral("Es ist ein Fehler beim Durchsuchen des Servers aufgetreten!"));
            return finish();
        }
        if (ok) {
            m_timer2.start();
            return;
        }
        if (ConnectNr == 1) {
            ConnectNr = 2;
            continue;
        }
    }
    // Reached only when neither pass connected nor fell back successfully.
    Fail(QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden!"));
    finish();
}

bool TUpdateRun::ConnectAndList()
{
    if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Erstelle Downloadliste..."));
    DownloadFiles.clear();
    MaxSize = 0;
    AktSize = 0;
    // Two trees are walked, the updater folder and the program folder for ConnectNr, each as its
    // own base, so relative paths start at each tree's root.
    const QString updater = UpdaterOrdner(ConnectNr);
    const QString program = ServerOrdner(ProgramName, ConnectNr);
    m_listed.clear();
    // The entry count is reset once for both trees, so MaxListingEntries limits their sum.
    m_listedEntries = 0;
    return FolderWalk(updater, updater, 0) && FolderWalk(program, program, 0);
}

bool TUpdateRun::FolderWalk(const QString& folder, const QString& base, int depth)
{
    // A cancel returns true so the caller reports no listing failure; the caller's CancelS check
    // then ends the run.
    if (CancelS) return true;
    // A server cannot keep the run walking for ever.
    if (depth > MaxListingDepth) return false;
    std::vector<TFtpEntry> entries;
    if (!m_client->List(folder, &entries)) return false;
    // Counted before the entries are looked at, so an oversized listing is refused as a whole.
    m_listedEntries += qint64(entries.size());
    if (m_listedEntries > MaxListingEntries) return false;
    // E.g. base "/Sonavo/App/" and folder "/Sonavo/App/data/" give "data/", so the files go below
    // InstallOrdner + "data/" and DownloadOrdner + "data/".
    QString relative = folder.mid(base.size());
    for (const TFtpEntry& e : entries) {
        // A cancel during the walk ends it without counting as a failed listing.
        if (Pump()) return true;
        // A name from the server must not lead out of the folders it is written to.
        if (SafeRelativePath(e.name).isEmpty() || e.name.contains(QLatin1Char('/'))) return false;
        if (e.folder) {
            if (!FolderWalk(folder + e.name + QLatin1Char('/'), base, depth + 1)) return false;
            continue;
        }
        // The listing only says where a file lies; the signed list decides what is fetched.
        m_listed.push_back(
            {e.time, e.size, e.name, folder, InstallOrdner + relative, DownloadOrdner + relative});
    }
    return true;
}

bool TUpdateRun::PlanDownloads(const TManifest& manifest)
{
    DownloadFiles.clear();
    MaxSize = 0;
    // Points into m_listed, which must not change while this map is used; a path listed in both
    // trees keeps the later entry.
    std::map<QString, const TDownloadFile*> where;
    for (const TDownloadFile& f : m_listed) {
        // The path relative to the download folder, e.g. "data/a.bin", is the key the manifest
        // uses.
        const QString rel = f.DownOrdner.mid(DownloadOrdner.size()) + f.Name;
        // A file on the server that the signed list does not name is no part of this update.
        if (!manifest.Find(rel)) return false;
        where[rel] = &f;
    }
    for (const auto& [path, entry] : manifest.Entries()) {
        const auto it = where.find(path);
        // Every path the manifest names must also be on the server; the reason is kept for
        // ManifestProblem.
        if (it == where.end()) {
            m_manifestProblem = QStringLiteral("Die Aktualisierung auf dem Server ist unvollständig!");
            return false;
        }
        // Files whose installed copy already matches their signed entry are not fetched.
        if (CheckFile(manifest, path, InstallOrdner + path) == TFileCheck::Ok) continue;
        TDownloadFile f = *it->second;
        // The signed size replaces the listed one, so Download refuses anything larger than the
        // manifest says.
        f.Size = entry.size;
        DownloadFiles.push_back(f);
        MaxSize += f.Size;
    }
    return true;
}

bool TUpdateRun::SelfDownload()
{
    // Without a fallback address there is no second way in.
    if (Settings.fallbackUrl.isEmpty()) return false;
    const QString folder = QStringLiteral("/velk/updates/Renovo/");
    QByteArray manifestBytes;
    QByteArray signature;
    QFile keyFile(m_env.publicKeyFile.isEmpty() ? UpdaterFolder() + QStringLiteral("update-key.pub")
                                                : m_env.publicKeyFile);
    // Without the public key nothing fetched could be checked, so nothing is fetched.
    if (!keyFile.open(QIODevice::ReadOnly)) return false;
    if (!m_client->Fetch(Settings.fallbackUrl, folder + QStringLiteral("Renovo.manifest"), &manifestBytes,
                         MaxManifestSize) ||
        !m_client->Fetch(Settings.fallbackUrl, folder + QStringLiteral("Renovo.manifest.sig"), &signature,
                         4096))
        return false;
    TManifest manifest;
    // Load checks the signature with the key; the manifest must also be for "Renovo", unexpired
    // and not older than the installed version.
    if (TManifest::Load(manifestBytes, signature, keyFile.readAll(), &manifest) != TManifestResult::Ok ||
        !ManifestAcceptable(manifest, QStringLiteral("Renovo")))
        return false;

    QDir().mkpath(DownloadOrdner);
    const QString second = InstallOrdner + Renovo2;
    // Both downloads land in hidden temporary names in the download folder until they pass their
    // check.
    const QString secondTemp = DownloadOrdner + QStringLiteral(".Renovo2.checking");
    const QString first = DownloadOrdner + QStringLiteral("Renovo");
    const QString firstTemp = DownloadOrdner + QStringLiteral(".Renovo.checking");
    const TManifestEntry* secondEntry = manifest.Find(Renovo2);
    const TManifestEntry* firstEntry = manifest.Find(QStringLiteral("Renovo"));
    // Both files must be named in the signed list, since their signed sizes cap the downloads.
    if (!secondEntry || !firstEntry) return false;
    // One deadline, counted from here, covers both downloads together.
    m_client->SetDeadline(QDeadlineTimer(m_env.downloadDeadlineMs));
    // Each download is checked before the next starts; && stops at the first failure.
    bool ok = m_client->Download(Settings.fallbackUrl, folder + Renovo2, secondTemp, secondEntry->size) &&
              CheckFile(manifest, Renovo2, secondTemp) == TFileCheck::Ok &&
              m_client->Download(Settings.fallbackUrl, folder + QStringLiteral("Renovo"), firstTemp,
                                 firstEntry->size) &&
              CheckFile(manifest, QStringLiteral("Renovo"), firstTemp) == TFileCheck::Ok;
    if (ok) {
        TStagedCopy copy(InstallOrdner);
        // The owner execute bit is added before staging, since the file is installed as a program.
        QFile::setPermissions(secondTemp, QFile::permissions(secondTemp) | QFileDevice::ExeOwner);
        ok = copy.Stage(secondTemp, Renovo2) == TStagedCopy::Result::Ok && copy.Commit();
        // The first file only moves within the download folder; a later run installs it from
        // there.
        ok = ok &&
             ::rename(QFile::encodeName(firstTemp).constData(), QFile::encodeName(first).constData()) == 0;
    }
    // Removes whatever is left of the temporary files, on success and failure alike.
    QFile::remove(secondTemp);
    QFile::remove(firstTemp);
    if (ok) {
        // The next run installs the "Renovo" left in the download folder: it was checked here.
        TManifest checked = LoadCheckedList();
        checked.Add(QStringLiteral("Renovo"), *manifest.Find(QStringLiteral("Renovo")));
        // Recording the signed entry lets LoadStoredManifest accept "Renovo" even when the
        // program's manifest does not name it.
        writeFileAtomically(UnpackedFile(), checked.Serialize());
    }
    // Listed for uninstalling whenever the file exists, whether or not this fallback succeeded.
    if (QFileInfo::exists(second) && !UninstSl.contains(second, Qt::CaseInsensitive)) UninstSl.append(second);
    return ok;
}

QString TUpdateRun::InstalledRecord(const QString& key) const
{
    // The version record lies beside the main program: "<program>.version" with key=value lines.
    const QString prefix = key + QLatin1Char('=');
    if (const auto lines = readLineFile(CfgSl.value(2).trimmed() + QStringLiteral(".version"))) {
        for (const QString& line : *lines) {
            if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
        }
    }
    return {};
}

bool TUpdateRun::ManifestAcceptable(const TManifest& manifest, const QString& product)
{
    // Cleared first, so ManifestProblem shows only a reason found in this check or a later one.
    m_manifestProblem.clear();
    // Wrong product, no version or no valid expiry leave no reason, so the generic signature
    // message is shown.
    if (manifest.Product != product || manifest.Version.isEmpty() || !manifest.Expires.isValid())
        return false;
    if (manifest.Expires <= QDateTime::currentDateTimeUtc()) {
        m_manifestProblem = QStringLiteral("Die Aktualisierung auf dem Server ist abgelaufen!");
        return false;
    }
    const QString installed = InstalledRecord(QStringLiteral("FileVersion"));
    // Only an older version is refused: equal versions pass, and without an installed version
    // record the test is skipped.
    if (!installed.isEmpty() && CompareVersions(manifest.Version, installed) < 0) {
        m_manifestProblem = QStringLiteral("Die Aktualisierung auf dem Server ist älter als die installierte "
                                           "Version!");
        return false;
    }
    return true;
}

QString TUpdateRun::DownloadErrorText() const
{
    // None and Failed both fall to the general download message.
    switch (m_client->LastError()) {
    case TUpdateClient::Error::Redirect:
        return QStringLiteral(
            "Der Server hat den Download auf eine andere Adresse umgeleitet! Umleitungen werden "
            "nicht befolgt.");
    case TUpdateClient::Error::TooLarge:
        return QStringLiteral("Eine Datei der Aktualisierung ist größer als angegeben!");
    case TUpdateClient::Error::TimedOut:
        return QStringLiteral("Der Download der Aktualisierung hat zu lange gedauert!");
    default:
        return QStringLiteral("Es ist ein Fehler beim Herunterladen der Aktualisierung aufgetreten!");
    }
}

QString TUpdateRun::ManifestProblem() const
{
    // Any failure that left no reason is reported as a signature problem.
    return m_manifestProblem.isEmpty()
               ? QStringLiteral("Die Aktualisierung auf dem Server ist nicht gültig signiert!")
               : m_manifestProblem;
}

TManifest TUpdateRun::LoadCheckedList() const
{
    QFile file(UnpackedFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Reads at most one byte more than the manifest limit; an unreadable or unparsable file gives
    // an empty manifest, so nothing counts as checked.
    return TManifest::Parse(file.read(MaxManifestSize + 1)).value_or(TManifest());
}

bool TUpdateRun::FetchManifest()
{
    // Both files come from "<httpUrl>/updates/", named after the last part of ProgramName; the
    // signature is limited to 4096 bytes.
    const QString base = Settings.httpUrl + QStringLiteral("/updates/");
    const QString name = ProgramName.section(QLatin1Char('\\'), -1);
    QByteArray bytes;
    QByteArray signature;
    if (!m_client->Fetch(base, name + QStringLiteral(".manifest"), &bytes, MaxManifestSize) ||
        !m_client->Fetch(base, name + QStringLiteral(".manifest.sig"), &signature, 4096))
        return false;
    // Stored as received; it is checked again against the key whenever it is used.
    return writeFileAtomically(ManifestFile(), bytes) &&
           writeFileAtomically(ManifestFile() + QStringLiteral(".sig"), signature);
}

bool TUpdateRun::LoadStoredManifest(TManifest* out)
{
    m_manifestProblem.clear();
    // The key file comes from the environment, else from the updater folder.
    QFile keyFile(m_env.publicKeyFile.isEmpty() ? UpdaterFolder() + QStringLiteral("update-key.pub")
                                                : m_env.publicKeyFile);
    QFile bytes(ManifestFile());
    QFile sig(ManifestFile() + QStringLiteral(".sig"));
    if (!keyFile.open(QIODevice::ReadOnly) || !bytes.open(QIODevice::ReadOnly) ||
        !sig.open(QIODevice::ReadOnly))
        return false;
    // The same size limits as when fetching; Load rejects the bytes unless the signature matches
    // the key.
    if (TManifest::Load(bytes.read(MaxManifestSize + 1), sig.read(4096), keyFile.readAll(), out) !=
        TManifestResult::Ok)
        return false;
    // The product name is the last part of ProgramName, the same name the files were fetched
    // under.
    if (!ManifestAcceptable(*out, ProgramName.section(QLatin1Char('\\'), -1))) return false;
    // Files unpacked from checked archives (and a checked fallback download) count as listed; a path
    // the signed list names keeps its signed entry.
    const TManifest checked = LoadCheckedList();
    for (const auto& [path, entry] : checked.Entries()) {
        if (!out->Find(path)) out->Add(path, entry);
    }
    return true;
}

void TUpdateRun::Timer2Timer()
{
    const BusyScope busy(&Busy);
    m_timer2.stop();
    AktSize = 0;
    // Shows 0 % first, as AktSize was just reset.
    Progress("%1 (Lade: %2 %)");
    if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Aktualisierung wird heruntergeladen..."));
    // A manifest that fails its signature stops the run before anything is fetched.
    TManifest manifest;
    // Fail sets CancelS, so the loop below ends at once and the window closes at the end of this
    // step.
    if (!FetchManifest() || !LoadStoredManifest(&manifest) || !PlanDownloads(manifest))
        Fail(ManifestProblem());
    // One deadline, counted from here, covers every download of this step together.
    m_client->SetDeadline(QDeadlineTimer(m_env.downloadDeadlineMs));
    for (const TDownloadFile& f : DownloadFiles) {
        if (CancelS) break;
        Pump();
        if (!QDir().mkpath(f.DownOrdner)) {
            Fail(QStringLiteral("Der Download-Ordner konnte nicht angelegt werden!"));
            break;
        }
        const QString target = f.DownOrdner + f.Name;
        // ServOrdner starts with '/', which mid(1) drops so the path joins the base, e.g.
        // "/App/data/" and "a.bin" give "<httpUrl>/updates/App/data/a.bin".
        if (!m_client->Download(Settings.httpUrl + QStringLiteral("/updates/"), f.ServOrdner.mid(1) + f.Name,
                                target, f.Size)) {
            // A cancel through the pump ends quietly, without an error message.
            if (m_client->Cancelled()) break;
            Fail(DownloadErrorText());
            break;
        }
        // Progress counts signed sizes, the same values MaxSize was summed from.
        AktSize += f.Size;
        Progress("%1 (Lade: %2 %)");
        // The listing's time is given to the download; CheckFiles later copies it to installed
        // files that turn out identical.
        if (QFileInfo::exists(target)) SetModificationTime(target, f.Datum);
    }
    if (!CancelS) {
        AktSize = MaxSize;
        if (m_ui.setProgress) m_ui.setProgress(100, QStringLiteral("%1 (Lade: 100 %)").arg(RunTitle()));
        if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Aktualisierung wurde heruntergeladen"));
        m_timer3.start();
        return;
    }
    if (m_ui.closeWindow) m_ui.closeWindow();
}

bool TUpdateRun::UnpackArchives()
{
    // Only archives directly in the download folder, hidden ones included, in name order.
    const QFileInfoList archives =
        QDir(DownloadOrdner).entryInfoList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden, QDir::Name);
    if (archives.isEmpty()) return true;
    TManifest checked = LoadCheckedList();
    for (const QFileInfo& archive : archives) {
        if (CancelS) break;
        // The line shown before is restored after each archive, so the temporary text does not
        // stay.
        const QString previous = m_statusText;
        if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Entpacke Archiv..."));
        const TZipResult result =
            ExtractZip(archive.filePath(), DownloadOrdner, &checked, [this] { return Pump(); });
        if (m_ui.setStatusText) m_ui.setStatusText(previous);
        if (result != TZipResult::Ok) {
            Fail(QStringLiteral("Beim Entpacken der Daten ist ein Fehler aufgetreten!"));
            return false;
        }
        // The checked list is saved after every archive, so an interrupted run keeps what was
        // already unpacked and checked.
        writeFileAtomically(UnpackedFile(), checked.Serialize());
        removeFileRetrying(archive.filePath());
    }
    return true;
}

void TUpdateRun::BuildOrdnerFiles()
{
    // Rebuilds the copy list and its total size in MaxSize; called again after each step that
    // removes files from the download folder.
    OrdnerFiles = BuildCopyList(DownloadOrdner, ExeName(), &MaxSize);
    AktSize = 0;
}

bool TUpdateRun::CloseMainProgram()
{
    // The pause comes first, so a program that is about to exit on its own need not be asked to
    // close.
    Pause(m_env.pauseMs);
    if (!NamedMutex::exists(MutexTitel)) return true;
    if (m_ui.showFromTray) m_ui.showFromTray();
    const QString q =
        QStringLiteral("\"%1\" muss beendet werden, um die Aktualisierung fortsetzen zu können!\n"
                       "Soll das programm geschlossen werden?")
            .arg(MutexTitel);
    // Declining cancels the run; no window found lets it go on although the mutex still exists.
    if (!m_ui.askYesNo || !m_ui.askYesNo(q)) return false;
    const auto window = platform::FindProgramWindow(FensterTitel);
    if (!window) return true;
    if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Beende Hauptprogramm..."));
    // Focus first, then the close request, each followed by a pause.
    platform::SendProgramMessage(*window, platform::WM_PROGRAM_SETFOCUS);
    Pause(m_env.pauseMs);
    platform::SendProgramMessage(*window, platform::WM_PROGRAM_CLOSE);
    Pause(m_env.pauseMs);
    // Waits in 25 ms steps until the mutex is gone or the user cancels.
    while (NamedMutex::exists(MutexTitel) && !CancelS)
        Pause(25);
    Pause(m_env.pauseMs);
    return true;
}

bool TUpdateRun::CheckFiles()
{
    for (const QString& entry : OrdnerFiles) {
        if (Pump()) return false;
        const QString down = DownloadOrdner + entry;
        const QString inst = InstallOrdner + entry;
        // The updater executable itself is never dropped, so CopyFiles always reaches the
        // hand-over point.
        if (!sameText(entry, ExeName()) && FilesIdentical(down, inst, [this] { return Pump(); })) {
            SetModificationTime(inst, QFileInfo(down).lastModified());
            // Identical files leave the total, e.g. 10 MB planned with 4 MB identical leaves 6 MB
            // to copy.
            MaxSize -= QFileInfo(down).size();
            removeFileRetrying(down);
            continue;
        }
        AktSize += QFileInfo(down).size();
        Progress("%1 (Prüfe: %2 %)");
    }
    return !CancelS;
}

bool TUpdateRun::CopyFiles()
{
    // Files are staged beside the installation and go into place together on Commit.
    TStagedCopy copy(InstallOrdner);
    QStringList staged;
    for (const QString& entry : OrdnerFiles) {
        if (Pump()) return false;
        // The first executable hands over to the second, which finishes the update (it may replace
        // the first; replacing its own file by rename is safe here as well).
        if (sameText(entry, ExeName()) && !sameText(ExeName(), Renovo2)) {
            StartUpdater2S = true;
            break;
        }
        const QString down = DownloadOrdner + entry;
        // Empty files are not staged but still count as done and are removed from the download
        // folder.
        if (QFileInfo(down).size() > 0) {
            const TStagedCopy::Result r = copy.Stage(down, entry, [this] { return Pump(); });
            if (r == TStagedCopy::Result::Cancelled) return false;
            if (r != TStagedCopy::Result::Ok) {
                Fail(QStringLiteral("Beim Kopieren der Datei \"%1\" nach \"%2\" ist ein Fehler aufgetreten!\n"
                                    "Bitte stellen Sie sicher, dass Sie Administratorrechte besitzen.")
                         .arg(down, InstallOrdner + entry));
                return false;
            }
            AktSize += QFileInfo(down).size();
            Progress("%1 (Kopiere: %2 %)");
        }
        staged.append(entry);
    }
    if (CancelS) return false;
    // Deletions planned from the jobs are staged after all copies.
    for (const QString& rel : m_removals)
        copy.Remove(rel);
    // What is installed is checked, not what was downloaded: every staged file against the signed list.
    TManifest manifest;
    const bool listed = LoadStoredManifest(&manifest);
    if (!listed || copy.Verify([&manifest](const QString& relative, const QString& file) {
            return CheckFile(manifest, relative, file) == TFileCheck::Ok;
        })) {
        // The staged files are rolled back before the failure is reported.
        copy.Rollback();
        Fail(ManifestProblem());
        return false;
    }
    // From here on the new files go into place together.
    if (!copy.Commit()) {
        Fail(QStringLiteral("Beim Kopieren der Daten ist ein Fehler aufgetreten!\nBitte stellen Sie sicher, "
                            "dass Sie Administratorrechte besitzen."));
        return false;
    }
    // Every installed target joins the uninstall list once, compared case-insensitively.
    for (const QString& target : copy.Targets()) {
        if (!UninstSl.contains(target, Qt::CaseInsensitive)) UninstSl.append(target);
    }
    // Progress "1" records that files were installed, so a later install-only run reports
    // Completed; it is saved before the downloaded files are removed.
    if (!staged.isEmpty() && CfgSl.value(CfgLineProgress) != QLatin1String("1")) {
        CfgSl[CfgLineProgress] = QStringLiteral("1");
        if (!SaveHandOver()) return false;
    }
    for (const QString& entry : staged)
        removeFileRetrying(DownloadOrdner + entry);
    // False while handing over to the second updater, so Timer3Timer does not report this run as
    // completed.
    return !StartUpdater2S;
}

void TUpdateRun::RemoveEmptyFolders()
{
    QStringList folders;
    QDirIterator it(DownloadOrdner, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    // Longest paths first, so children go before their parents; rmdir removes only empty folders,
    // so folders with files left stay.
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& f : folders)
        QDir().rmdir(f);
    QDir().rmdir(DownloadOrdner);
}

void TUpdateRun::RepairShortcuts()
{
    // Needs a shortcut folder, a current address and at least one former address, separated by
    // spaces.
    if (m_env.shortcutFolder.isEmpty() || Settings.webUrl.isEmpty()) return;
    const QStringList former = Settings.oldWebUrls.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (former.isEmpty()) return;
    QDirIterator it(m_env.shortcutFolder, {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink()) continue;
        QFile f(path);
        // Symlinks and files above 1 MiB are skipped.
        if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) continue;
        QList<QByteArray> lines = f.readAll().split('\n');
        bool changed = false;
        for (QByteArray& line : lines) {
            for (const QString& old : former) {
                // A whole trimmed line "URL=<former>" is matched case-insensitively and replaced
                // by the current address; other lines stay as they were.
                if (QString::fromUtf8(line).trimmed().compare(QStringLiteral("URL=") + old,
                                                              Qt::CaseInsensitive) == 0) {
                    line = "URL=" + Settings.webUrl.toUtf8();
                    changed = true;
                }
            }
        }
        // Written only when a line changed, and atomically.
        if (changed) writeFileAtomically(path, lines.join('\n'));
    }
}

void TUpdateRun::Timer3Timer()
{
    const BusyScope busy(&Busy);
    m_timer3.stop();
    DownloadFiles.clear();
    if (m_ui.setProgress) m_ui.setProgress(0, QStringLiteral("%1 (Kopiere: 0 %)").arg(RunTitle()));
    QStringList jobs;
    if (QFileInfo::exists(JobsFilename)) {
        // The jobs are read before their file is removed below.
        jobs = readLineFile(JobsFilename).value_or(QStringList());
    }
    auto end = [this] {
        QDir().rmdir(DownloadOrdner);
        if (Status == TRunStatus::Completed) UpdateUninstallEntry();
        if ((CancelS || StartUpdater2S) && m_ui.closeWindow) m_ui.closeWindow();
    };
    // Progress "-1" in the hand-over marks the run as failed before anything is installed.
    if (CfgSl.value(CfgLineProgress) == QLatin1String("-1")) {
        Status = TRunStatus::Error;
        CancelS = true;
        return end();
    }
    // Nothing that came from the server goes further unless the signed list names it.
    if (!QDir(DownloadOrdner).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        TManifest manifest;
        if (!LoadStoredManifest(&manifest) || FirstFileNotInManifest(manifest, DownloadOrdner)) {
            Fail(ManifestProblem());
            return end();
        }
    }
    // Removed once read, so the same jobs are not applied twice.
    if (QFileInfo::exists(JobsFilename)) removeFileRetrying(JobsFilename);
    if (!UnpackArchives()) return end();
    if (CancelS) return end();

    BuildOrdnerFiles();
    // The jobs' deletions are planned here and carried out with the copy, once the user agreed.
    m_removals.clear();
    // Jobs are planned only when there is something to install.
    if (!jobs.isEmpty() && !OrdnerFiles.isEmpty())
        m_removals = PlanJobs(ParseJobs(jobs), InstallOrdner, OrdnerFiles);
    RepairShortcuts();
    KopiereS = true;
    BuildOrdnerFiles();
    // Completed when an earlier step already installed files ("1"), otherwise up to date.
    const TRunStatus nothingToDo =
        CfgSl.value(CfgLineProgress) == QLatin1String("1") ? TRunStatus::Completed : TRunStatus::UpToDate;
    if (OrdnerFiles.isEmpty()) {
        Status = nothingToDo;
        CancelS = true;
        return end();
    }
    if (!CloseMainProgram()) {
        CancelS = true;
        return end();
    }
    if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Neue Daten werden geprüft..."));
    if (CancelS) return end();
    if (!CheckFiles()) {
        CancelS = true;
        return end();
    }
    // Rebuilt after CheckFiles removed identical files; copying also runs when only deletions are
    // left.
    BuildOrdnerFiles();
    if (!OrdnerFiles.isEmpty() || !m_removals.isEmpty()) {
        if (m_ui.setProgress) m_ui.setProgress(0, QStringLiteral("%1 (Kopiere: 0 %)").arg(RunTitle()));
        if (m_ui.setStatusText) m_ui.setStatusText(QStringLiteral("Neue Daten werden kopiert..."));
        if (CopyFiles()) {
            Status = TRunStatus::Completed;
            if (m_ui.setProgress)
                m_ui.setProgress(100, QStringLiteral("%1 (Kopiere: 100 %)").arg(RunTitle()));
        }
        // When handing over, end closes the window and Close starts the second updater.
        if (StartUpdater2S && !CancelS) return end();
        if (CancelS) return end();
    } else {
        Status = nothingToDo;
        if (m_ui.setProgress) m_ui.setProgress(100, QStringLiteral("%1 (Prüfe: 100 %)").arg(RunTitle()));
    }
    RemoveEmptyFolders();
    // Setting CancelS makes end close the window after a normal finish too.
    CancelS = true;
    end();
}

void TUpdateRun::UpdateUninstallEntry()
{
    // The entry is found by the mutex title without its version word, first in the 32-bit registry
    // view, then in the normal one.
    const QString program = RemoveVersionWord(MutexTitel);
    platform::RegistryStore store(platform::RegistryHive::LocalMachine);
    QString key =
        QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%1_is1")
            .arg(program);
    if (!store.keyExists(key))
        key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%1_is1").arg(program);
    const auto location = store.readString(key, QStringLiteral("InstallLocation"));
    // Only an entry whose install location is this install folder is changed.
    if (!location || platform::withTrailingSlash(*location) != InstallOrdner) return;

    const QString fileVersion = InstalledRecord(QStringLiteral("FileVersion"));
    const QString copyright = InstalledRecord(QStringLiteral("LegalCopyright"));
    const QString version = ShortVersion(fileVersion);
    store.update([&](platform::RegistryData& d) {
        bool changed = false;
        // Only values that already exist and differ are written; missing values are never created.
        auto set = [&](const QString& name, const QString& value) {
            const auto old = d.readString(key, name);
            if (old && *old != value) {
                d.writeString(key, name, value);
                changed = true;
            }
        };
        // Non-numeric or negative parts are skipped, e.g. version "2.3" gives major 2 and minor 3.
        auto setInt = [&](const QString& name, const QString& text) {
            bool ok = false;
            const int v = text.toInt(&ok);
            const auto old = d.readInteger(key, name);
            if (ok && v >= 0 && old && *old != v) {
                d.writeInteger(key, name, v);
                changed = true;
            }
        };
        if (!version.isEmpty()) {
            if (const auto name = d.readString(key, QStringLiteral("DisplayName")))
                set(QStringLiteral("DisplayName"), RemoveVersionWord(*name) + QStringLiteral(" V") + version);
            set(QStringLiteral("DisplayVersion"), version);
            const QString major = version.section(QLatin1Char('.'), 0, 0);
            const QString minor = version.section(QLatin1Char('.'), 1, 1);
            setInt(QStringLiteral("MajorVersion"), major);
            setInt(QStringLiteral("VersionMajor"), major);
            setInt(QStringLiteral("MinorVersion"), minor);
            setInt(QStringLiteral("VersionMinor"), minor);
        }
        if (!copyright.isEmpty()) set(QStringLiteral("Publisher"), copyright);
        set(QStringLiteral("InstallDate"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        if (!Settings.webUrl.isEmpty()) {
            for (const char* n : {"HelpLink", "URLInfoAbout", "URLUpdateInfo"})
                set(QString::fromLatin1(n), Settings.webUrl);
        }
        // The store writes only when some value changed.
        return changed;
    });
}

int TUpdateRun::ExitCode() const
{
    if (Status == TRunStatus::Completed) return 0;
    if (Status == TRunStatus::UpToDate) return 2;
    // Error and NotCompleted both give 1.
    return 1;
}

QString TUpdateRun::ClosingMessage(TRunStatus status) const
{
    switch (status) {
    case TRunStatus::Completed:
        return QStringLiteral("Die Aktualisierung von \"%1\" wurde erfolgreich abgeschlossen!")
            .arg(ProgramName);
    case TRunStatus::UpToDate:
        return QStringLiteral("\"%1\" ist bereits aktuell!").arg(ProgramName);
    case TRunStatus::Error:
        return QStringLiteral(
                   "Ein Fehler trat bei der Aktualisierung von \"%1\" auf!\nDie Aktualisierung konnte "
                   "nicht abgeschlossen werden.\nBitte stellen Sie sicher, dass Sie "
                   "Administratorrechte besitzen.\nTritt der Fehler weiterhin auf, besuchen Sie bitte "
                   "folgende Homepage: ")
                   .arg(ProgramName) +
               Settings.webUrl;
    case TRunStatus::NotCompleted:
        // NotCompleted falls through to the message below.
        break;
    }
    return QStringLiteral(
               "Die Aktualisierung von \"%1\" wurde nicht abgeschlossen!\nSie können auch folgende "
               "Homepage besuchen: ")
               .arg(ProgramName) +
           Settings.webUrl;
}

void TUpdateRun::Close(bool trayVisible)
{
    // Runs once, however many times the window asks to close.
    if (IsClosing) return;
    IsClosing = true;
    // Written only when more than its own file name is listed.
    if (UninstSl.size() > 1) writeLineFile(UninstFilename, UninstSl);
    if (m_client) m_client->Disconnect();
    // Without a loaded hand-over there is no program to report on.
    if (!m_cfgLoaded || FensterTitel.isEmpty()) return;
    if (!StartUpdater2S || CancelS) {
        if (m_ui.showFromTray) m_ui.showFromTray();
        const QString message = ClosingMessage(Status);
        if (m_env.unattended) {
            if (m_ui.showInfo) m_ui.showInfo(message);
        } else if (platform::FindProgramWindow(FensterTitel)) {
            if (m_ui.showInfo) m_ui.showInfo(message);
        } else if (m_ui.askYesNo && m_ui.askYesNo(message + QStringLiteral("\n") +
                                                  QStringLiteral("Soll das Programm gestartet werden?"))) {
            if (m_ui.startProgram) m_ui.startProgram(CfgSl.value(2), {});
        }
        // A finished or failed run removes its hand-over, comparison and job files.
        removeFileRetrying(CfgFilename);
        removeFileRetrying(VergleichFilename);
        if (!JobsFilename.isEmpty()) removeFileRetrying(JobsFilename);
        return;
    }
    // The second updater gets the same hand-over name, "--unattended" in front when set, and "/M"
    // at the end when the tray icon was visible.
    QStringList args{m_env.arguments.value(0)};
    if (m_env.unattended) args.prepend(QStringLiteral("--unattended"));
    if (trayVisible) args.append(QStringLiteral("/M"));
    if (m_ui.startProgram) m_ui.startProgram(InstallOrdner + Renovo2, args);
}

} // namespace sonavo::updater
