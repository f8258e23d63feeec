#pragma once

#include "tags/base_audio_file.h"
#include "tags/format_io.h"
#include "tags/tag_utils.h"
#include "tags/vorbis_comments.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sonavo::tags {

class TOggVorbisFile final : public TBaseAudioFile
{
public:
    TAudioError ReadFromStream(TTagStream& aStream) override;
    void Clear() override;

    std::string Title() const override { return fComments.Title(); }
    std::string Artist() const override { return fComments.Artist(); }
    std::string Album() const override { return fComments.Album(); }
    std::string Year() const override { return fComments.Year(); }
    std::string Track() const override { return fComments.Track(); }
    std::string Genre() const override { return fComments.Genre(); }
    std::string Comment() const override { return fComments.Comment(); }

    const TVorbisComments& Comments() const { return fComments; }
    std::string GetPropertyByFieldname(std::string_view name) const
    {
        return fComments.GetPropertyByFieldname(name);
    }
    std::vector<std::string> GetAllFields() const { return fComments.GetAllFields(); }

    // Granule position of the stream's last page (0 when no final page was found).
    std::int64_t MaxSamples() const { return fMaxSamples; }
    // Nominal bitrate of the identification header, bits per second.
    std::uint32_t BitRateNominal() const { return fBitRateNominal; }
    // True when Duration is the estimate from the nominal bitrate (no final page found).
    bool DurationEstimated() const { return fDurationEstimated; }

private:
    // The comment packet starting on the page at aPosition (the second page), over as many pages as it takes.
    TAudioError ReadCommentPacket(TTagStream& aStream, std::int64_t aPosition,
                                  std::vector<std::uint8_t>& aPacket) const;
    std::int64_t FindLastGranule(TTagStream& aStream, std::int64_t streamStart) const;

    std::int64_t fMaxSamples = 0;
    std::uint32_t fBitRateNominal = 0;
    std::uint32_t fSerial = 0;
    bool fDurationEstimated = false;
    std::array<std::uint8_t, 27> fFirstPageHeader{};
    std::array<std::uint8_t, 30> fIdentification{};
    std::array<std::uint8_t, 27> fSecondPageHeader{};
    std::int64_t fCommentPacketSize = 0;
    TVorbisComments fComments;
};

} // namespace sonavo::tags
