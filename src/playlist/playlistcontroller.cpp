#include "playlistcontroller.h"

#include "audio/player.h"

#include <QThread>

#include <mutex>

namespace sonavo::playlist {

using sonavo::audio::psPause;
using sonavo::audio::psPlay;

// Carries statuses to the controller while it exists; the engine's thread may call at any time.
struct TPlaylistController::Relay
{
    std::mutex mutex;
    TPlaylistController* target = nullptr;

    void deliver(int ATyp, TPlaylistStatus AStatus)
    {
        std::unique_lock lock(mutex);
        TPlaylistController* t = target;
        if (!t) return;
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
    FRelay->target = this;
    // Both one-shot; the handlers start them again when they need to.
    FTimerPlayNext.setSingleShot(true);
    FTimerPlayNext.setInterval(5);
    FTimerPlayShuffle.setSingleShot(true);
    FTimerPlayShuffle.setInterval(5);
    connect(&FTimerPlayNext, &QTimer::timeout, this, &TPlaylistController::OnTimerPlayNext);
    connect(&FTimerPlayShuffle, &QTimer::timeout, this, &TPlaylistController::OnTimerPlayShuffle);
    FPlaylist.SetOnStatus(StatusHandler());
}

TPlaylistController::~TPlaylistController()
{
    FPlaylist.SetOnStatus(nullptr);
    std::lock_guard lock(FRelay->mutex);
    FRelay->target = nullptr;
}

TPlaylistStatusEvent TPlaylistController::StatusHandler() const
{
    std::shared_ptr<Relay> relay = FRelay;
    return [relay](int ATyp, TPlaylistStatus AStatus) { relay->deliver(ATyp, AStatus); };
}

void TPlaylistController::OnStatus(int ATyp, TPlaylistStatus AStatus)
{
    if (ATyp <= 0) {
        if (AStatus == plsEndFile) {
            FTimerPlayNext.start(250);
        } else if (AStatus == plsEndList) {
            if (FPlaylist.PlayingShuffle())
                FTimerPlayShuffle.start(500);
            else
                FPlaylist.Play(0, false, 0, false);
        }
    }
    emit StatusReceived(ATyp, AStatus);
}

void TPlaylistController::OnTimerPlayNext()
{
    FTimerPlayNext.stop();
    FPlaylist.PlayNext(!FPlaylist.StopAfterTitle());
    emit TitleRefresh();
}

void TPlaylistController::OnTimerPlayShuffle()
{
    FTimerPlayShuffle.stop();
    if (FPlaylist.Play(0, !FPlaylist.StopAfterTitle(), 0, false))
        emit TitleRefresh();
    else
        FTimerPlayNext.start(5);
}

void TPlaylistController::PlayPause()
{
    const TPlaylistStatus status = FPlaylist.Status();
    if (status == plsPause) {
        FPlaylist.Resume();
        return;
    }
    if (status == plsPlay) {
        FPlaylist.Pause();
        return;
    }
    const double startPos = FPlaylist.SavePlayingTime && status != plsStop ? FPlaylist.PlayingTime() : 0.0;
    if (FPlaylist.Play(FPlaylist.PlayingIndex1(), true, startPos, FPlaylist.StopAfterTitle())) return;
    if (FPlaylist.PlayingIndex1() < FPlaylist.Count() - 1) {
        FPlaylist.PlayNext(true);
    } else if (!FPlaylist.Play(0, true, 0, false)) {
        FPlaylist.PlayNext(true);
    }
}

void TPlaylistController::Restart()
{
    if (!FPlaylist.Play(0, true, 0, false)) FPlaylist.PlayNext(true);
}

void TPlaylistController::Stop()
{
    FPlaylist.Stop();
    if (FEffectsPlayer) FEffectsPlayer->Stop(false, false);
}

void TPlaylistController::StopHeadset()
{
    if (FPlaylist.Player()) FPlaylist.Player()->Stop(true, false);
}

void TPlaylistController::StopAll()
{
    if (FPlaylist.Player()) {
        FPlaylist.Player()->Stop(false, false);
        FPlaylist.Player()->Stop(true, false);
    }
    if (FEffectsPlayer) FEffectsPlayer->Stop(false, false);
}

void TPlaylistController::Next()
{
    FPlaylist.PlayNext(true);
}

void TPlaylistController::Previous()
{
    FPlaylist.PlayPrevious();
}

void TPlaylistController::Forward()
{
    FPlaylist.SetPlayingTime(FPlaylist.PlayingTime() + 3.0);
    emit TitleRefresh();
}

void TPlaylistController::Rewind()
{
    FPlaylist.SetPlayingTime(FPlaylist.PlayingTime() - 3.0);
    emit TitleRefresh();
}

TPlaybackCommandStates TPlaylistController::CommandStates() const
{
    TPlaybackCommandStates s;
    const int count = FPlaylist.Count();
    const TPlaylistStatus status = FPlaylist.Status();
    s.PlayPause = s.Restart = count > 0;
    s.Stop = status == plsPlay || status == plsPause ||
             (FEffectsPlayer && FEffectsPlayer->MainPlayerStatus() == psPlay);
    const int headset = FPlaylist.HeadsetPlayerStatus();
    s.StopHeadset = headset == psPlay || headset == psPause;
    s.StopAll = s.Stop || s.StopHeadset;
    s.Next = count >= 2 && (FPlaylist.PlayingRandom() || FPlaylist.PlayingIndex1() < count - 1);
    s.Previous = count >= 2 && !FPlaylist.PlayingRandom() && FPlaylist.PlayingIndex1() > 0;
    s.Seek = FPlaylist.IsFile();
    return s;
}

} // namespace sonavo::playlist
