/*
 * Drives two audio outputs, main and headset, plus one microphone path over an engine::Engine.
 * Play builds a channel for a file or station and keeps the previous channel as a slide stream
 * that fades out while the new one fades in. It installs end and near-end syncs whose callbacks
 * report psEndFile through Report on the engine's thread. Each output's volume passes through
 * TargetVolume, which ducks it while the microphone is live. Device changes rebuild streams and
 * the microphone in place, restoring position, pause state and mute.
 */
#include "audio/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

namespace sonavo::audio {

using engine::Active;
using engine::Handle;

namespace {
// One microphone path for the whole program.
std::atomic<Handle> gMicrophonePush{0};
std::atomic<Handle> gMicrophoneRecord{0};

// Filled by the first player that builds them; later players take them from here.
std::mutex gCacheMutex;
// gCacheFilled is set only after both the extension list and the filter are stored, all under
// gCacheMutex.
bool gCacheFilled = false;
std::vector<std::string> gCachedExtensions;
std::string gCachedFilter;

// Longest time Microphone waits for the recording to fill the push stream before giving up.
constexpr auto kMicrophoneBufferLimit = std::chrono::milliseconds(500);

std::string lowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Returns the lower-cased extension with its dot, so "Song.MP3" gives ".mp3"; a path without an
// extension gives an empty string.
std::string extensionOf(const std::string& path)
{
    const auto ext = std::filesystem::path(path).extension().string();
    return lowerAscii(ext);
}
} // namespace

TPlayer::TPlayer(engine::Engine& engine) : FEngine(engine)
{
}

// The destructor takes down the microphone path if it is on, even though all players share it. It
// removes each output's syncs before freeing its channels, then waits on the sync callbacks, which
// capture this.
TPlayer::~TPlayer()
{
    if (IsMicrophoneOn()) TakeDownMicrophone();
    for (int index : {1, 2}) {
        Output& o = Out(index);
        RemoveSyncs(index);
        if (o.stream) {
            FEngine.channelStop(o.stream);
            FEngine.streamFree(o.stream);
        }
        if (o.slideStream) FEngine.streamFree(o.slideStream);
        o.stream = o.slideStream = 0;
        o.entry.reset();
    }
    FEngine.waitForSyncs();
}

Handle TPlayer::MicrophoneStream()
{
    return gMicrophonePush.load();
}

bool TPlayer::IsMicrophoneOn() const
{
    return gMicrophonePush.load() != 0 && gMicrophoneRecord.load() != 0;
}

bool TPlayer::IsValidExtension(const std::string& ext) const
{
    const std::string l = lowerAscii(ext);
    return std::any_of(FValidExtensions.begin(), FValidExtensions.end(),
                       [&](const std::string& e) { return lowerAscii(e) == l; });
}

bool TPlayer::InitBassEngine(uint32_t AMainDevice, uint32_t AHeadsetDevice, uint32_t AMicrophoneDevice,
                             uint32_t AMicrophoneInput, TPlayerStatusEvent AOnMainPlayerStatus,
                             TPlayerStatusEvent AOnHeadsetPlayerStatus, const std::string& /*PathToDlls*/)
{
    // The list comes from the shared cache when an earlier player filled it, else from the
    // built-in list, whose first entry ".mp3" the mask below relies on.
    bool cached;
    {
        std::lock_guard lock(gCacheMutex);
        cached = gCacheFilled;
        if (cached)
            FValidExtensions = gCachedExtensions;
        else
            FValidExtensions = {".mp3", ".ogg", ".wav", ".mp1", ".mp2", ".aiff", ".mo3",
                                ".it",  ".xm",  ".s3m", ".mtm", ".mod", ".umx"};
    }
    SetHandler(1, std::move(AOnMainPlayerStatus));
    SetHandler(2, std::move(AOnHeadsetPlayerStatus));
    Out(1).device = AMainDevice;
    Out(2).device = AHeadsetDevice;
    FMicrophoneDevice = AMicrophoneDevice;
    FMicrophoneInput = AMicrophoneInput;

    // Only the upper 16 bits of the version must match; on a mismatch the player stays unready and
    // the message is kept for VersionMessage.
    if ((FEngine.version() >> 16) != (engine::kEngineVersion >> 16)) {
        FVersionMessage = kEngineVersionMessage;
        FEngineReady = false;
        return false;
    }
    FEngineReady = true;
    FEngine.init(static_cast<int>(AMainDevice));
    if (AHeadsetDevice != AMainDevice) FEngine.init(static_cast<int>(AHeadsetDevice));
    FEngine.setDevice(static_cast<int>(AMainDevice));
    FEngine.recordInit(static_cast<int>(AMicrophoneDevice));
    FEngine.recordSetDevice(static_cast<int>(AMicrophoneDevice));
    SwitchInputsOff();

    FFilter =
        "|Standard-Soundformate (*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif)|*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif";
    // A later player copies the cached list and filter and skips the plugin scan.
    if (cached) {
        std::lock_guard lock(gCacheMutex);
        FValidExtensions = gCachedExtensions;
        FFilter = gCachedFilter;
        return true;
    }
    for (const auto& plugin : FEngine.plugins()) {
        for (const auto& format : plugin.formats) {
            FFilter += "|" + format.name + " (" + format.extensions + ")|" + format.extensions;
            size_t start = 0;
            // Splits a pattern list such as "*.abc;*.def" into ".abc" and ".def", removing the
            // first '*' of each part and dropping empty parts.
            while (start <= format.extensions.size()) {
                size_t end = format.extensions.find(';', start);
                std::string part = format.extensions.substr(
                    start, end == std::string::npos ? std::string::npos : end - start);
                const auto star = part.find('*');
                if (star != std::string::npos) part.erase(star, 1);
                if (!part.empty()) FValidExtensions.push_back(part);
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    }
    // The mask starts with "*.mp3" and skips index 0, which holds ".mp3"; {".mp3", ".ogg"} gives
    // "*.mp3;*.ogg".
    std::string mask = "*.mp3";
    for (size_t i = 1; i < FValidExtensions.size(); ++i)
        mask += ";*" + FValidExtensions[i];
    // FFilter starts with '|', so the result is a chain of description|pattern pairs with the
    // all-formats entry first.
    FFilter = "Alle Soundformate|" + mask + FFilter;
    std::lock_guard lock(gCacheMutex);
    gCachedExtensions = FValidExtensions;
    gCachedFilter = FFilter;
    gCacheFilled = true;
    return true;
}

void TPlayer::SwitchInputsOff()
{
    // Walks input indices from 0 and disables each one until recordSetInput fails, passing -1 as
    // the volume argument.
    for (int input = 0; FEngine.recordSetInput(input, false, -1.0f); ++input) {}
}

void TPlayer::Report(int index, TPlayerStatus status)
{
    Output& o = Out(index);
    // The status is stored before the handler runs, so a handler that reads the player status sees
    // the new value.
    o.status.store(status);
    // atomic_load takes its own reference, so the handler stays alive for the whole call even if
    // SetHandler replaces it meanwhile.
    if (auto handler = std::atomic_load(&o.handler)) (*handler)(status);
}

bool TPlayer::Eligible(int index) const
{
    const Output& o = Out(index);
    if (!o.stream || !o.entry) return false;
    if (o.entry->isUrl()) return true;
    const int64_t len = FEngine.channelGetLength(o.stream);
    if (len < 0) return false;
    const double seconds = FEngine.channelBytes2Seconds(o.stream, len);
    // With the defaults SlideDelay 1500 and NearDelay 2000, a file must last at least max(3000,
    // 2000) / 1000 + 0.5 = 3.5 s to fade.
    return seconds >= std::max(2 * FSlideDelay, FNearDelay) / 1000.0 + 0.5;
}

float TPlayer::TargetVolume(int index, bool isMicrophoneOnS) const
{
    const Output& o = Out(index);
    const float v = o.volume;
    // Ducking applies to the main output, and to the headset only when it shares the main device.
    // Volume 0.8 with reduction 75 gives 0.8 × 0.25 = 0.2.
    if ((IsMicrophoneOn() || isMicrophoneOnS) && (index == 1 || Out(2).device == Out(1).device) && o.stream &&
        v != 0.0f && FMainVolumeReduktionByMicrophone != 0.0f)
        return v * (1.0f - FMainVolumeReduktionByMicrophone / 100.0f);
    return v;
}

void TPlayer::RemoveSyncs(int index)
{
    Output& o = Out(index);
    // Removal goes through o.stream, so this must run before o.stream is replaced or freed.
    if (o.endSync) FEngine.channelRemoveSync(o.stream, o.endSync);
    if (o.nearSync) FEngine.channelRemoveSync(o.stream, o.nearSync);
    o.endSync = o.nearSync = 0;
}

void TPlayer::InstallSyncs(int index)
{
    RemoveSyncs(index);
    Output& o = Out(index);
    // Without a handler no syncs are set, since their only job is to call it.
    if (!std::atomic_load(&o.handler) || !o.stream) return;
    auto proc = [this, index](uint32_t, Handle) { Report(index, psEndFile); };
    o.endSync = FEngine.channelSetSync(o.stream, engine::SyncType::End, 0, proc);
    // Both syncs share proc, and the near-end sync exists only in slide mode for eligible files. A
    // 180 s file with NearDelay 2000 gets it at 178 s, so psEndFile arrives 2 s before the audio
    // ends.
    if (FSlidemodus && Eligible(index) && o.entry && o.entry->isFile()) {
        const int64_t len = FEngine.channelGetLength(o.stream);
        const double at = FEngine.channelBytes2Seconds(o.stream, len) - FNearDelay / 1000.0;
        if (len > 0 && at > 0)
            o.nearSync = FEngine.channelSetSync(o.stream, engine::SyncType::Position,
                                                FEngine.channelSeconds2Bytes(o.stream, at), proc);
    }
}

void TPlayer::SetHandler(int index, TPlayerStatusEvent handler)
{
    const bool set = static_cast<bool>(handler);
    // The handler is swapped atomically because the notification thread may be inside Report at
    // the same moment; an empty handler also removes the syncs.
    std::atomic_store(&Out(index).handler,
                      set ? std::make_shared<const TPlayerStatusEvent>(std::move(handler)) : nullptr);
    if (set)
        InstallSyncs(index);
    else
        RemoveSyncs(index);
}

bool TPlayer::Play(const PlayerEntry& AAudioFile, bool HeadsetS, bool StartPlay, double StartPos,
                   bool IsMicrophoneOnS)
{
    const int index = HeadsetS ? 2 : 1;
    Output& o = Out(index);
    // Stop without freeing: the syncs go, and the old channel fades or stops but survives to
    // become the slide stream below.
    Stop(HeadsetS, false);
    const bool prescan = AAudioFile.isFile() && [&] {
        const auto ext = extensionOf(AAudioFile.path);
        return ext == ".mp3" || ext == ".mp2" || ext == ".mp1";
    }();
    FEngine.init(static_cast<int>(o.device));
    FEngine.setDevice(static_cast<int>(o.device));
    Handle stream = 0;
    if (AAudioFile.isUrl()) {
        stream = FEngine.streamCreateUrl(AAudioFile.path);
    } else if (AAudioFile.isFile()) {
        stream = FEngine.streamCreateFile(AAudioFile.path, prescan);
        if (!stream) stream = FEngine.musicLoad(AAudioFile.path);
    }
    // On failure the previous channel is already stopped, and the output keeps it and its entry.
    if (!stream) {
        Report(index, psErrFile);
        return false;
    }
    if (o.status.load() == psNone) o.status.store(psStop);
    o.entry = AAudioFile;
    // Only one fading channel is kept, so a slide stream left from an earlier switch is freed now.
    if (o.slideStream) FEngine.streamFree(o.slideStream);
    // The old stream keeps fading as the slide stream; its notifications are already gone.
    o.slideStream = o.stream;
    o.stream = stream;
    // The ids are zeroed without removal because Stop already removed them from the old channel.
    o.endSync = o.nearSync = 0;
    InstallSyncs(index);
    if (StartPos > 0) {
        const int64_t len = FEngine.channelGetLength(stream);
        int64_t bytes = FEngine.channelSeconds2Bytes(stream, StartPos);
        if (len >= 0) bytes = std::min(bytes, len);
        FEngine.channelSetPosition(stream, bytes);
    }
    if (!StartPlay) return true;
    const float target = TargetVolume(index, IsMicrophoneOnS);
    // A muted main output starts silent. In slide mode an eligible title fades in from 0 to its
    // target over SlideDelay ms, and a negative delay counts as 0.
    if (index == 1 && FMuteOn) {
        FEngine.channelSetVolume(stream, 0.0f);
    } else if (FSlidemodus && Eligible(index)) {
        FEngine.channelSetVolume(stream, 0.0f);
        FEngine.channelSlideVolume(stream, target, static_cast<uint32_t>(std::max(FSlideDelay, 0)));
    } else {
        FEngine.channelSetVolume(stream, target);
    }
    FEngine.channelPlay(stream, StartPos <= 0);
    Report(index, psPlay);
    return true;
}

bool TPlayer::Play(const std::string& AFilename, bool HeadsetS, bool StartPlay, double StartPos)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AFilename, ec)) return false;
    std::optional<PlayerEntry> entry = FEntryReader ? FEntryReader(AFilename) : PlayerEntry::file(AFilename);
    if (!entry) entry = PlayerEntry::file(AFilename);
    return Play(*entry, HeadsetS, StartPlay, StartPos, false);
}

