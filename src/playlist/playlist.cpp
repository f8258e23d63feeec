/*
 * Keeps an ordered list of owned TAudioFile entries, the sum of their play times, and two indexes:
 * the entry playing now (FPlayingIndex1) and the one before it (FPlayingIndex2), with -1 for none.
 * Entries are handed to a TPlayer built on the sound engine; without an engine there is no player,
 * so playing calls fail and getters return zero, false or empty text. Every edit keeps the time
 * sum and both indexes in step, sets FChanged and calls the matching On... hook. Player status
 * reaches the handler through ReportStatus, and loading draws station names from the radio worker
 * started by StartRadiosender.
 */
#include "playlist/playlist.h"

#include "audio/player.h"
#include "library/medienbib.h"
#include "library/textcompare.h"
#include "playlist/playlistfile.h"
#include "playlist/radiosender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace sonavo::playlist {

using sonavo::audio::PlayerEntry;
using sonavo::audio::TPlayer;
using sonavo::library::at_File;
using sonavo::library::at_Url;

namespace {

// toStdString gives UTF-8, which is the text form the player side takes and returns.
std::string utf8(const QString& s)
{
    return s.toStdString();
}
QString fromUtf8(const std::string& s)
{
    return QString::fromStdString(s);
}

// A URL entry takes precedence over a file entry; an entry that is neither goes to the player as
// Undef.
PlayerEntry toPlayerEntry(const TAudioFile& f)
{
    PlayerEntry e;
    e.type = f.IsUrl()    ? PlayerEntry::Type::Url
             : f.IsFile() ? PlayerEntry::Type::File
                          : PlayerEntry::Type::Undef;
    e.path = utf8(f.Pfad());
    e.urlName = utf8(f.UrlName());
    e.artist = utf8(f.Artist());
    e.title = utf8(f.Titel());
    e.album = utf8(f.Album());
    e.year = utf8(f.Year());
    return e;
}

} // namespace

// Seeding from random_device makes shuffles and random picks differ from run to run.
TPlaylist::TPlaylist(sonavo::audio::engine::Engine* AEngine) : FRandom(std::random_device{}())
{
    if (AEngine) FPlayer = std::make_unique<TPlayer>(*AEngine);
}

TPlaylist::~TPlaylist()
{
    // The player goes first: it stops its streams and delivers no more notifications.
    FPlayer.reset();
    FPlaylist.clear();
    // Asks the worker to end and waits for it.
    FRadiosender.reset();
}

// Replaces any earlier worker. The lookup holds the worker's raw pointer, which stays valid only
// as long as FRadiosender keeps this worker.
void TPlaylist::StartRadiosender(const QString& ARadiosenderFilename, const TRadioDirectoryOptions& AOptions)
{
    FRadiosender = std::make_unique<TRadiosenderThread>(ARadiosenderFilename, AOptions);
    TRadiosenderThread* radio = FRadiosender.get();
    // Loading waits for the worker once, up to the limit; while it is still busy after that, station
    // URLs keep the unknown name instead of holding the window for every one of them.
    auto gaveUp = std::make_shared<std::atomic<bool>>(false);
    FStationNameLookup = [radio, gaveUp](const QString& AUrl) {
        // Trace: the worker is unfinished, so the first call waits up to the limit. If it finishes
        // in time, the name is looked up; if not, gaveUp is set and every later call returns at
        // once while the worker is busy. Once it has finished, lookups go through again even after
        // giving up.
        if (!radio->Finished() && (gaveUp->load() || !radio->WaitFor(kRadiosenderWaitLimit))) {
            gaveUp->store(true);
            return QStringLiteral("x-x");
        }
        return radio->FindNameFromUrl(AUrl);
    };
}

// Returns false when there is no player, but the status handler is stored either way. Only the
// main player's status is passed on; the headset's is dropped.
bool TPlaylist::InitAndSetPlayer(uint32_t AMainDevice, uint32_t AHeadsetDevice, uint32_t AMicrophoneDevice,
                                 TPlaylistStatusEvent AOnStatus, const QString& APathToDlls)
{
    bool ok = false;
    if (FPlayer) {
        ok = FPlayer->InitBassEngine(
            AMainDevice, AHeadsetDevice, AMicrophoneDevice, 0,
            [this](sonavo::audio::TPlayerStatus s) { OnMainPlayerStatus(static_cast<int>(s)); },
            [](sonavo::audio::TPlayerStatus) {}, utf8(APathToDlls));
    }
    SetOnStatus(std::move(AOnStatus));
    return ok;
}

