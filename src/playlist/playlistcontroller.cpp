/*
 * Sequences playback for the window. The playlist reports statuses through a shared Relay, which
 * calls OnStatus directly on the controller's thread or posts it there from any other thread. For
 * an end of file or an end of list, OnStatus either starts a one-shot timer, whose handler then
 * starts the next or a shuffled title, or jumps straight back to entry 0. The menu commands act on
 * the playlist and players, and a TChangedAfter guard emits Changed when each one returns.
 * Handlers given out by StatusHandler share the Relay, so one that outlives the controller finds a
 * null target and does nothing. PlaybackCommandStates turns a TPlaybackState snapshot into the
 * enabled commands.
 */
#include "playlist/playlistcontroller.h"

#include "audio/player.h"

#include <QThread>

#include <algorithm>

#include <mutex>

namespace sonavo::playlist {

using sonavo::audio::psPause;
using sonavo::audio::psPlay;

// Carries statuses to the controller while it exists; the engine's thread may call at any time.
struct TPlaylistController::Relay
{
    std::mutex mutex;
    // Null after the controller's destructor has run; it is read and cleared only while the mutex
    // is held.
    TPlaylistController* target = nullptr;

    void deliver(int ATyp, TPlaylistStatus AStatus)
    {
        std::unique_lock lock(mutex);
        TPlaylistController* t = target;
        if (!t) return;
        // The mutex is released before the direct call because the reaction can report again,
        // which re-enters deliver; holding the non-recursive mutex then would deadlock.
        if (QThread::currentThread() == t->thread()) {
            // Reactions may report again (PlayNext inside the end-of-list reaction).
            lock.unlock();
            t->OnStatus(ATyp, AStatus);
            return;
        }
        // Posted while the controller is known to exist; Qt drops it if the controller goes first.
        QMetaObject::invokeMethod(
            t, [t, ATyp, AStatus] { t->OnStatus(ATyp, AStatus); }, Qt::QueuedConnection);
    }
};

TPlaylistController::TPlaylistController(TPlaylist& APlaylist, sonavo::audio::TPlayer* AEffectsPlayer,
                                         QObject* AParent)
    : QObject(AParent), FPlaylist(APlaylist), FEffectsPlayer(AEffectsPlayer),
      FRelay(std::make_shared<Relay>())
{
    // Set before SetOnStatus installs the handler, so the first status already finds its
    // controller.
    FRelay->target = this;
    // Both one-shot; the handlers start them again when they need to.
    FTimerPlayNext.setSingleShot(true);
    // The 5 ms intervals are only defaults: OnStatus starts the timers with 250 or 500 ms, and
    // start(ms) replaces the interval.
    FTimerPlayNext.setInterval(5);
    FTimerPlayShuffle.setSingleShot(true);
    FTimerPlayShuffle.setInterval(5);
    connect(&FTimerPlayNext, &QTimer::timeout, this, &TPlaylistController::OnTimerPlayNext);
    connect(&FTimerPlayShuffle, &QTimer::timeout, this, &TPlaylistController::OnTimerPlayShuffle);
    // Installed last, after the timers are set up and connected, because OnStatus uses those
    // timers.
    FPlaylist.SetOnStatus(StatusHandler());
}

TPlaylistController::~TPlaylistController()
{
    // The playlist stops calling first, then the target is cleared under the mutex. A deliver
    // already holding the mutex finishes before the clear, and any later call returns early.
    FPlaylist.SetOnStatus(nullptr);
    std::lock_guard lock(FRelay->mutex);
    FRelay->target = nullptr;
}

TPlaylistStatusEvent TPlaylistController::StatusHandler() const
{
    // The lambda holds its own shared_ptr, so the Relay lives as long as any copy of the handler,
    // even after the controller is gone.
    std::shared_ptr<Relay> relay = FRelay;
    return [relay](int ATyp, TPlaylistStatus AStatus) { relay->deliver(ATyp, AStatus); };
}

// Says "changed" once the command returns, by whatever path it leaves.
struct TPlaylistController::TChangedAfter
{
    TPlaylistController& Controller;
    // Emitting from the destructor covers every return path, such as the early returns in
    // PlayPause.
    ~TChangedAfter() { emit Controller.Changed(); }
};

void TPlaylistController::OnStatus(int ATyp, TPlaylistStatus AStatus)
{
    // Only statuses with ATyp zero or below get a reaction, but every status is still forwarded
    // below.
    if (ATyp <= 0) {
        if (AStatus == plsEndFile) {
            // The next title starts 250 ms later in OnTimerPlayNext. A second end-of-file before
            // then restarts the wait rather than queueing another step.
            FTimerPlayNext.start(250);
        } else if (AStatus == plsEndList) {
            // In shuffle mode the restart waits 500 ms for OnTimerPlayShuffle; otherwise entry 0
            // is loaded at once, with false where the commands pass true.
            if (FPlaylist.PlayingShuffle())
                FTimerPlayShuffle.start(500);
            else
                FPlaylist.Play(0, false, 0, false);
        }
    }
    emit StatusReceived(ATyp, AStatus);
    emit Changed();
}

void TPlaylistController::OnTimerPlayNext()
{
    FTimerPlayNext.stop();
    // The argument is the negation of StopAfterTitle.
    FPlaylist.PlayNext(!FPlaylist.StopAfterTitle());
    emit TitleRefresh();
    emit Changed();
}

void TPlaylistController::OnTimerPlayShuffle()
{
    FTimerPlayShuffle.stop();
    if (FPlaylist.Play(0, !FPlaylist.StopAfterTitle(), 0, false)) {
        emit TitleRefresh();
        emit Changed();
    } else {
        // If the shuffled start fails, the next-title timer takes over after 5 ms.
        FTimerPlayNext.start(5);
    }
}

void TPlaylistController::PlayPause()
{
    TChangedAfter changed{*this};
    const TPlaylistStatus status = FPlaylist.Status();
    if (status == plsPause) {
        FPlaylist.Resume();
        return;
    }
    if (status == plsPlay) {
        FPlaylist.Pause();
        return;
    }
    // The saved position is reused only when SavePlayingTime is set and playback is not stopped;
    // from plsStop playback starts at 0.0.
    const double startPos = FPlaylist.SavePlayingTime && status != plsStop ? FPlaylist.PlayingTime() : 0.0;
    // If the current entry will not play, the next title is tried. On the last entry, entry 0 is
    // tried first: with Count 3 and index 2, Play(0) runs, and PlayNext runs only if that fails.
    if (FPlaylist.Play(FPlaylist.PlayingIndex1(), true, startPos, FPlaylist.StopAfterTitle())) return;
    if (FPlaylist.PlayingIndex1() < FPlaylist.Count() - 1) {
        FPlaylist.PlayNext(true);
    } else if (!FPlaylist.Play(0, true, 0, false)) {
        FPlaylist.PlayNext(true);
    }
}

void TPlaylistController::Restart()
{
    TChangedAfter changed{*this};
    if (!FPlaylist.Play(0, true, 0, false)) FPlaylist.PlayNext(true);
}

void TPlaylistController::Stop()
{
    TChangedAfter changed{*this};
    FPlaylist.Stop();
    // The effects player, when one was given, is stopped along with the playlist.
    if (FEffectsPlayer) FEffectsPlayer->Stop(false, false);
}

void TPlaylistController::StopHeadset()
{
    TChangedAfter changed{*this};
    // Only the variant with true as its first argument; StopAll issues both variants.
    if (FPlaylist.Player()) FPlaylist.Player()->Stop(true, false);
}

void TPlaylistController::StopAll()
{
    TChangedAfter changed{*this};
    if (FPlaylist.Player()) {
        FPlaylist.Player()->Stop(false, false);
        FPlaylist.Player()->Stop(true, false);
    }
    if (FEffectsPlayer) FEffectsPlayer->Stop(false, false);
}

void TPlaylistController::Next()
{
    TChangedAfter changed{*this};
    FPlaylist.PlayNext(true);
}

void TPlaylistController::Previous()
{
    TChangedAfter changed{*this};
    FPlaylist.PlayPrevious();
}

void TPlaylistController::Forward()
{
    TChangedAfter changed{*this};
    FPlaylist.SetPlayingTime(FPlaylist.PlayingTime() + 3.0);
    emit TitleRefresh();
}

void TPlaylistController::SeekTo(double seconds)
{
    TChangedAfter changed{*this};
    // Negative targets become 0: -4 seeks to 0.0.
    FPlaylist.SetPlayingTime(std::max(0.0, seconds));
    emit TitleRefresh();
}

void TPlaylistController::Rewind()
{
    TChangedAfter changed{*this};
    FPlaylist.SetPlayingTime(FPlaylist.PlayingTime() - 3.0);
    emit TitleRefresh();
}

TPlaybackState TPlaylistController::PlaybackState() const
{
    TPlaybackState s;
    s.Count = FPlaylist.Count();
    s.Status = FPlaylist.Status();
    s.CurrentIndex = FPlaylist.PlayingIndex1();
    s.Random = FPlaylist.PlayingRandom();
    s.CurrentIsFile = FPlaylist.IsFile();
    // Only psPlay counts; a paused effects player does not enable Stop.
    s.EffectsPlaying = FEffectsPlayer && FEffectsPlayer->MainPlayerStatus() == psPlay;
    s.HeadsetStatus = FPlaylist.HeadsetPlayerStatus();
    return s;
}

TPlaybackCommandStates PlaybackCommandStates(const TPlaybackState& s)
{
    TPlaybackCommandStates c;
    // Both need at least one entry.
    c.PlayPause = c.Restart = s.Count > 0;
    c.Stop = s.Status == plsPlay || s.Status == plsPause || s.EffectsPlaying;
    c.StopHeadset = s.HeadsetStatus == psPlay || s.HeadsetStatus == psPause;
    c.StopAll = c.Stop || c.StopHeadset;
    // With random play, Next needs only two entries; otherwise it is off on the last entry (Count
    // 3, index 2: false).
    c.Next = s.Count >= 2 && (s.Random || s.CurrentIndex < s.Count - 1);
    // Previous is never enabled during random play.
    c.Previous = s.Count >= 2 && !s.Random && s.CurrentIndex > 0;
    c.Seek = s.CurrentIsFile;
    return c;
}

} // namespace sonavo::playlist