bool TPlayer::Play(bool HeadsetS, bool StartPlay, double StartPos)
{
    const Output& o = Out(HeadsetS ? 2 : 1);
    if (!o.entry) return false;
    // The copy matters: Play assigns o.entry from its argument, which would otherwise be a
    // reference into o.entry itself.
    const PlayerEntry entry = *o.entry;
    return Play(entry, HeadsetS, StartPlay, StartPos, false);
}

bool TPlayer::PlayUrl(const std::string& AUrl, const std::string& AUrlName, bool HeadsetS, bool StartPlay)
{
    if (AUrl.empty() || AUrlName.empty()) return false;
    return Play(PlayerEntry::url(AUrl, AUrlName), HeadsetS, StartPlay, 0, false);
}

void TPlayer::Pause(bool HeadsetS)
{
    const int index = HeadsetS ? 2 : 1;
    Output& o = Out(index);
    if (o.status.load() != psPlay || !o.stream) return;
    if (FSlidemodus && Eligible(index))
        FEngine.channelSlideVolume(o.stream, engine::kSlidePause,
                                   static_cast<uint32_t>(std::max(FSlideDelay, 0)));
    else
        FEngine.channelPause(o.stream);
    Report(index, psPause);
}

void TPlayer::Resume(bool HeadsetS)
{
    const int index = HeadsetS ? 2 : 1;
    Output& o = Out(index);
    const TPlayerStatus st = o.status.load();
    // Resume also starts a stopped but still loaded title; channelPlay gets true only when
    // resuming from psStop.
    if ((st != psPause && st != psStop) || !o.stream) return;
    if (index == 1 && FMuteOn) {
        FEngine.channelSetVolume(o.stream, 0.0f);
    } else if (FSlidemodus && Eligible(index)) {
        FEngine.channelSetVolume(o.stream, 0.0f);
        FEngine.channelSlideVolume(o.stream, TargetVolume(index, false),
                                   static_cast<uint32_t>(std::max(FSlideDelay, 0)));
    } else {
        FEngine.channelSetVolume(o.stream, TargetVolume(index, false));
    }
    FEngine.channelPlay(o.stream, st == psStop);
    Report(index, psPlay);
}

