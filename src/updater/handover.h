#pragma once

#include <QString>
#include <QStringList>

// The hand-over file Sonavo.cfg: the main program writes five lines describing itself into the
// updater's work folder (only this user's), the updater reads them, fills the file up to 21 lines and adds
// its own lines.
namespace sonavo::updater {

constexpr int CfgLineCount = 21;
constexpr int CfgLineUpdaterCaption = 11;
constexpr int CfgLineDownloadExe = 12;
constexpr int CfgLineInstallExe = 13;
constexpr int CfgLineProgress = 20;

// The five lines the main program hands over.
struct SonavoCfgData
{
    QString mutexName;  // "Sonavo V1.02"
    QString caption;    // the main window's current caption
    QString executable; // full path of the running program
    QString programName = QStringLiteral("Sonavo");
    int fontSize = 12;
    QString fontName = QStringLiteral("Arial");
};

QStringList SonavoCfgLines(const SonavoCfgData& data);

enum class WriteCfgResult
{
    Ok,
    WriteFailed
};

// The main program's side: writes `fileName` (normally "Sonavo.cfg") into `tempFolder` (the
// updater's work folder; empty: nothing is written), replacing a
// read-only file left there. On WriteFailed the caller shows
// "Es ist ein Fehler beim Aktualisieren aufgetreten!\r\nDie Datei \"%s\" konnte nicht gespeichert werden."
// with the full path and does not start the updater.
WriteCfgResult WriteSonavoCfg(const SonavoCfgData& data, const QString& tempFolder,
                              const QString& fileName = QStringLiteral("Sonavo.cfg"));

// The updater's view of the file.
struct THandOver
{
    QStringList lines; // always CfgLineCount or more
    QString MutexTitel;
    QString FensterTitel;
    QString InstallOrdner;  // folder of line 2, with trailing '/'
    QString ProgramName;    // line 3
    QString DownloadOrdner; // work folder + line 3 + '/'
    int fontSize = 12;
    QString fontName = QStringLiteral("Arial");
    bool bold = false;
    qint64 textColor = 0; // Windows COLORREF: 0x00BBGGRR
    qint64 backColor = 0xFFFFFF;
};

// Takes the values of lines 0 to 5 from `lines` (filled up to 21 lines).
THandOver ParseHandOver(QStringList lines, const QString& tempFolder);

// Line 4: "size name with blanks"; a size that is no number gives 12.
void ParseFontLine(const QString& line, int* size, QString* name);
// Line 5: exactly three words "bold text back"; otherwise the defaults stay.
void ParseColorLine(const QString& line, bool* bold, qint64* text, qint64* back);

// Words are runs of non-blank characters separated by blanks.
QStringList Words(const QString& line);

// "Sonavo V1.02" gives "Sonavo": the last word is dropped when it begins with "V" and holds a ".".
QString RemoveVersionWord(const QString& text);

// The version shown in the uninstall entry, from a file version: 1.0.2.0 gives 1.02, 1.0.0.0 gives
// 1.0, 1.2.3.4 stays; two characters or fewer give none.
QString ShortVersion(const QString& fileVersion);

// The server folders: index 1 for the FTP server ("/" + program folder + "/"), index 2 for the
// second web host ("/velk/updates/" + program folder + "/"). Backslashes become slashes.
QString ServerOrdner(const QString& programFolder, int index);
QString UpdaterOrdner(int index);

// The run title "<argument without extension> - Renovo V1.44".
QString RunTitle(const QString& firstArgument);

// "#RRGGBB" of a Windows colour value.
QString ColorRefName(qint64 colorRef);

} // namespace sonavo::updater
