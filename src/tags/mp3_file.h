#pragma once

#include "tags/base_audio_file.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include <string>

namespace sonavo::tags {

// Reader of MPEG audio files (.mp3, .mp2, .mp1): ID3v1 at the end, ID3v2 at the start and the audio
// properties of the first MPEG frame.
class TMP3File final : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) override;
    void Clear() override;

    // The ID3v2 text, else the ID3v1 text.
    std::string Title() const override;
    std::string Artist() const override;
    std::string Album() const override;
    std::string Year() const override;
    std::string Track() const override;
    std::string Genre() const override;
    std::string Comment() const override;

    const TID3v1Tag& ID3v1Tag() const { return fID3v1Tag; }
    const TID3v2Tag& ID3v2Tag() const { return fID3v2Tag; }
    const TMpegInfo& MpegInfo() const { return fMpegInfo; }
    // 128 with an ID3v1 tag, else 0.
    std::int64_t ID3v1Size() const { return fID3v1Tag.Exists() ? TID3v1Tag::TagSize : 0; }
    std::int64_t ID3v2Size() const { return fID3v2Tag.Exists() ? fID3v2Tag.Size() : 0; }

    // Code page of single-byte texts; both tags take it.
    void SetAutoCorrectCodepage(bool aValue);
    void SetCharCode(const TCodePage& aCodePage);

private:
    TID3v1Tag fID3v1Tag;
    TID3v2Tag fID3v2Tag;
    TMpegInfo fMpegInfo;
};

} // namespace sonavo::tags