void TPlayer::Stop(bool HeadsetS, bool StreamFree)
{
    const int index = HeadsetS ? 2 : 1;
    Output& o = Out(index);
    if (!o.stream) return;
    RemoveSyncs(index);
    // Freeing always stops the channel hard; otherwise, in slide mode, an eligible title fades
    // out.
    if (FSlidemodus && Eligible(index) && !StreamFree)
        FEngine.channelSlideVolume(o.stream, engine::kSlidePause,
                                   static_cast<uint32_t>(std::max(FSlideDelay, 0)));
    else
        FEngine.channelStop(o.stream);
    // Without StreamFree o.stream stays set, so Resume or the next Play can still use it.
    if (StreamFree) {
        FEngine.streamFree(o.stream);
        o.stream = 0;
    }
    Report(index, psStop);
}

std::string TPlayer::GenerateMedienBibStFilter() const
{
    std::string s;
    for (size_t i = 0; i < FValidExtensions.size(); ++i)
        s += (i == 0 ? "*" : ";*") + FValidExtensions[i];
    return s;
}

void TPlayer::SetMainVolumeReduktionByMicrophone(float value)
{
    FMainVolumeReduktionByMicrophone = std::clamp(value, 0.0f, 100.0f);
}

void TPlayer::SetSlidemodus(bool value)
{
    FSlidemodus = value;
    InstallSyncs(1);
    InstallSyncs(2);
}

