#pragma once
// Playlist files: new playlist, load (replacing or appending), save, save as, and the playlist
// history at the end of the "&Playlist" menu.
#include <QObject>
#include <QString>

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;

class TPlaylistFileCommands : public QObject
{
    Q_OBJECT
public:
    TPlaylistFileCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                          QObject* parent = nullptr);

    // Each returns whether it went through. Saving a new playlist asks for a name.
    bool PlaylistSpeichern();
    bool PlaylistSpeichernUnter();
    bool PlaylistLaden(const QString& filename);
    bool PlaylistAnhaengen(const QString& filename);
    void NeuePlaylist();
    // The playlist has no file yet ("Speichern" asks for a name).
    bool NeuePlaylistS() const { return FNeuePlaylistS; }
    void SetNeuePlaylistS(bool value) { FNeuePlaylistS = value; }
    // Asks whether to save changes; false when the user cancelled or saving failed.
    bool AskSavePlaylistChanges();
    // The folder of the current playlist file, where the file dialogs start.
    QString PlaylistFolder() const;
    void AddPlaylistHistory(const QString& name);
    void FillHistoryMenu();

private:
    // "Playlist gespeichert: NAME", whatever has the focus.
    void AnnounceSaved(const QString& file);
    void AfterPlaylistLoaded(int selectRow);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    bool FNeuePlaylistS = true;
};

} // namespace sonavo::app
