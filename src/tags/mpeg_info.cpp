/*
 * Finds the first MPEG audio frame in a stream and derives its bitrate, duration and frame count.
 * LoadFromStream scans byte by byte through a 512-byte buffer for a decodable header whose next
 * header also lies in the file. TryCandidate then confirms the candidate through a Xing/Info or
 * VBRI header, or through two more frame headers, and only then writes the fields. If no candidate
 * holds, all fields are cleared except the file size.
 */
#include "tags/mpeg_info.h"

#include "tags/tag_stream.h"
#include "tags/tag_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sonavo::tags {

namespace {
// kbit/s by [table][index]; table 0: MPEG-1 Layer I, 1: MPEG-1 Layer II, 2: MPEG-1 Layer III,
// 3: MPEG-2/2.5 Layer I, 4: MPEG-2/2.5 Layer II and III.
constexpr std::uint16_t kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Indexed by [version - 1][rate index]; the rows are MPEG-1, MPEG-2 and MPEG-2.5.
constexpr std::uint32_t kSamplerates[3][3] = {
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

constexpr std::size_t kScanBlock = 512;
constexpr std::size_t kFrameStart = 64; // covers the Xing/Info (up to 36 + 12) and VBRI (up to 54) headers

// Copies aCount bytes at aPosition from the scan buffer when they are in it, else from the stream.
bool CopyBytes(TTagStream& aStream, const std::uint8_t* aBuffer, std::int64_t aBufferStart,
               std::size_t aBufferLength, std::int64_t aPosition, std::uint8_t* aOut, std::size_t aCount)
{
    // Example: a buffer starting at 1000 with 512 bytes serves positions 1000 to 1508 for 4 bytes;
    // anything else is read from the stream, which moves its position.
    if (aPosition >= aBufferStart &&
        aPosition + std::int64_t(aCount) <= aBufferStart + std::int64_t(aBufferLength)) {
        std::memcpy(aOut, aBuffer + (aPosition - aBufferStart), aCount);
        return true;
    }
    aStream.Seek(aPosition);
    return aStream.ReadExact(aOut, aCount);
}
} // namespace

std::int64_t RoundHalfEven(double aValue)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
    const double f = std::floor(aValue);
    const double diff = aValue - f;
    std::int64_t r = static_cast<std::int64_t>(f);
    if (diff > 0.5 || (diff == 0.5 && (r % 2 != 0))) ++r;
    return r;
}

bool DecodeMpegHeader(const std::uint8_t* b, TMpegHeader& h)
{
    // The sync needs eleven set bits: 0xFF and the top three bits of the next byte.
    if (b[0] != 0xFF || b[1] < 0xE0) return false;
    switch ((b[1] >> 3) & 3) {
    case 3:
        h.version = 1;
        break;
    case 2:
        h.version = 2;
        break;
    case 0:
        h.version = 3;
        break;
    default:
        return false;
    }
    const int layerBits = (b[1] >> 1) & 3;
    if (layerBits == 0) return false;
    // Layer bits 3, 2 and 1 give layers 1, 2 and 3.
    h.layer = std::uint8_t(4 - layerBits);
    h.protection = (b[1] & 1) == 0;
    const int bitrateIndex = b[2] >> 4;
    if (bitrateIndex == 15) return false;
    const int table = h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitrate = kBitrates[table][bitrateIndex];
    const int rateIndex = (b[2] >> 2) & 3;
    h.samplerate = rateIndex == 3 ? 0 : kSamplerates[h.version - 1][rateIndex];
    h.padding = (b[2] >> 1) & 1;
    h.channelmode = std::uint8_t(b[3] >> 6);
    h.extension = std::uint8_t((b[3] >> 4) & 3);
    h.copyright = (b[3] >> 3) & 1;
    h.original = (b[3] >> 2) & 1;
    h.emphasis = std::uint8_t(b[3] & 3);
    // These bitrate and channel combinations do not exist in MPEG-1 Layer II; in MPEG-2 they all do.
    if (h.layer == 2 && h.version == 1) {
        const bool mono = h.channelmode == 3;
        const auto r = h.bitrate;
        if (!mono && (r == 32 || r == 48 || r == 56 || r == 80)) return false;
        if (mono && (r == 224 || r == 256 || r == 320 || r == 384)) return false;
    }
    if (h.samplerate == 0) return false;
    const std::uint32_t pad = h.padding ? 1 : 0;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameLength = (12 * std::uint32_t(h.bitrate) * 1000 / h.samplerate + pad) * 4;
    } else {
        h.samplesPerFrame = (h.layer == 3 && h.version != 1) ? 576 : 1152;
        // Example: MPEG-1 Layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417
        // bytes, or 418 with padding.
        h.frameLength = h.samplesPerFrame / 8 * std::uint32_t(h.bitrate) * 1000 / h.samplerate + pad;
    }
    // Bitrate index 0 gives bitrate 0 and, without padding, a length of 0, which is rejected here.
    return h.frameLength >= 1;
}

void TMpegInfo::Clear()
{
    *this = TMpegInfo{};
}

TMP3Error TMpegInfo::LoadFromFile(const std::string& aFilename)
{
    Clear();
    TFileStream stream;
    if (const auto opened = stream.OpenFile(aFilename); opened != TFileStream::TOpenResult::Opened)
        return opened == TFileStream::TOpenResult::Missing ? MP3ERR_NoFile : MP3ERR_FOpenR;
    return LoadFromStream(stream);
}