void TPlayer::SetMuteOn(bool value)
{
    // Without a main stream the call returns before storing the flag; unmuting restores the ducked
    // target volume.
    if (!Out(1).stream) return;
    FMuteOn = value;
    FEngine.channelSetVolume(Out(1).stream, value ? 0.0f : TargetVolume(1, false));
}

bool TPlayer::IsFileStream(int index) const
{
    const Output& o = Out(index);
    return o.stream && o.entry && o.entry->isFile();
}

std::string TPlayer::Filename(int index) const
{
    const Output& o = Out(index);
    return o.entry && o.entry->isFile() ? o.entry->path : std::string();
}

std::string TPlayer::TitelString(int index) const
{
    const Output& o = Out(index);
    if (!o.entry) return {};
    const PlayerEntry& e = *o.entry;
    if (e.isUrl()) return e.urlName + " (Radiosender)";
    std::string s = e.artist;
    if (!e.title.empty()) s += s.empty() ? e.title : " | " + e.title;
    if (!e.album.empty()) s += s.empty() ? e.album : " [" + e.album + "]";
    // Artist "A", title "T", album "B" and year "1999" give "A | T [B] [1999]". A year of "0" is
    // left out, and the year is added only after some other field.
    if (!s.empty() && !e.year.empty() && e.year != "0") s += " [" + e.year + "]";
    if (s.empty()) s = std::filesystem::path(e.path).stem().string();
    if (s.empty()) s = "-";
    return s;
}

