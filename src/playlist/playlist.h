// The playlist: the ordered entries of the main output, the sequencing that picks the next entry,
// and the playlist files.
#pragma once

#include "library/audiofile.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace sonavo::audio {
class TPlayer;
namespace engine {
class Engine;
}
} // namespace sonavo::audio

namespace sonavo::library {
class TMedienBib;
}

namespace sonavo::settings {
struct TRandomSettings;
}

namespace sonavo::playlist {

using sonavo::library::TAudioFile;
class TRadiosenderThread;
struct TRadioDirectoryOptions;

enum TPlaylistStatus
{
    plsNone,
    plsPlay,
    plsPause,
    plsStop,
    plsEndFile,
    plsErrFile,
    plsNext,
    plsPrev,
    plsEndList
};

// ATyp 0: a forwarded status of the main output; -1: the playlist's own sequencing.
// May be called on the engine's notification thread (end of a title); see TPlaylistController.
using TPlaylistStatusEvent = std::function<void(int ATyp, TPlaylistStatus APlayerStatus)>;
using TPlaylistAddItemEvent = std::function<void(const TAudioFile& NewFile)>;
using TPlaylistClearEvent = std::function<void()>;
using TPlaylistDeleteItemEvent = std::function<void(int Index)>;
using TPlaylistInsertItemEvent = std::function<void(int Index, const TAudioFile& NewFile)>;
using TPlaylistExchangeItemEvent = std::function<void(int Index1, int Index2)>;

// Name of a station URL read from a plain playlist ("x-x" when no list knows it).
using TStationNameLookup = std::function<QString(const QString& AUrl)>;

enum class TPlaylistLoadResult
{
    Ok,
    Missing,    // the file does not exist (no message)
    ReadError,  // the file could not be read (no message)
    ParseError, // "Fehler beim Laden der Playlist!"; the entries read so far are kept
};

class TPlaylist
{
public:
    // With an engine the playlist owns a player on it; without one (a playlist made only to read
    // a file) every player property gives 0, an empty text or false.
    explicit TPlaylist(sonavo::audio::engine::Engine* AEngine);
    ~TPlaylist();
    TPlaylist(const TPlaylist&) = delete;
    TPlaylist& operator=(const TPlaylist&) = delete;

    // Starts the player with the three devices and plug-in folder; false when the sound system is
    // missing (the player's VersionMessage then holds the text to show).
    bool InitAndSetPlayer(uint32_t AMainDevice, uint32_t AHeadsetDevice, uint32_t AMicrophoneDevice,
                          TPlaylistStatusEvent AOnStatus, const QString& APathToDlls);
    void SetOnStatus(TPlaylistStatusEvent AOnStatus);

    TPlaylistAddItemEvent OnAddItem;
    TPlaylistClearEvent OnClear;
    TPlaylistDeleteItemEvent OnDeleteItem;
    TPlaylistInsertItemEvent OnInsertItem;
    TPlaylistExchangeItemEvent OnExchangeItem;

    // Where loading looks for library records (may be null) and station names (may be empty).
    void SetMedienBib(const sonavo::library::TMedienBib* ABib) { FMedienBib = ABib; }
    void SetStationNameLookup(TStationNameLookup ALookup) { FStationNameLookup = std::move(ALookup); }
    const TStationNameLookup& StationNameLookup() const { return FStationNameLookup; }

    // The program's one radio station worker: the main window's playlist starts it, owns it and
    // ends it last; loading then takes station names from it. A playlist made only to read a file
    // leaves it alone and gets the lookup of the main playlist instead.
    void StartRadiosender(const QString& ARadiosenderFilename, const TRadioDirectoryOptions& AOptions);
    TRadiosenderThread* Radiosender() const { return FRadiosender.get(); }

    // List
    int Count() const { return static_cast<int>(FPlaylist.size()); }
    TAudioFile* Playlist(int Index) const;
    TAudioFile* GetPlaylist(int Index) const { return Playlist(Index); }
    const std::vector<std::unique_ptr<TAudioFile>>& GetPlaylistListe() const { return FPlaylist; }
    qint64 PlaylistDauer() const { return FPlaylistDauer; }

    void Add(const QString& AFilename, const QString& AUrlName = QString());
    void Add(std::unique_ptr<TAudioFile> NewFile);
    void Insert(int Index, std::unique_ptr<TAudioFile> NewFile);
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    void Clear();
    bool ChangeEigenschaften(int Index, const QString& Artist, const QString& Titel, const QString& Album,
                             const QString& Jahr);
    // The entry takes the source's data (duration sum follows); the playlist becomes changed.
    void AssignEntry(int Index, const TAudioFile& ASource);
    // The entry gets another path, keeping its texts.
    void SetEntryPfad(int Index, const QString& APfad);
    // 1 folder+file name, 2 artist+title, 3 title+artist, 4 shuffle.
    void SortListe(int Modus);