TMP3Error TMpegInfo::LoadFromStream(TTagStream& aStream)
{
    Clear();
    FFilesize = aStream.Size();
    const std::int64_t size = FFilesize;
    std::uint8_t buffer[kScanBlock];
    std::int64_t bufferStart = aStream.Position();
    std::size_t bufferLength = aStream.Read(buffer, kScanBlock);

    // The scan starts at the stream's current position. The buffer is refilled at s whenever fewer
    // than five bytes remain after index.
    for (std::int64_t s = bufferStart; s + 2 < size; ++s) {
        std::size_t index = std::size_t(s - bufferStart);
        if (index + 4 >= bufferLength) {
            aStream.Seek(s);
            bufferStart = s;
            bufferLength = aStream.Read(buffer, kScanBlock);
            index = 0;
        }
        if (bufferLength < 4) break; // fewer than 4 bytes left: no header fits
        if (buffer[index] != 0xFF) continue;
        TMpegHeader h;
        if (!DecodeMpegHeader(buffer + index, h)) continue;
        const std::int64_t next = s + h.frameLength;
        // The next header's 4 bytes must lie inside the file.
        if (next + 3 > size) continue;
        // Only the start of the frame (where the VBR headers lie) and the next header are needed.
        std::uint8_t start[kFrameStart];
        // Frames shorter than 64 bytes are copied whole.
        const std::size_t startLength = std::min<std::size_t>(h.frameLength, kFrameStart);
        std::uint8_t second[4];
        if (!CopyBytes(aStream, buffer, bufferStart, bufferLength, s, start, startLength) ||
            !CopyBytes(aStream, buffer, bufferStart, bufferLength, next, second, 4))
            continue;
        if (TryCandidate(aStream, s, start, second, h)) return MP3ERR_None;
    }
    Clear();
    FFilesize = size;
    return MPEGERR_NoFrame;
}

bool TMpegInfo::TryCandidate(TTagStream& aStream, std::int64_t s, const std::uint8_t* f,
                             const std::uint8_t* aNext, const TMpegHeader& h)
{
    const std::size_t L = h.frameLength;
    const bool mono = h.channelmode == 3;
    // Offsets of the Xing/Info tag from the frame start: the 4-byte header plus the side
    // information, which depends on version and channel mode.
    const std::size_t sideInfo = h.version == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    std::uint32_t frames = 0;
    bool vbri = false;
    bool vbr = false;
    bool counted = false;
    if (sideInfo + 12 <= L &&
        (std::memcmp(f + sideInfo, "Xing", 4) == 0 || std::memcmp(f + sideInfo, "Info", 4) == 0)) {
        // Bit 0 of the flags word says a frame count follows; without one the candidate is
        // rejected.
        frames = (f[sideInfo + 7] & 1) ? BigEndian32(f + sideInfo + 8) : 0;
        if (frames == 0) return false;
        // "Xing" marks a VBR file and "Info" a constant one; both carry a frame count.
        vbr = f[sideInfo] == 'X';
        counted = true;
    } else if (54 <= L && std::memcmp(f + 36, "VBRI", 4) == 0) {
        frames = BigEndian32(f + 50);
        vbri = true;
        vbr = true;
        counted = true;
    }
    // Without a VBRI header, the next header must decode and a third sync must follow it, which
    // rules out chance 0xFF bytes.
    if (!vbri) {
        TMpegHeader second;
        if (!DecodeMpegHeader(aNext, second)) return false;
        const std::int64_t third = s + std::int64_t(L) + second.frameLength;
        if (third + 3 > FFilesize) return false;
        std::uint8_t sync[2];
        aStream.Seek(third);
        if (!aStream.ReadExact(sync, 2) || sync[0] != 0xFF || sync[1] < 0xE0) return false;
    }

    std::int64_t duration = 0;
    std::uint32_t bitrate = 0;
    if (counted) {
        // A VBRI frame count of 0 ends up here.
        if (frames == 0) return false;
        const double audioBytes = double(FFilesize - s - std::int64_t(L));
        // Example: 44100 Hz, 4800000 audio bytes and 11484 frames of 1152 samples give about
        // 128.0, so 128 kbit/s and 4800000 * 8 / 128000 = 300 seconds.
        const double rate =
            double(h.samplerate) / 1000.0 * audioBytes / (double(frames) * double(h.samplesPerFrame) / 8.0);
        const std::int64_t rounded = RoundHalfEven(rate);
        // Fbitrate is 16 bits wide: a count that gives more than that is no real header.
        if (rounded <= 0 || rounded > std::numeric_limits<std::uint16_t>::max()) return false;
        bitrate = std::uint32_t(rounded);
        duration = RoundHalfEven(audioBytes * 8.0 / (double(bitrate) * 1000.0));
    } else {
        bitrate = h.bitrate;
        if (bitrate == 0) return false;
        frames = std::uint32_t(std::min<std::int64_t>((FFilesize - s) / std::int64_t(L),
                                                      std::numeric_limits<std::uint32_t>::max()));
        // Without a count, the rate comes from the header; the duration is truncated, and the
        // frame count is the remaining bytes divided by this frame's length.
        duration = (FFilesize - s) * 8 / (std::int64_t(bitrate) * 1000);
    }

    Fversion = h.version;
    Flayer = h.layer;
    Fprotection = h.protection;
    Fbitrate = std::uint16_t(bitrate);
    Fsamplerate = h.samplerate;
    Fchannelmode = h.channelmode;
    Fextension = h.extension;
    Fcopyright = h.copyright;
    Foriginal = h.original;
    Femphasis = h.emphasis;
    Fframes = frames;
    // Durations beyond the int32 range are clamped.
    Fdauer = std::int32_t(std::min<std::int64_t>(duration, std::numeric_limits<std::int32_t>::max()));
    Fvbr = vbr;
    Fvalid = true;
    FfirstHeaderPosition = s;
    return true;
}

} // namespace sonavo::tags