void TPlaylist::SetOnStatus(TPlaylistStatusEvent AOnStatus)
{
    // The handler is kept as a shared pointer to const, so ReportStatus can copy it under the lock
    // and call it after releasing the mutex. An empty function is stored as null.
    auto handler = AOnStatus ? std::make_shared<const TPlaylistStatusEvent>(std::move(AOnStatus)) : nullptr;
    std::lock_guard lock(FOnStatusMutex);
    FOnStatus = std::move(handler);
}

// The status is stored before the handler runs, and the handler is called outside the lock, so it
// may itself call SetOnStatus without deadlocking.
void TPlaylist::ReportStatus(int ATyp, TPlaylistStatus AStatus)
{
    FStatus.store(AStatus);
    std::shared_ptr<const TPlaylistStatusEvent> handler;
    {
        std::lock_guard lock(FOnStatusMutex);
        handler = FOnStatus;
    }
    if (handler) (*handler)(ATyp, AStatus);
}

void TPlaylist::OnMainPlayerStatus(int APlayerStatus)
{
    // Player values outside the range from plsNone to plsErrFile are dropped. Typ 0 marks the main
    // player; PlayNext and PlayPrevious report their own events with -1.
    if (APlayerStatus < plsNone || APlayerStatus > plsErrFile) return;
    ReportStatus(0, static_cast<TPlaylistStatus>(APlayerStatus));
}

// The pointer is owned by the list and is valid only until that entry is removed or the list is
// cleared.
TAudioFile* TPlaylist::Playlist(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return FPlaylist[size_t(Index)].get();
}

void TPlaylist::AddDauer(const TAudioFile& f)
{
    // Negative durations count as zero.
    FPlaylistDauer += std::max<qint64>(f.Dauer(), 0);
}

void TPlaylist::SubDauer(const TAudioFile& f)
{
    // Clamped at zero: with a sum of 100 and an entry of 150, the sum becomes 0 instead of -50.
    FPlaylistDauer = std::max<qint64>(FPlaylistDauer - std::max<qint64>(f.Dauer(), 0), 0);
}

// With no URL name, the text is a local path made absolute; folders and missing files are skipped
// silently. With a URL name, both are handed to GetAudioData as a stream.
void TPlaylist::Add(const QString& AFilename, const QString& AUrlName)
{
    auto f = std::make_unique<TAudioFile>();
    if (AUrlName.isEmpty()) {
        const QString path = QFileInfo(AFilename).absoluteFilePath();
        if (!QFileInfo(path).isFile()) return;
        f->SetAudioType(at_File);
        f->GetAudioData(path);
    } else {
        f->GetAudioData(AFilename, AUrlName);
    }
    Add(std::move(f));
}

void TPlaylist::Add(std::unique_ptr<TAudioFile> NewFile)
{
    if (!NewFile) return;
    AddDauer(*NewFile);
    FPlaylist.push_back(std::move(NewFile));
    // The hook runs once the entry is in the list, so it sees it as the last one.
    if (OnAddItem) OnAddItem(*FPlaylist.back());
    FChanged = true;
}

void TPlaylist::Insert(int Index, std::unique_ptr<TAudioFile> NewFile)
{
    if (!NewFile) return;
    // An index equal to Count() appends as well.
    if (Index < 0 || Index >= Count()) {
        Add(std::move(NewFile));
        return;
    }
    // The hook runs before the insertion, with the index the entry is about to take.
    if (OnInsertItem) OnInsertItem(Index, *NewFile);
    AddDauer(*NewFile);
    FPlaylist.insert(FPlaylist.begin() + Index, std::move(NewFile));
    // Indexes at or after the slot shift up to keep naming the same entries (playing 3, insert at
    // 3: playing becomes 4). -1 stays, since Index is at least 0 here.
    if (FPlayingIndex1 >= Index) ++FPlayingIndex1;
    if (FPlayingIndex2 >= Index) ++FPlayingIndex2;
    FChanged = true;
}