double TPlayer::Dauer(int index) const
{
    if (!IsFileStream(index)) return 0;
    const Handle h = Out(index).stream;
    const int64_t len = FEngine.channelGetLength(h);
    return len < 0 ? 0 : FEngine.channelBytes2Seconds(h, len);
}

double TPlayer::Progress(int index) const
{
    if (!IsFileStream(index)) return 0;
    const Handle h = Out(index).stream;
    const int64_t len = FEngine.channelGetLength(h);
    if (len <= 0) return 0;
    return static_cast<double>(FEngine.channelGetPosition(h)) / static_cast<double>(len) * 100.0;
}

void TPlayer::SetProgress(int index, double value)
{
    if (!IsFileStream(index)) return;
    const Handle h = Out(index).stream;
    const int64_t len = FEngine.channelGetLength(h);
    if (len <= 0) return;
    // value is a percent: 50 on a 1,000,000-byte channel gives 500,000, rounded down to a whole
    // engine::kBytesPerFrame frame. 100 or more seeks to 99.9 %.
    double fraction = value > 0 ? value / 100.0 : 0.0;
    fraction = std::min(fraction, 0.999);
    const int64_t bytes = std::llround(fraction * static_cast<double>(len));
    FEngine.channelSetPosition(h, bytes - bytes % engine::kBytesPerFrame);
}

double TPlayer::Time(int index) const
{
    if (!IsFileStream(index)) return 0;
    const Handle h = Out(index).stream;
    return FEngine.channelBytes2Seconds(h, FEngine.channelGetPosition(h));
}

