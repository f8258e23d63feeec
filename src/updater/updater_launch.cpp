/*
 * Lets the main program find the updater beside itself and start it. StartUpdater first writes the
 * hand-over file into the work folder, then launches the updater detached with only the bare file
 * name as its argument.
 */
#include "updater/updater_launch.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace sonavo::updater {

QString UpdaterExecutable(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Renovo"));
}

bool UpdaterInstalled(const QString& programFolder)
{
    const QFileInfo info(UpdaterExecutable(programFolder));
    return info.isFile() && info.isExecutable();
}

TStartUpdaterResult StartUpdater(const SonavoCfgData& data, const QString& programFolder,
                                 const QString& workFolder, QString* cfgPath)
{
    const QString name = QStringLiteral("Sonavo.cfg");
    // cfgPath is set before the write, so the caller can name the file in CfgWriteErrorText even
    // when writing fails.
    if (cfgPath) *cfgPath = workFolder.isEmpty() ? name : QDir(workFolder).filePath(name);
    if (WriteSonavoCfg(data, workFolder, name) != WriteCfgResult::Ok)
        return TStartUpdaterResult::CfgNotWritten;
    // A detached process keeps running after the main program exits.
    return QProcess::startDetached(UpdaterExecutable(programFolder), {name})
               ? TStartUpdaterResult::Started
               : TStartUpdaterResult::StartFailed;
}

QString CfgWriteErrorText(const QString& cfgPath)
{
    return QStringLiteral("Es ist ein Fehler beim Aktualisieren aufgetreten!\nDie Datei \"%1\" konnte nicht "
                          "gespeichert werden.")
        .arg(cfgPath);
}

} // namespace sonavo::updater
