#pragma once

#include "updater/handover.h"

#include <QString>

// The main program's side of "Programm-&Aktualisierung...".
namespace sonavo::updater {

// The updater's executable in the program folder ("Renovo" beside "Sonavo").
QString UpdaterExecutable(const QString& programFolder);
// The menu item is visible only when this holds.
bool UpdaterInstalled(const QString& programFolder);

enum class TStartUpdaterResult
{
    Started,
    CfgNotWritten, // show CfgWriteErrorText(cfgPath); the updater was not started
    StartFailed    // not reported to the user
};

// Writes "Sonavo.cfg" into the updater's work folder (UpdaterWorkFolder()) and starts the updater
// with that bare file name. An empty `workFolder` (none could be made) writes nothing.
TStartUpdaterResult StartUpdater(const SonavoCfgData& data, const QString& programFolder,
                                 const QString& workFolder, QString* cfgPath = nullptr);

// "Es ist ein Fehler beim Aktualisieren aufgetreten!\nDie Datei "<path>" konnte nicht gespeichert werden."
QString CfgWriteErrorText(const QString& cfgPath);

} // namespace sonavo::updater
