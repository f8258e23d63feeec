#pragma once
// "&Zufallsplaylist erstellen und anhängen..." and "Aktuelle &Playlist in einen Ordner kopieren...":
// their dialogs, the settings they keep, and the copy job, which lives as long as the window.
#include <QObject>

#include <functional>
#include <memory>

namespace sonavo::playlist {
class TCopyEx;
}

class QComboBox;

namespace sonavo::speech {
class TAnsagen;
}

namespace sonavo::app {

// From now on a value chosen in the closed combo box with the keys is said.
void AnnounceClosedComboChanges(QComboBox* combo, speech::TAnsagen& ansagen);

class TMainMenus;
class TProgramCore;
class TWindowContext;

class TRandomCopyCommands : public QObject
{
    Q_OBJECT
public:
    // `saveSettings` writes the settings file with the window's state (false when it failed).
    TRandomCopyCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                        std::function<bool()> saveSettings, QObject* parent = nullptr);
    // Cancels a running copy and waits for its worker.
    ~TRandomCopyCommands() override;

    void ZufallsPlaylist();
    void PlaylistKopieren();
    // Closing: a running copy stops after its current block, whatever it was asking.
    void CancelCopy();

    playlist::TCopyEx& CopyEx() const { return *FCopyEx; }

private:
    void SaveSettings();

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
    std::function<bool()> FSaveSettings;
    std::unique_ptr<playlist::TCopyEx> FCopyEx;
};

} // namespace sonavo::app
