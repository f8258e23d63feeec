#pragma once
// The library: opening and saving library files, searching folders for audio files, the sort menu,
// emptying, the library history menu, the library selector's context menu, and volumes that come
// and go.
#include <QObject>
#include <QTimer>

namespace sonavo::library {
class TAudioFile;
class TSearchTool;
} // namespace sonavo::library

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;

class TLibraryCommands : public QObject
{
    Q_OBJECT
public:
    TLibraryCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                     QObject* parent = nullptr);
    ~TLibraryCommands() override;

    // Load or save the library's own file (true when there was nothing to do).
    bool LoadSaveMedienBib(bool laden);
    bool MedienBibOeffnen(const QString& filename);
    bool MedienBibSpeichernUnter();
    // "&Computer nach Audiodateien untersuchen...": asks for a folder and searches it for audio files,
    // which the merge job then takes into the library.
    void MedienBibDurchsuchen();
    // Stops the folder queue, the file search and the library job (closing).
    void AbortJobs();
    // After AbortJobs, when the program does not end after all: the stopped job is waited for, its
    // messages are delivered again and the selector shows the library as the job left it.
    void ResumeJobs();
    void OnVolumeArrived();
    void AddMedienBibHistory(const QString& name);
    void FillHistoryMenu();
    // A first start offers to search the computer once the window is up.
    void OfferFirstSearch();

private:
    bool SaveMedienBibTo(const QString& filename);
    // Tells the user that a library file could only be read in part and where it will be kept.
    void SayIfDamaged(const QString& filename, bool loaded);
    // Saves, or says that the library `shownName` could not be saved.
    bool SaveMedienBibOrSay(const QString& filename, const QString& shownName);
    void OnSortMenuChosen(int setting);
    void CheckSortMenu();
    void MedienBibLeeren();
    void OnSearchToolMessage(int message, int id, const QString& text);
    void StartNextFolderSearch();
    // Library popup: a copy of the selected entry at the end of the playlist (mode 1) or after its
    // current title (mode 2); removing the entry; showing its file in the file manager.
    void MedienBibInPlaylist(int mode);
    void MedienBibEntfernen();
    void GeheZuEintragInMedienBib();
    void ImDateimanagerAnzeigen(const library::TAudioFile* file);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    library::TSearchTool* ST_MedienBib = nullptr;
    QTimer TimerSuche; // progress of the file search
    // The count found is said every tenth tick (5 s), when it changed.
    static constexpr int kSucheAnsageTicks = 10;
    int FSucheTicks = 0;
    int FSucheGesagt = -1;
    QTimer TimerMedienBibLaden; // the offer to search at a first start
};

} // namespace sonavo::app