void TPlayer::SetTime(int index, double value)
{
    if (!IsFileStream(index)) return;
    const Handle h = Out(index).stream;
    const int64_t len = FEngine.channelGetLength(h);
    const double length = len < 0 ? 0 : FEngine.channelBytes2Seconds(h, len);
    value = std::clamp(value, 0.0, length);
    FEngine.channelSetPosition(h, std::min(FEngine.channelSeconds2Bytes(h, value), len));
}

double TPlayer::Volume(int index) const
{
    // Index 3 is the microphone, whose level is read back from the recording input as 0 to 100.
    if (index == 3) {
        float v = 0;
        FEngine.recordSetDevice(static_cast<int>(FMicrophoneDevice));
        // Without a usable recording device the volume given last still counts.
        if (FEngine.recordGetInput(static_cast<int>(FMicrophoneInput), &v) < 0)
            return FMicrophoneVolume * 100.0;
        return v * 100.0;
    }
    return Out(index).volume * 100.0;
}

void TPlayer::SetVolume(int index, double value)
{
    // Values above 0 are percent, so 50 gives 0.5 and 150 clamps to 1; zero or negative values end
    // up as 0.
    float v = static_cast<float>(value > 0 ? value / 100.0 : value);
    v = std::clamp(v, 0.0f, 1.0f);
    if (index == 3) {
        FMicrophoneVolume = v;
        FEngine.recordSetDevice(static_cast<int>(FMicrophoneDevice));
        FEngine.recordSetInput(static_cast<int>(FMicrophoneInput), std::nullopt, v);
        return;
    }
    Output& o = Out(index);
    o.volume = v;
    if (index == 1) FMuteOn = false;
    if (o.stream) FEngine.channelSetVolume(o.stream, TargetVolume(index, false));
}

void TPlayer::SetDevice(int index, uint32_t value)
{
    if (index == 3) {
        // Moving the microphone keeps its on state: the path goes down, the new device starts with
        // all inputs off, then volume and path are restored.
        const bool wasOn = IsMicrophoneOn();
        // The volume belongs to the path: the new device takes it over.
        const double volume = Volume(3);
        if (wasOn) Microphone(false, volume);
        FMicrophoneDevice = value;
        FEngine.recordInit(static_cast<int>(value));
        FEngine.recordSetDevice(static_cast<int>(value));
        SwitchInputsOff();
        SetVolume(3, volume);
        if (wasOn) Microphone(true, volume);
        return;
    }
    Output& o = Out(index);
    RemoveSyncs(index);
    FEngine.init(static_cast<int>(value));
    FEngine.setDevice(static_cast<int>(value));
    // The microphone's push stream is created on the main device, so changing that device takes
    // the path down and rebuilds it at the end.
    const bool micWasOn = index == 1 && IsMicrophoneOn();
    const double micVolume = micWasOn ? Volume(3) : 0.0;
    if (micWasOn) Microphone(false, micVolume);
    const TPlayerStatus status = o.status.load();
    // Status, position and entry are read before Stop frees the channel, since Time needs the
    // channel.
    const double position = Time(index);
    const std::optional<PlayerEntry> entry = o.entry;
    o.device = value;
    const bool mute = FMuteOn;
    Stop(index == 2, true);
    if (entry) {
        // A paused title is loaded paused, without sounding on the way.
        const bool start = status == psPlay;
        // Play receives micWasOn so the reloaded title is ducked even though the microphone is
        // down at this moment.
        Play(*entry, index == 2, start, position, micWasOn);
        // Play reports nothing when it does not start, and Stop left psStop, so psPause is
        // reported by hand.
        if (status == psPause && o.stream) Report(index, psPause);
    }
    if (index == 1) {
        FMuteOn = mute;
        if (o.stream && FMuteOn) FEngine.channelSetVolume(o.stream, 0.0f);
        if (micWasOn) {
            FEngine.recordSetDevice(static_cast<int>(FMicrophoneDevice));
            SwitchInputsOff();
            Microphone(true, micVolume);
        }
    }
}

