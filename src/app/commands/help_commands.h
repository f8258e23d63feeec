#pragma once
// The "&Hilfe" menu: the manual, the shortcut list and the change history in the program's own text
// window, the program information, and the maker's home page, mail and donation page.
#include <QObject>
#include <QString>

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;

class THelpCommands : public QObject
{
    Q_OBJECT
public:
    // Without a core the addresses are the defaults.
    THelpCommands(TProgramCore* core, TMainMenus& menus, TWindowContext& window, QObject* parent = nullptr);

    // Shows a document beside the program ("Sonavo-Hilfe.txt", ...); a missing one shows nothing.
    void ShowDocument(const QString& fileName);
    void ProgrammInfo();
    // "Programm-&Aktualisierung...": hands the program over to the updater beside it.
    void ProgrammAktualisierung();
    // The open documents take the program's font and colours anew.
    void ApplyLook();

private:
    TProgramCore* FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
};

} // namespace sonavo::app
