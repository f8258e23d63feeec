#include "tags/ogg_vorbis_file.h"

#include <algorithm>
#include <cstring>

namespace sonavo::tags {

namespace {
constexpr int kPageHeaderSize = 27;
// The final page is looked for in this many bytes before the end (50 windows of 235 bytes, each read
// with 16 bytes of overlap so that a marker across two windows is not missed).
constexpr std::int64_t kTailBytes = 50 * 235 + 16;
// Comments with several large pictures stay well below this; a longer packet is damage.
constexpr std::int64_t kMaxCommentPacket = 16 * 1024 * 1024;
} // namespace

void TOggVorbisFile::Clear()
{
    TBaseAudioFile::Clear();
    fMaxSamples = 0;
    fBitRateNominal = 0;
    fSerial = 0;
    fDurationEstimated = false;
    fFirstPageHeader.fill(0);
    fIdentification.fill(0);
    fSecondPageHeader.fill(0);
    fCommentPacketSize = 0;
    fComments.Clear();
}

TAudioError TOggVorbisFile::ReadFromStream(TTagStream& aStream)
{
    Clear();
    fFileSize = aStream.Size();
    const std::int64_t start = LeadingID3v2Size(aStream);

    if (!ReadAt(aStream, start, fFirstPageHeader.data(), fFirstPageHeader.size()) ||
        !hasTag(fFirstPageHeader.data(), "OggS"))
        return OVErr_InvalidFirstPageHeader;
    std::uint8_t lacing = 0;
    const std::uint8_t* id = fIdentification.data();
    if (fFirstPageHeader[26] != 1 || !ReadAt(aStream, start + kPageHeaderSize, &lacing, 1) || lacing != 30 ||
        !ReadAt(aStream, start + kPageHeaderSize + 1, fIdentification.data(), fIdentification.size()) ||
        id[0] != 1 || !hasTag(id + 1, "vorbis") || id[11] == 0 || le32(id + 12) == 0 || (id[29] & 1) == 0)
        return OVErr_InvalidFirstPage;
    fSerial = le32(fFirstPageHeader.data() + 14);

    const std::int64_t second = start + kPageHeaderSize + 1 + 30;
    if (!ReadAt(aStream, second, fSecondPageHeader.data(), fSecondPageHeader.size()) ||
        !hasTag(fSecondPageHeader.data(), "OggS"))
        return OVErr_InvalidSecondPageHeader;
    std::vector<std::uint8_t> packet;
    if (const TAudioError e = ReadCommentPacket(aStream, second, packet); e != FileErr_None) return e;
    fCommentPacketSize = static_cast<std::int64_t>(packet.size());
    if (!fComments.Parse(packet.data(), packet.size(), true)) return OVErr_InvalidSecondPage;

    fValid = true;
    fChannels = id[11];
    fSamplerate = static_cast<std::int32_t>(std::min<std::uint32_t>(le32(id + 12), 0x7FFFFFFF));
    // Signed in the header; 0 and negative values mean "not set".
    fBitRateNominal = static_cast<std::int32_t>(le32(id + 20)) > 0 ? le32(id + 20) : 0;
    fMaxSamples = FindLastGranule(aStream, start);
    if (fMaxSamples > 0) {
        fDuration = RoundToInt32(double(fMaxSamples) / fSamplerate);
    } else if (fBitRateNominal > 0) {
        // No final page (cut file): estimate from the nominal bitrate.
        fDuration = RoundToInt32(double(fFileSize) * 8 / fBitRateNominal);
        fDurationEstimated = true;
    }
    if (fDuration > 0)
        fBitrate = RoundToInt32(double(fFileSize) * 8 / fDuration);
    else
        fBitrate = static_cast<std::int32_t>(std::min<std::uint32_t>(fBitRateNominal, 0x7FFFFFFF));
    return FileErr_None;
}

TAudioError TOggVorbisFile::ReadCommentPacket(TTagStream& aStream, std::int64_t aPosition,
                                              std::vector<std::uint8_t>& aPacket) const
{
    // The packet goes on over the next pages of the stream for as long as a page ends in a full
    // 255-byte segment; embedded cover art makes it that long.
    std::uint8_t header[kPageHeaderSize];
    std::memcpy(header, fSecondPageHeader.data(), sizeof header);
    for (bool first = true;; first = false) {
        if (!first && (!ReadAt(aStream, aPosition, header, sizeof header) || !hasTag(header, "OggS") ||
                       (header[5] & 1) == 0 || le32(header + 14) != fSerial))
            return OVErr_InvalidSecondPage;
        const int segments = header[26];
        std::uint8_t lacingValues[255];
        if (!ReadAt(aStream, aPosition + kPageHeaderSize, lacingValues, std::size_t(segments)))
            return OVErr_InvalidSecondPage;
        std::int64_t bytes = 0;
        bool complete = false;
        for (int i = 0; i < segments && !complete; ++i) {
            bytes += lacingValues[i];
            complete = lacingValues[i] < 255;
        }
        if (first && segments == 0) return OVErr_InvalidSecondPage;
        if (std::int64_t(aPacket.size()) + bytes > kMaxCommentPacket) return OVErr_CommentTooLarge;
        const std::int64_t body = aPosition + kPageHeaderSize + segments;
        if (!Contains(aStream, body, bytes)) return OVErr_InvalidSecondPage;
        const std::size_t at = aPacket.size();
        aPacket.resize(at + std::size_t(bytes));
        if (bytes > 0 && !ReadAt(aStream, body, aPacket.data() + at, std::size_t(bytes)))
            return OVErr_InvalidSecondPage;
        if (complete) return FileErr_None;
        aPosition = body + bytes; // an unfinished packet fills the whole page
    }
}

std::int64_t TOggVorbisFile::FindLastGranule(TTagStream& aStream, std::int64_t streamStart) const
{
    const std::int64_t from = std::max(streamStart, fFileSize - kTailBytes);
    std::vector<std::uint8_t> tail;
    if (!ReadVectorAt(aStream, from, fFileSize - from, tail) || tail.size() < kPageHeaderSize) return 0;
    for (std::size_t i = tail.size() - kPageHeaderSize + 1; i-- > 0;) {
        const std::uint8_t* p = tail.data() + i;
        if (p[0] != 'O' || !hasTag(p, "OggS") || p[4] != 0) continue;
        // Pages of another logical stream, and pages on which no packet ends (granule -1), say nothing
        // about this stream's length.
        auto granule = static_cast<std::int64_t>(le64(p + 6));
        if (le32(p + 14) != fSerial || granule < 0) continue;
        return granule;
    }
    return 0;
}

} // namespace sonavo::tags