void TPlayer::TakeDownMicrophone()
{
    // exchange clears the globals first, so a second call finds zero handles and frees nothing
    // twice.
    const Handle push = gMicrophonePush.exchange(0);
    const Handle record = gMicrophoneRecord.exchange(0);
    if (record) FEngine.recordStop(record);
    if (push) {
        if (hMicrophoneFxEcho) FEngine.channelRemoveFx(push, hMicrophoneFxEcho);
        if (hMicrophoneFxHall) FEngine.channelRemoveFx(push, hMicrophoneFxHall);
        FEngine.channelStop(push);
        FEngine.streamFree(push);
    }
    hMicrophoneFxEcho = hMicrophoneFxHall = 0;
}

bool TPlayer::Microphone(bool OnS, double AVolume)
{
    // Both the main device and the microphone device are made current; if the recording device
    // cannot be selected, false is returned before the existing path is touched.
    FEngine.init(static_cast<int>(Out(1).device));
    FEngine.setDevice(static_cast<int>(Out(1).device));
    FEngine.recordInit(static_cast<int>(FMicrophoneDevice));
    FEngine.recordSetDevice(static_cast<int>(FMicrophoneDevice));
    if (FEngine.recordGetDevice() != static_cast<int>(FMicrophoneDevice)) return false;
    SwitchInputsOff();
    // Any existing path is always taken down first, so Microphone(true) rebuilds it and
    // Microphone(false) leaves it off.
    TakeDownMicrophone();
    if (OnS) {
        const Handle push = FEngine.streamCreatePush();
        if (!push) return false;
        engine::Engine* eng = &FEngine;
        const Handle record = FEngine.recordStart(10, [eng, push](Handle, const float* frames, int count) {
            eng->streamPutData(push, frames, count);
            return true;
        });
        if (!record) {
            FEngine.channelStop(push);
            FEngine.streamFree(push);
            return false;
        }
        if (FMicrophoneFxEcho) hMicrophoneFxEcho = FEngine.channelSetFx(push, engine::FxType::Echo, 0);
        if (FMicrophoneFxHall) hMicrophoneFxHall = FEngine.channelSetFx(push, engine::FxType::Reverb, 0);
        // Playback waits until the push stream holds at least minbuf ms of audio, polling every
        // millisecond for up to kMicrophoneBufferLimit.
        const int minbuf = FEngine.info().minbuf;
        const auto deadline = std::chrono::steady_clock::now() + kMicrophoneBufferLimit;
        while (FEngine.channelBytes2Seconds(push, FEngine.channelGetDataAvailable(push)) * 1000.0 < minbuf) {
            if (std::chrono::steady_clock::now() > deadline) {
                // The recording delivers nothing: the microphone stays off.
                gMicrophonePush.store(push);
                gMicrophoneRecord.store(record);
                TakeDownMicrophone();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FEngine.channelPlay(push, false);
        gMicrophonePush.store(push);
        gMicrophoneRecord.store(record);
        // AVolume is a percent, so 80 gives 0.8 for the recording input.
        FMicrophoneVolume = static_cast<float>(std::clamp(AVolume / 100.0, 0.0, 1.0));
        FEngine.recordSetInput(static_cast<int>(FMicrophoneInput), true, FMicrophoneVolume);
    }
    // Each switch re-applies ducking to the main output unless it is muted, and to the headset
    // when it shares the main device.
    if (Out(1).stream && !FMuteOn) FEngine.channelSetVolume(Out(1).stream, TargetVolume(1, false));
    if (Out(2).stream && Out(2).device == Out(1).device)
        FEngine.channelSetVolume(Out(2).stream, TargetVolume(2, false));
    return true;
}

void TPlayer::SetMicrophoneFx(int index, bool value)
{
    bool& flag = index == 1 ? FMicrophoneFxEcho : FMicrophoneFxHall;
    uint32_t& handle = index == 1 ? hMicrophoneFxEcho : hMicrophoneFxHall;
    flag = value;
    const Handle push = gMicrophonePush.load();
    // Without a live path only the flag is stored; Microphone applies it when it next starts.
    if (!push) return;
    if (value && !handle)
        handle = FEngine.channelSetFx(push, index == 1 ? engine::FxType::Echo : engine::FxType::Reverb, 0);
    else if (!value && handle) {
        FEngine.channelRemoveFx(push, handle);
        handle = 0;
    }
}

} // namespace sonavo::audio
