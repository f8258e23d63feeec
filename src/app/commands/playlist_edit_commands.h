#pragma once
// Editing the playlist: appending files, folders and the desktop clipboard's file list, sorting,
// shuffling, emptying, removing, moving, the one-record clipboard shared with the library, repairing
// and cleaning up against the library, the station submenu, the tag dialog of both lists and the
// playlist messages of the library jobs.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

namespace sonavo::library {
class TAudioFile;
}
namespace sonavo::playlist {
class TAudioFileClipboard;
}

namespace sonavo::app {

class TMainMenus;
class TMetaDlg;
class TProgramCore;
class TWindowContext;
struct TCommandState;
struct TMetaTexts;

class TPlaylistEditCommands : public QObject
{
    Q_OBJECT
public:
    TPlaylistEditCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                          QObject* parent = nullptr);
    ~TPlaylistEditCommands() override;

    // The window's part of the enabling rules: the record clipboard, the desktop clipboard's file
    // list and the station list.
    void FillState(TCommandState& s) const;
    // After a merge of the library: with aSynchronise the playlist's entries take the library's
    // texts.
    void OnLibraryMerged(bool aSynchronise);
    // After a playlist entry's texts were edited: its copies in the playlist take them.
    void CopyOntoDuplicates();

    const playlist::TAudioFileClipboard& Clipboard() const { return *FClipboard; }

    // The multi-selection file dialog (title, filter, start folder); tests put their own in.
    std::function<QStringList(const QString&, const QString&, const QString&)> OpenFiles;
    // Runs the tag dialog; true on OK. Tests fill the fields instead of a user.
    std::function<bool(TMetaDlg&)> ExecMetaDlg;
    // Says a field name of the tag dialog (the speech manager connects here).
    std::function<void(const QString&)> OnSpeak;

    void DateienAnhaengen();
    void OrdnerAnhaengen();
    void ZwischenablageAnhaengen();
    void Sortieren(int modus);
    void Leeren();
    void Entfernen();
    void Verschieben(int delta);
    void Kopieren();
    void MedienBibKopieren();
    void Ausschneiden();
    void Einfuegen();
    void Aktualisieren();
    void Aufraeumen(bool ask);
    void EigenschaftenMedienBib();
    void EigenschaftenPlaylist();
    void FillRadiosenderMenu();
    void RadiosenderEinfuegen(int index);

private:
    // After a change of the playlist: the view selects `row`, status and title lines follow.
    void AfterChange(int row);
    void AppendAndShow(const QStringList& files);
    // Runs the tag dialog for `entry`; the texts on OK.
    bool EditTexts(const library::TAudioFile& entry, TMetaTexts& result);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    std::unique_ptr<playlist::TAudioFileClipboard> FClipboard;
    bool FClipboardHasFiles = false;
    QTimer TimerAufraeumen; // tag 2: the clean-up after a repair, once the library job ended
};

} // namespace sonavo::app
