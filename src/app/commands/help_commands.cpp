/*
 * Wires the help menu's actions. Three text documents open in the program's own help window,
 * styled with the window's font and colours. Program information goes to a message box. The update
 * command gathers details of the running program and starts the updater. The home page, mail and
 * donation actions open addresses built from the settings at the moment the action fires, so
 * changed settings take effect without reconnecting. ApplyLook restyles every help window already
 * open under the dialog parent.
 */
#include "commands/help_commands.h"

#include "commands/window_context.h"
#include "dialogs/help_window.h"
#include "menus/main_menus.h"
#include "program_core.h"
#include "program_info.h"

#include "platform/paths.h"
#include "settings/settings_file.h"
#include "status_texts.h"
#include "updater/updater_launch.h"
#include "updater/work_folder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QWidget>

namespace sonavo::app {

THelpCommands::THelpCommands(TProgramCore* core, TMainMenus& menus, TWindowContext& window, QObject* parent)
    : QObject(parent), FCore(core), FMenus(menus), FWindow(window)
{
    connect(FMenus.MM_H_Hilfe, &QAction::triggered, this,
            [this] { ShowDocument(QStringLiteral("Sonavo-Hilfe.txt")); });
    connect(FMenus.MM_H_Kurztasten, &QAction::triggered, this,
            [this] { ShowDocument(QStringLiteral("Kurztasten.txt")); });
    connect(FMenus.MM_H_Aenderungen, &QAction::triggered, this,
            [this] { ShowDocument(QStringLiteral("History.txt")); });
    connect(FMenus.MM_H_Info, &QAction::triggered, this, &THelpCommands::ProgrammInfo);
    connect(FMenus.MM_H_Aktualisierung, &QAction::triggered, this, &THelpCommands::ProgrammAktualisierung);
    // Runs on every trigger, not once: without a core the addresses stay default-constructed, with
    // one all three are copied from the current settings values.
    const auto addresses = [this] {
        THelpAddresses a;
        if (FCore) {
            const settings::TSettingsValues& v = FCore->Settings()->Values;
            a = THelpAddresses{v.Homepage, v.Mail, v.Spenden};
        }
        return a;
    };
    // What the desktop's handler does with an address is its own business; a failure shows nothing.
    connect(FMenus.MM_H_Homepage, &QAction::triggered, this,
            [addresses] { QDesktopServices::openUrl(HomepageUrl(addresses())); });
    connect(FMenus.MM_H_Mail, &QAction::triggered, this,
            [addresses] { QDesktopServices::openUrl(MailUrl(addresses())); });
    connect(FMenus.MM_H_Spenden, &QAction::triggered, this,
            [addresses] { QDesktopServices::openUrl(SpendenUrl(addresses())); });
}

void THelpCommands::ShowDocument(const QString& fileName)
{
    // The look is read from the window on every call, so a document opens with the current font
    // and colours.
    const THelpLook look{FWindow.ProgramFont(), FWindow.TextColor(), FWindow.BackgroundColor()};
    THelpWindow::ShowDocument(FWindow.DialogParent(), FWindow.ProgramFolder(), fileName, look);
}

void THelpCommands::ProgrammInfo()
{
    FWindow.Message(QMessageBox::Information, ProgrammInfoText(CurrentProgramInfo()));
}

void THelpCommands::ProgrammAktualisierung()
{
    updater::SonavoCfgData data;
    // All values handed to the updater are read from the running program when the command fires,
    // so a changed title or font is passed on as it is now.
    data.mutexName = kProgramVersionName;
    data.caption = FWindow.DialogParent()->windowTitle();
    data.executable = QCoreApplication::applicationFilePath();
    data.programName = kProgramName;
    data.fontSize = FWindow.ProgramFont().pointSize();
    data.fontName = FWindow.ProgramFont().family();
    // StartUpdater fills cfgPath; here it is used only to name the file in the error message.
    QString cfgPath;
    // A start that fails after the hand-over file was written is not reported, as before.
    if (updater::StartUpdater(data, FWindow.ProgramFolder(), updater::UpdaterWorkFolder(), &cfgPath) ==
        updater::TStartUpdaterResult::CfgNotWritten)
        FWindow.Message(QMessageBox::Critical, updater::CfgWriteErrorText(cfgPath));
}

void THelpCommands::ApplyLook()
{
    const THelpLook look{FWindow.ProgramFont(), FWindow.TextColor(), FWindow.BackgroundColor()};
    // findChildren searches recursively, so every help window under the dialog parent, however
    // deeply nested, takes the new look.
    for (THelpWindow* w : FWindow.DialogParent()->findChildren<THelpWindow*>())
        w->SchriftartZuweisen(look);
}

} // namespace sonavo::app