    // Sequencing
    bool Play(int Index, bool StartPlay, double StartPos, bool IsStopAfterTitle);
    bool PlayUrl(const QString& AUrl, const QString& AUrlName, bool StartPlay);
    bool PlayNext(bool StartPlay);
    bool PlayPrevious();
    void Stop();
    void Pause();
    void Resume();
    bool Microphone(bool OnS, double AVolume);
    // Start-up: the remembered indexes and position after the remembered playlist loaded.
    void RestorePlayingPosition(int AIndex1, int AIndex2, double APlayingTime);

    // Files
    bool SaveToFile(const QString& AFilename, QString* AError = nullptr);
    TPlaylistLoadResult LoadFromFile(const QString& AFilename);

    // State
    bool Changed() const { return FChanged; }
    void SetChanged(bool v) { FChanged = v; }
    TPlaylistStatus Status() const { return FStatus.load(); }
    int PlayingIndex1() const { return FPlayingIndex1; }
    void SetPlayingIndex1(int v) { FPlayingIndex1 = v; }
    int PlayingIndex2() const { return FPlayingIndex2; }
    void SetPlayingIndex2(int v) { FPlayingIndex2 = v; }
    bool PlayingRandom() const { return FPlayingRandom; }
    void SetPlayingRandom(bool v) { FPlayingRandom = v; }
    bool PlayingShuffle() const { return FPlayingShuffle; }
    void SetPlayingShuffle(bool v) { FPlayingShuffle = v; }
    bool AutoLoadPlaylist = false;
    bool SavePlayingTime = false;

    // Player pass-through
    sonavo::audio::TPlayer* Player() const { return FPlayer.get(); }
    QString Filter() const;
    QStringList ValidExtensions() const;
    QString GenerateMedienBibStFilter() const;
    uint32_t MainDevice() const;
    void SetMainDevice(uint32_t v);
    uint32_t HeadsetDevice() const;
    void SetHeadsetDevice(uint32_t v);
    uint32_t MicrophoneDevice() const;
    void SetMicrophoneDevice(uint32_t v);
    bool MicrophoneFxEcho() const;
    void SetMicrophoneFxEcho(bool v);
    bool MicrophoneFxHall() const;
    void SetMicrophoneFxHall(bool v);
    bool MuteOn() const;
    void SetMuteOn(bool v);
    bool IsMicrophoneOn() const;
    double Volume() const;
    void SetVolume(double v);
    bool StopAfterTitle() const;
    void SetStopAfterTitle(bool v);
    double PlayingDauer() const;
    double PlayingTime() const;
    void SetPlayingTime(double v);
    double PlayingProgress() const;
    void SetPlayingProgress(double v);
    bool IsFile() const;
    bool IsUrl() const;
    // The player's copy of the current record of the main output (empty when none).
    std::unique_ptr<TAudioFile> PlayingFile() const;
    QString PlayingTitel() const;
    int MainPlayerStatus() const;
    int HeadsetPlayerStatus() const;

    // Appends up to Anzahl library entries (those within the active limits, each at most once) in
    // random order, without list events; the number appended. 0 without a library.
    int AddRandom(const sonavo::settings::TRandomSettings& ARandomSettings);

    // The generator of the random choice (seeded once at creation).
    void SeedRandom(uint32_t ASeed) { FRandom.seed(ASeed); }

private:
    void ReportStatus(int ATyp, TPlaylistStatus AStatus);
    void OnMainPlayerStatus(int APlayerStatus);
    bool PlayEntry(int Index, bool StartPlay, double StartPos);
    void AddDauer(const TAudioFile& f);
    void SubDauer(const TAudioFile& f);
    QString StationName(const QString& AUrl) const;

    bool FChanged = false;
    std::atomic<TPlaylistStatus> FStatus{plsNone};
    std::mutex FOnStatusMutex;
    std::shared_ptr<const TPlaylistStatusEvent> FOnStatus;
    int FPlayingIndex1 = -1;
    int FPlayingIndex2 = -1;
    bool FPlayingRandom = false;
    bool FPlayingShuffle = false;
    std::vector<std::unique_ptr<TAudioFile>> FPlaylist;
    qint64 FPlaylistDauer = 0;
    std::unique_ptr<sonavo::audio::TPlayer> FPlayer;
    const sonavo::library::TMedienBib* FMedienBib = nullptr;
    TStationNameLookup FStationNameLookup;
    std::unique_ptr<TRadiosenderThread> FRadiosender;
    std::mt19937 FRandom;
};

} // namespace sonavo::playlist
