/*
 * Declares the WMA and WAV readers as kinds of TBaseAudioFile. ReadFromStream fills each object's
 * audio properties and, for WMA, its texts; the accessors only return what that call stored.
 */
#pragma once

#include "tags/base_audio_file.h"
#include "tags/format_io.h"

#include <cstdint>
#include <string>

namespace sonavo::tags {

// Windows Media Audio: texts and audio properties from the objects of the ASF header.
class TWMAfile final : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) override;
    void Clear() override;

    // Returns the channel mode id, so the result is 0 for any channel count other than 1 or 2.
    std::int32_t Channels() const override { return fChannelModeID; }

    std::string Title() const override { return fTitle; }
    std::string Artist() const override { return fArtist; }
    std::string Album() const override { return fAlbum; }
    std::string Year() const override { return fYear; }
    std::string Track() const override { return fTrack; }
    std::string Genre() const override { return fGenre; }
    std::string Comment() const override { return fComment; }

    // 0, 1 or 2 as set by the last read; ChannelMode turns it into "Unknown", "Mono" or "Stereo".
    int ChannelModeID() const { return fChannelModeID; }
    std::string ChannelMode() const;
    // The maximum bitrate from the file properties object, capped to the int32 range; the duration
    // estimate falls back on it.
    std::int32_t MaxBitrate() const { return fMaxBitrate; }

private:
    // Both helpers take aStart as the object's start, its 24-byte header included, and aEnd as its
    // end clamped to the file size. They write into the text fields below.
    void ReadContentDescription(TTagStream& aStream, std::int64_t aStart, std::int64_t aEnd);
    void ReadExtendedContentDescription(TTagStream& aStream, std::int64_t aStart, std::int64_t aEnd);

    int fChannelModeID = 0;
    std::int32_t fMaxBitrate = 0;
    std::string fTitle, fArtist, fAlbum, fTrack, fYear, fGenre, fComment;
};

// RIFF WAVE: audio properties only; every text is empty.
class Twavfile final : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) override;

    std::string Title() const override { return {}; }
    std::string Artist() const override { return {}; }
    std::string Album() const override { return {}; }
    std::string Year() const override { return {}; }
    std::string Track() const override { return {}; }
    std::string Genre() const override { return {}; }
};

} // namespace sonavo::tags
