// The window's side of playback sequencing: the reactions to the playlist's status (next title
// after the end of one, the top of the list after its end) and the commands of the playback menu.
// It lives on the main thread; statuses from the engine's thread are handed over to it.
#pragma once

#include "playlist/playlist.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace sonavo::audio {
class TPlayer;
}

namespace sonavo::playlist {

// What the playback commands' enabling depends on.
struct TPlaybackState
{
    int Count = 0;              // playlist entries
    int Status = plsNone;       // TPlaylistStatus
    int CurrentIndex = -1;      // PlayingIndex1
    bool Random = false;        // random play
    bool CurrentIsFile = false; // the main output's current record is a file (not a station)
    bool EffectsPlaying = false;
    int HeadsetStatus = 0; // TPlayerStatus of the headset output
};

// Which playback commands are enabled (recomputed when a menu opens).
struct TPlaybackCommandStates
{
    bool PlayPause = false;
    bool Restart = false;
    bool Stop = false;
    bool StopHeadset = false;
    bool StopAll = false;
    bool Next = false;
    bool Previous = false;
    bool Seek = false;
};

// The one rule for the playback commands, used by the window's menus and every other client.
TPlaybackCommandStates PlaybackCommandStates(const TPlaybackState& s);

class TPlaylistController : public QObject
{
    Q_OBJECT
public:
    // Installs itself as the playlist's status receiver. AEffectsPlayer (may be null) is the
    // window's sound-effects player, which the stop commands stop too.
    TPlaylistController(TPlaylist& APlaylist, sonavo::audio::TPlayer* AEffectsPlayer = nullptr,
                        QObject* AParent = nullptr);
    ~TPlaylistController() override;

    // The receiver to hand to TPlaylist::InitAndSetPlayer (callable from any thread).
    TPlaylistStatusEvent StatusHandler() const;

    // The reaction to a status, on the main thread.
    void OnStatus(int ATyp, TPlaylistStatus AStatus);

    // Commands of the playback menu.
    void PlayPause();
    void Restart();
    void Stop();
    void StopHeadset();
    void StopAll();
    void Next();
    void Previous();
    void Forward(); // +3 s
    void Rewind();  // -3 s
    // Moves the playing title to `seconds` (clamped by the player), as winding does.
    void SeekTo(double seconds);
    TPlaybackState PlaybackState() const;
    TPlaybackCommandStates CommandStates() const { return PlaybackCommandStates(PlaybackState()); }

    QTimer& TimerPlayNext() { return FTimerPlayNext; }
    QTimer& TimerPlayShuffle() { return FTimerPlayShuffle; }

signals:
    // Every status reaching the window, after its reaction; the window refreshes the title line.
    void StatusReceived(int ATyp, int AStatus);
    // The title line should be refreshed (after the timers' actions and seeking).
    void TitleRefresh();
    // Something a client shows may have changed: after every command, status and timer action.
    void Changed();

private:
    struct Relay;
    struct TChangedAfter;
    void OnTimerPlayNext();
    void OnTimerPlayShuffle();

    TPlaylist& FPlaylist;
    sonavo::audio::TPlayer* FEffectsPlayer;
    std::shared_ptr<Relay> FRelay;
    QTimer FTimerPlayNext;
    QTimer FTimerPlayShuffle;
};

} // namespace sonavo::playlist
