#pragma once
// The desktop's media controls (media keys, headset buttons, the sound menu, playerctl) through the
// freedesktop MPRIS interface on the session bus. Every method runs the core's playback command
// under the enabling rule the menus use; the properties follow the core's change signal.
#include "playlist/playlistcontroller.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace sonavo::app {

class TProgramCore;

// What the service asks of the window.
struct TMprisWindow
{
    std::function<void()> Raise; // as message 1224
    std::function<void()> Quit;  // the ordinary close query, as message 1124
    std::function<int()> Volume; // playlist volume 0 to 100
    std::function<void(int)> SetVolume;
};

// The values the desktop reads, kept to tell it what changed.
struct TMprisSnapshot
{
    QString PlaybackStatus = QStringLiteral("Stopped");
    QVariantMap Metadata;
    double Volume = 0;
    bool CanGoNext = false, CanGoPrevious = false, CanPlay = false, CanPause = false, CanSeek = false;
    QString TrackId;
    double PositionSeconds = 0;
};

class TMprisService : public QObject
{
    Q_OBJECT
public:
    TMprisService(TProgramCore& core, TMprisWindow window, QObject* parent = nullptr);
    // Registers "org.mpris.MediaPlayer2.sonavo"; false (one log line) without a session bus.
    bool Register();

    TMprisSnapshot Snapshot() const;
    qlonglong PositionMicroseconds() const;

    // Methods of org.mpris.MediaPlayer2.Player
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetMicroseconds);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionMicroseconds);
    void SetVolume(double volume);
    void Raise();
    void Quit();
    // Tells the desktop what changed since the last call (the core's change signal, the volume).
    void Refresh();

signals:
    void Seeked(qlonglong positionMicroseconds);

private:
    // Runs a playback command of the controller when the rule lets it (the menus' rule).
    using TCommand = void (playlist::TPlaylistController::*)();
    void Run(bool playlist::TPlaybackCommandStates::*enabled, TCommand command);
    void SendPropertiesChanged(const QVariantMap& changed);

    TProgramCore& FCore;
    TMprisWindow FWindow;
    TMprisSnapshot FLast;
    qint64 FLastAtMs = 0;
    bool FRegistered = false;
};

// org.mpris.MediaPlayer2
class TMprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit TMprisRootAdaptor(TMprisService* service);
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Sonavo"); }
    QString DesktopEntry() const { return QStringLiteral("sonavo"); }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise() { FService->Raise(); }
    void Quit() { FService->Quit(); }

private:
    TMprisService* FService;
};

// org.mpris.MediaPlayer2.Player
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit TMprisPlayerAdaptor(TMprisService* service);
    QString PlaybackStatus() const { return FService->Snapshot().PlaybackStatus; }
    double Rate() const { return 1.0; }
    void SetRate(double) {} // one speed only
    QVariantMap Metadata() const { return FService->Snapshot().Metadata; }
    double Volume() const { return FService->Snapshot().Volume; }
    void SetVolume(double v) { FService->SetVolume(v); }
    qlonglong Position() const { return FService->PositionMicroseconds(); }
    bool CanGoNext() const { return FService->Snapshot().CanGoNext; }
    bool CanGoPrevious() const { return FService->Snapshot().CanGoPrevious; }
    bool CanPlay() const { return FService->Snapshot().CanPlay; }
    bool CanPause() const { return FService->Snapshot().CanPause; }
    bool CanSeek() const { return FService->Snapshot().CanSeek; }
    bool CanControl() const { return true; }

public slots:
    void Next() { FService->Next(); }
    void Previous() { FService->Previous(); }
    void Pause() { FService->Pause(); }
    void PlayPause() { FService->PlayPause(); }
    void Stop() { FService->Stop(); }
    void Play() { FService->Play(); }
    void Seek(qlonglong offset) { FService->Seek(offset); }
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position)
    {
        FService->SetPosition(trackId, position);
    }
    void OpenUri(const QString&) {} // no URI schemes are offered

signals:
    void Seeked(qlonglong Position);

private:
    TMprisService* FService;
};

} // namespace sonavo::app