void TPlaylist::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    // Removing the last entry goes through Clear, which also stops a file player and resets both
    // indexes.
    if (Count() == 1) {
        Clear();
        return;
    }
    // Only indexes above the removed slot shift down. Removing the playing entry keeps its index,
    // which then names the next entry, or is clamped below: with 5 entries, playing 4, delete 4
    // gives playing 3.
    if (Index < FPlayingIndex1) --FPlayingIndex1;
    if (Index < FPlayingIndex2) --FPlayingIndex2;
    if (OnDeleteItem) OnDeleteItem(Index);
    SubDauer(*FPlaylist[size_t(Index)]);
    FPlaylist.erase(FPlaylist.begin() + Index);
    if (FPlayingIndex1 >= Count()) FPlayingIndex1 = Count() - 1;
    if (FPlayingIndex2 >= Count()) FPlayingIndex2 = Count() - 1;
    FChanged = true;
}

void TPlaylist::Exchange(int Index1, int Index2)
{
    if (Index1 == Index2 || Index1 < 0 || Index2 < 0 || Index1 >= Count() || Index2 >= Count()) return;
    if (OnExchangeItem) OnExchangeItem(Index1, Index2);
    std::swap(FPlaylist[size_t(Index1)], FPlaylist[size_t(Index2)]);
    // An index on one of the swapped slots moves to the other, so it still names the same entry.
    auto follow = [&](int& i) {
        if (i == Index1)
            i = Index2;
        else if (i == Index2)
            i = Index1;
    };
    follow(FPlayingIndex1);
    follow(FPlayingIndex2);
    FChanged = true;
}

void TPlaylist::Clear()
{
    // A stream keeps playing after the list is emptied; only a file is stopped.
    if (FPlayer && !IsUrl()) FPlayer->Stop(false, false);
    FPlaylist.clear();
    FPlaylistDauer = 0;
    if (OnClear) OnClear();
    FPlayingIndex1 = -1;
    FPlayingIndex2 = -1;
    FChanged = true;
}

bool TPlaylist::ChangeEigenschaften(int Index, const QString& Artist, const QString& Titel,
                                    const QString& Album, const QString& Jahr)
{
    TAudioFile* f = Playlist(Index);
    if (!f) return false;
    // Nothing changes, and FChanged stays as it is, when the index is invalid or all four values
    // already match.
    if (f->Artist() == Artist && f->Titel() == Titel && f->Album() == Album && f->Year() == Jahr)
        return false;
    f->SetArtist(Artist);
    f->SetTitel(Titel);
    f->SetAlbum(Album);
    f->SetYear(Jahr);
    f->UpdateAudioDataString();
    FChanged = true;
    return true;
}

