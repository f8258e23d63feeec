#pragma once
// Playback: the "PL-Steuerung" items (main menu, context menu, tray), the playback switches of the
// settings menu, the microphone, the volumes, playing from a playlist entry, pre-listening on the
// headset, and choosing the sound devices.
#include "speech/ansagen.h"

#include <QObject>

namespace sonavo::library {
class TAudioFile;
}

namespace sonavo::app {

class TMainMenus;
class TProgramCore;
class TWindowContext;
enum class TOutputPath;

class TPlaybackCommands : public QObject
{
    Q_OBJECT
public:
    TPlaybackCommands(TProgramCore& core, TMainMenus& menus, TWindowContext& window,
                      QObject* parent = nullptr);

    // "Playlist ab &hier abspielen": plays the selected playlist entry.
    void PlayFromHere();
    // Plays or pauses `file` on the headset output.
    void PlayHeadset(const library::TAudioFile* file);
    // A device chosen in a device menu.
    void ChooseDevice(TOutputPath path, int listPosition);
    // Rebuilds the device menus of a device list (1 playback, 2 recording).
    void OnSoundcardsMessage(int list);
    // The window's volume track bars and microphone box report here.
    void OnVolumeChanged(TOutputPath path, int value);
    void OnMicrophoneSwitched(bool on);
    // The microphone box (and with it the menu marks and the status bar) is cleared when the
    // microphone is not on.
    void FollowMicrophone();

private:
    void ConnectSteuerung();
    void ConnectSwitches();
    void ConnectHeadset();
    // "Position 1:23m" after winding.
    void SayPosition(speech::TBestaetigung what, double seconds);

    TProgramCore& FCore;
    TMainMenus& FMenus;
    TWindowContext& FWindow;
};

} // namespace sonavo::app