// Modes: 1 folder then file name, 2 artist then title, 3 title then artist, 4 shuffle. The player
// is stopped before the switch, so any other mode returns with the list and indexes untouched but
// the player stopped.
void TPlaylist::SortListe(int Modus)
{
    if (Count() < 2) return;
    if (FPlayer) FPlayer->Stop(false, false);
    using sonavo::library::CompareText;
    using sonavo::library::siArtist;
    using sonavo::library::siDateiname;
    using sonavo::library::siOrdner;
    using sonavo::library::siTitel;
    // The second key only breaks ties of the first. std::sort is not stable, so entries equal on
    // both keys may swap places.
    auto byKeys = [](sonavo::library::TAudioFileStringIndex k1, sonavo::library::TAudioFileStringIndex k2) {
        return [k1, k2](const std::unique_ptr<TAudioFile>& a, const std::unique_ptr<TAudioFile>& b) {
            const int c = CompareText(a->StringSlot(k1), b->StringSlot(k1));
            if (c != 0) return c < 0;
            return CompareText(a->StringSlot(k2), b->StringSlot(k2)) < 0;
        };
    };
    switch (Modus) {
    case 1:
        std::sort(FPlaylist.begin(), FPlaylist.end(), byKeys(siOrdner, siDateiname));
        break;
    case 2:
        std::sort(FPlaylist.begin(), FPlaylist.end(), byKeys(siArtist, siTitel));
        break;
    case 3:
        std::sort(FPlaylist.begin(), FPlaylist.end(), byKeys(siTitel, siArtist));
        break;
    case 4: {
        // Each step moves a uniformly chosen remaining entry to the end of the new list, giving a
        // uniform random order; every erase shifts the rest, so the cost grows with the square of
        // the count.
        std::vector<std::unique_ptr<TAudioFile>> old = std::move(FPlaylist);
        FPlaylist.clear();
        while (!old.empty()) {
            std::uniform_int_distribution<size_t> pick(0, old.size() - 1);
            const size_t i = pick(FRandom);
            FPlaylist.push_back(std::move(old[i]));
            old.erase(old.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    default:
        return;
    }
    // Old positions no longer match the new order, so playing restarts from the first entry with
    // no previous one.
    FPlayingIndex1 = 0;
    FPlayingIndex2 = -1;
    FChanged = true;
}

bool TPlaylist::PlayEntry(int Index, bool StartPlay, double StartPos)
{
    // Callers must pass a valid index and have a player; Play checks both before calling.
    const TAudioFile& f = *FPlaylist[size_t(Index)];
    if (f.IsUrl()) return PlayUrl(f.Pfad(), f.UrlName(), StartPlay);
    return FPlayer->Play(toPlayerEntry(f), false, StartPlay, StartPos, false);
}

// A valid index outside random mode plays that entry. In random mode with stop-after-title, the
// given index plays as it is. Otherwise one entry plays 0, and with more, random draws are tried
// until one plays, up to 251 draws. A negative index outside random mode also reaches these later
// cases.
bool TPlaylist::Play(int Index, bool StartPlay, double StartPos, bool IsStopAfterTitle)
{
    if (!FPlayer || FPlaylist.empty() || Index >= Count()) return false;
    int chosen = -1;
    bool result = false;
    if (Index >= 0 && !FPlayingRandom) {
        chosen = Index;
        result = PlayEntry(chosen, StartPlay, StartPos);
    } else if (IsStopAfterTitle) {
        // A negative index plays nothing; no entry was handed to the player, the indexes stay.
        if (Index < 0) return false;
        chosen = Index;
        result = PlayEntry(chosen, StartPlay, StartPos);
    } else if (Count() == 1) {
        chosen = 0;
        result = PlayEntry(chosen, StartPlay, StartPos);
    } else {
        std::uniform_int_distribution<int> draw(0, Count() - 1);
        for (int attempt = 0; attempt < 251 && !result; ++attempt) {
            int i = draw(FRandom);
            // With two entries, avoiding both current and previous could exclude every index and
            // loop forever, so only the current one is avoided and play alternates.
            if (Count() == 2) {
                while (i == FPlayingIndex1)
                    i = draw(FRandom);
            } else {
                while (i == FPlayingIndex1 || i == FPlayingIndex2)
                    i = draw(FRandom);
            }
            chosen = i;
            result = PlayEntry(chosen, StartPlay, StartPos);
        }
    }
    // The indexes move even when playing failed. This lets PlayNext step past an entry that fails:
    // playing 2, entry 3 fails, the index becomes 3 and the next try is 4.
    FPlayingIndex2 = FPlayingIndex1;
    FPlayingIndex1 = chosen;
    return result;
}

bool TPlaylist::PlayUrl(const QString& AUrl, const QString& AUrlName, bool StartPlay)
{
    // An empty URL or name fails without reaching the player.
    if (!FPlayer || AUrl.isEmpty() || AUrlName.isEmpty()) return false;
    return FPlayer->PlayUrl(utf8(AUrl), utf8(AUrlName), false, StartPlay);
}

bool TPlaylist::PlayNext(bool StartPlay)
{
    // plsNext is reported before anything is tried, even when no entry follows.
    ReportStatus(-1, plsNext);
    if (FPlayingRandom) return Play(-1, StartPlay, 0, false);
    // Failing entries are skipped one after another. Trace: 5 entries, playing 2; entries 3 and 4
    // fail, the index reaches 4, the loop ends and plsEndList is reported.
    while (FPlayingIndex1 < Count() - 1) {
        const int before = FPlayingIndex1;
        if (Play(FPlayingIndex1 + 1, StartPlay, 0, false)) return true;
        // Play returns without moving the index when there is no player; without this check the
        // loop would never end.
        if (FPlayingIndex1 == before) break; // no player: nothing advances
    }
    ReportStatus(-1, plsEndList);
    return false;
}

bool TPlaylist::PlayPrevious()
{
    // At the first entry in order mode, nothing is reported and nothing plays. Unlike PlayNext,
    // this always starts playing and reports no end of list.
    if (!FPlayingRandom && FPlayingIndex1 == 0) return false;
    ReportStatus(-1, plsPrev);
    if (FPlayingRandom) return Play(-1, true, 0, false);
    while (FPlayingIndex1 > 0) {
        const int before = FPlayingIndex1;
        if (Play(FPlayingIndex1 - 1, true, 0, false)) return true;
        if (FPlayingIndex1 == before) break;
    }
    return false;
}

void TPlaylist::Stop()
{
    if (FPlayer) FPlayer->Stop(false, false);
}

void TPlaylist::Pause()
{
    if (FPlayer) FPlayer->Pause(false);
}

void TPlaylist::Resume()
{
    if (FPlayer) FPlayer->Resume(false);
}

bool TPlaylist::Microphone(bool OnS, double AVolume)
{
    return FPlayer && FPlayer->Microphone(OnS, AVolume);
}

void TPlaylist::RestorePlayingPosition(int AIndex1, int AIndex2, double APlayingTime)
{
    FPlayingIndex1 = AIndex1;
    FPlayingIndex2 = AIndex2;
    // An index past the end restarts at the first entry with no previous one.
    if (FPlayingIndex1 >= Count()) {
        FPlayingIndex1 = 0;
        FPlayingIndex2 = -1;
    }
    const int index2 = FPlayingIndex2;
    // Opens the entry without starting it, so the saved position can be set before play resumes.
    Play(FPlayingIndex1, false, 0, false);
    // Opening moved the current index into the previous one; the remembered one counts.
    FPlayingIndex2 = index2;
    SetPlayingTime(APlayingTime);
}

bool TPlaylist::SaveToFile(const QString& AFilename, QString* AError)
{
    // The raw pointers stay owned by the list and are used only while the file text is built.
    std::vector<const TAudioFile*> entries;
    entries.reserve(FPlaylist.size());
    for (const auto& f : FPlaylist)
        entries.push_back(f.get());
    if (!WriteFileWithRetry(AFilename, BuildPlaylistFile(entries, AFilename), AError)) return false;
    // FChanged is cleared only after the write succeeds.
    FChanged = false;
    return true;
}

TPlaylistLoadResult TPlaylist::LoadFromFile(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    // A missing or unreadable file leaves the list as it was.
    if (!info.isFile()) return TPlaylistLoadResult::Missing;
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly)) return TPlaylistLoadResult::ReadError;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return TPlaylistLoadResult::ReadError;

    // Entries are appended straight into the list, without OnClear or OnAddItem, and the player is
    // not stopped. On a parse error, the entries read before it remain while FChanged and the
    // indexes keep their old values.
    FPlaylist.clear();
    FPlaylistDauer = 0;
    TPlaylistReadContext ctx;
    // The parser gets the playlist file's absolute folder, the library and the station name
    // lookup.
    ctx.Folder = info.absolutePath();
    ctx.MedienBib = FMedienBib;
    ctx.StationName = FStationNameLookup;
    const bool ok =
        ParsePlaylistText(DecodePlaylistText(bytes, AFilename), ctx, [this](std::unique_ptr<TAudioFile> f) {
            AddDauer(*f);
            FPlaylist.push_back(std::move(f));
        });
    if (!ok) return TPlaylistLoadResult::ParseError;
    FChanged = false;
    FPlayingIndex1 = 0;
    FPlayingIndex2 = -1;
    return TPlaylistLoadResult::Ok;
}

// These forwarders convert the player's UTF-8 text; without a player they return empty text or an
// empty list.
QString TPlaylist::Filter() const
{
    return FPlayer ? fromUtf8(FPlayer->Filter()) : QString();
}

QStringList TPlaylist::ValidExtensions() const
{
    QStringList list;
    if (FPlayer) {
        for (const auto& e : FPlayer->ValidExtensions())
            list.append(fromUtf8(e));
    }
    return list;
}

QString TPlaylist::GenerateMedienBibStFilter() const
{
    return FPlayer ? fromUtf8(FPlayer->GenerateMedienBibStFilter()) : QString();
}

// Device, effect, volume and position accessors forward to the player; without one, getters give 0
// or false and setters do nothing.
uint32_t TPlaylist::MainDevice() const
{
    return FPlayer ? FPlayer->MainDevice() : 0;
}
void TPlaylist::SetMainDevice(uint32_t v)
{
    if (FPlayer) FPlayer->SetMainDevice(v);
}
uint32_t TPlaylist::HeadsetDevice() const
{
    return FPlayer ? FPlayer->HeadsetDevice() : 0;
}
void TPlaylist::SetHeadsetDevice(uint32_t v)
{
    if (FPlayer) FPlayer->SetHeadsetDevice(v);
}
uint32_t TPlaylist::MicrophoneDevice() const
{
    return FPlayer ? FPlayer->MicrophoneDevice() : 0;
}
void TPlaylist::SetMicrophoneDevice(uint32_t v)
{
    if (FPlayer) FPlayer->SetMicrophoneDevice(v);
}
bool TPlaylist::MicrophoneFxEcho() const
{
    return FPlayer && FPlayer->MicrophoneFxEcho();
}
void TPlaylist::SetMicrophoneFxEcho(bool v)
{
    if (FPlayer) FPlayer->SetMicrophoneFxEcho(v);
}
bool TPlaylist::MicrophoneFxHall() const
{
    return FPlayer && FPlayer->MicrophoneFxHall();
}
void TPlaylist::SetMicrophoneFxHall(bool v)
{
    if (FPlayer) FPlayer->SetMicrophoneFxHall(v);
}
bool TPlaylist::MuteOn() const
{
    return FPlayer && FPlayer->MuteOn();
}
void TPlaylist::SetMuteOn(bool v)
{
    if (FPlayer) FPlayer->SetMuteOn(v);
}
bool TPlaylist::IsMicrophoneOn() const
{
    return FPlayer && FPlayer->IsMicrophoneOn();
}
double TPlaylist::Volume() const
{
    return FPlayer ? FPlayer->MainVolume() : 0.0;
}
void TPlaylist::SetVolume(double v)
{
    if (FPlayer) FPlayer->SetMainVolume(v);
}
bool TPlaylist::StopAfterTitle() const
{
    return FPlayer && FPlayer->StopAfterTitle();
}
void TPlaylist::SetStopAfterTitle(bool v)
{
    if (FPlayer) FPlayer->SetStopAfterTitle(v);
}
double TPlaylist::PlayingDauer() const
{
    return FPlayer ? FPlayer->MainDauer() : 0.0;
}
double TPlaylist::PlayingTime() const
{
    return FPlayer ? FPlayer->MainTime() : 0.0;
}
void TPlaylist::SetPlayingTime(double v)
{
    if (FPlayer) FPlayer->SetMainTime(v);
}
double TPlaylist::PlayingProgress() const
{
    return FPlayer ? FPlayer->MainProgress() : 0.0;
}
void TPlaylist::SetPlayingProgress(double v)
{
    if (FPlayer) FPlayer->SetMainProgress(v);
}

// IsFile and IsUrl describe the entry loaded in the main player, not an entry of the list.
bool TPlaylist::IsFile() const
{
    if (!FPlayer) return false;
    const auto e = FPlayer->MainAudioFile();
    return e && e->isFile();
}

bool TPlaylist::IsUrl() const
{
    if (!FPlayer) return false;
    const auto e = FPlayer->MainAudioFile();
    return e && e->isUrl();
}

// Builds a new TAudioFile, owned by the caller, from the fields the player holds: path, URL name
// for streams, and tags. Play time is not carried over. An Undef entry, or none at all, gives
// null.
std::unique_ptr<TAudioFile> TPlaylist::PlayingFile() const
{
    if (!FPlayer) return nullptr;
    const auto e = FPlayer->MainAudioFile();
    if (!e || e->type == PlayerEntry::Type::Undef) return nullptr;
    auto f = std::make_unique<TAudioFile>();
    f->SetAudioType(e->isUrl() ? at_Url : at_File);
    f->SetPfad(fromUtf8(e->path));
    if (e->isUrl()) f->SetUrlName(fromUtf8(e->urlName));
    f->SetArtist(fromUtf8(e->artist));
    f->SetTitel(fromUtf8(e->title));
    f->SetAlbum(fromUtf8(e->album));
    f->SetYear(fromUtf8(e->year));
    f->UpdateAudioDataString();
    return f;
}

QString TPlaylist::PlayingTitel() const
{
    return FPlayer ? fromUtf8(FPlayer->MainTitelString()) : QString();
}
// 0 when there is no player; otherwise the player's status as a number.
int TPlaylist::MainPlayerStatus() const
{
    return FPlayer ? static_cast<int>(FPlayer->MainPlayerStatus()) : 0;
}
int TPlaylist::HeadsetPlayerStatus() const
{
    return FPlayer ? static_cast<int>(FPlayer->HeadsetPlayerStatus()) : 0;
}

} // namespace sonavo::playlist
