/*
 * Reads the audio properties and tag texts of WMA files by walking the objects of the ASF header,
 * and the audio properties of RIFF WAVE files by walking their chunks. For WMA, ReadFromStream
 * checks each header object's GUID and size. It takes timing and bitrate from the file properties
 * and channels and rate from the first audio stream. It hands the two description objects to
 * helpers that fill the text fields, so texts from objects later in the header overwrite those set
 * by earlier ones. Both readers return FileErr_None in every case, including files whose header
 * does not match.
 */
#include "tags/wma_file.h"

#include "tags/tag_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace sonavo::tags {

namespace {
using Guid = std::uint8_t[16];
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kAudioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                              0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// Compares 16 raw bytes, so a GUID must appear exactly as it is stored in the file.
bool SameGuid(const std::uint8_t* a, const Guid& b)
{
    return std::memcmp(a, b, 16) == 0;
}

// Texts are read as little-endian UTF-16 and then trimmed. An odd byte count drops the last byte,
// so 7 bytes decode as 3 code units.
std::string Utf16Text(const std::uint8_t* p, std::size_t n)
{
    return TrimTagText(Utf16ToUtf8(p, n & ~std::size_t(1), false));
}

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}
} // namespace

void TWMAfile::Clear()
{
    TBaseAudioFile::Clear();
    fChannelModeID = 0;
    fMaxBitrate = 0;
    fTitle.clear();
    fArtist.clear();
    fAlbum.clear();
    fTrack.clear();
    fYear.clear();
    fGenre.clear();
    fComment.clear();
}

std::string TWMAfile::ChannelMode() const
{
    static constexpr const char* names[] = {"Unknown", "Mono", "Stereo"};
    // Any value outside 0 to 2 selects "Unknown".
    return names[fChannelModeID >= 0 && fChannelModeID <= 2 ? fChannelModeID : 0];
}

TAudioError TWMAfile::ReadFromStream(TTagStream& aStream)
{
    Clear();
    fFileSize = aStream.Size();
    std::uint8_t h[30];
    // On a short read or a foreign first GUID the function returns before it sets fValid, and it
    // reads no objects.
    if (!ReadAt(aStream, 0, h, sizeof h) || !SameGuid(h, kHeaderObject)) return FileErr_None;

    // The object count sits at offset 24 of the 30-byte header object; the objects follow right
    // after it.
    const std::uint32_t count = le32(h + 24);
    std::uint64_t playDuration = 0, preroll = 0;
    std::int32_t channels = 0, avgBytesPerSecond = 0;
    std::int64_t pos = 30;
    // Every object has a 24-byte header, so the walk ends at the file's end whatever the count says.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t o[24];
        if (!ReadAt(aStream, pos, o, sizeof o)) break;
        // Only the low 32 bits of the 8-byte object size at offset 16 are read. A size under 24
        // would not move past the object header, so the walk stops there.
        const std::uint32_t size = le32(o + 16);
        if (size < 24) break;
        // end is clamped to the file size, so an object that claims more bytes than the file holds
        // still bounds the fixed-size reads below.
        const std::int64_t end = std::min<std::int64_t>(pos + size, fFileSize);
        if (SameGuid(o, kFileProperties)) {
            std::uint8_t f[104];
            // The 104-byte structure must lie wholly inside the object; otherwise the values stay
            // 0.
            if (ReadAt(aStream, pos, f, sizeof f) && pos + 104 <= end) {
                playDuration = le64(f + 64);
                preroll = le64(f + 80);
                fMaxBitrate = static_cast<std::int32_t>(std::min<std::uint32_t>(le32(f + 100), 0x7FFFFFFF));
            }
        } else if (SameGuid(o, kStreamProperties)) {
            std::uint8_t s[90];
            // Only the first stream whose type GUID at offset 24 is audio is used, because
            // channels stays nonzero once it has been set.
            if (ReadAt(aStream, pos, s, sizeof s) && pos + 90 <= end && SameGuid(s + 24, kAudioMedia) &&
                channels == 0) {
                channels = le16(s + 80);
                fSamplerate = static_cast<std::int32_t>(std::min<std::uint32_t>(le32(s + 82), 0x7FFFFFFF));
                avgBytesPerSecond =
                    static_cast<std::int32_t>(std::min<std::uint32_t>(le32(s + 86), 0x0FFFFFFF));
            }
        } else if (SameGuid(o, kContentDescription)) {
            ReadContentDescription(aStream, pos, end);
        } else if (SameGuid(o, kExtendedContentDescription)) {
            ReadExtendedContentDescription(aStream, pos, end);
        }
        pos += size;
    }

    fValid = true;
    // Channel counts other than 1 or 2 are recorded as 0, and fChannels follows this value rather
    // than the stream's own count.
    fChannelModeID = channels == 1 || channels == 2 ? channels : 0;
    fChannels = fChannelModeID;
    // The play time of the file properties (100 ns units, including the preroll in ms) is exact; the
    // estimate from size and maximum bitrate is only the fallback for files without it.
    const double exact = double(playDuration) / 1e7 - double(preroll) / 1e3;
    // Worked: a play duration of 1,815,000,000 and a preroll of 3000 give 181.5 - 3 = 178.5
    // seconds before rounding. Without a play duration, 4,000,000 bytes at a maximum bitrate of
    // 128,000 give 4,000,000 * 8 / 128,000 = 250 seconds.
    if (playDuration > 0 && exact > 0)
        fDuration = RoundToInt32(exact);
    else if (fMaxBitrate >= 1)
        fDuration = RoundToInt32(double(fFileSize) * 8 / fMaxBitrate);
    fBitrate = avgBytesPerSecond * 8;
    return FileErr_None;
}

void TWMAfile::ReadContentDescription(TTagStream& aStream, std::int64_t aStart, std::int64_t aEnd)
{
    // Five 16-bit lengths follow the 24-byte object header, and the texts follow them back to back
    // from offset 34.
    std::uint8_t lengths[10];
    if (!ReadAt(aStream, aStart + 24, lengths, sizeof lengths)) return;
    std::int64_t pos = aStart + 34;
    // The third and fifth texts have no target but still move pos forward by their lengths.
    std::string* targets[5] = {&fTitle, &fArtist, nullptr, &fComment, nullptr};
    std::vector<std::uint8_t> text;
    for (int i = 0; i < 5; ++i) {
        const std::uint16_t length = le16(lengths + 2 * i);
        // Long texts are cut to 250 characters.
        const std::int64_t used = length > 501 ? 500 : length;
        // A text that would run past the object end is not read, and its field keeps its earlier
        // value.
        if (targets[i] && pos + used <= aEnd && ReadVectorAt(aStream, pos, used, text))
            *targets[i] = Utf16Text(text.data(), text.size());
        // pos moves by the stored length, not the shortened one, so the next text still starts at
        // its true offset.
        pos += length;
    }
}

void TWMAfile::ReadExtendedContentDescription(TTagStream& aStream, std::int64_t aStart, std::int64_t aEnd)
{
    std::vector<std::uint8_t> body;
    // The body after the 24-byte header must hold at least the 2-byte descriptor count.
    if (aEnd - aStart < 26 || !ReadVectorAt(aStream, aStart + 24, aEnd - aStart - 24, body)) return;
    const std::uint8_t* p = body.data();
    const std::size_t n = body.size();
    const unsigned count = le16(p);
    std::size_t pos = 2;
    std::string trackNumber, track;
    // Each descriptor takes at least 6 bytes: the count cannot run past the object.
    for (unsigned i = 0; i < count; ++i) {
        // pos never passes n, so the differences in these checks cannot wrap. A descriptor that
        // does not fit ends the walk, and what was read so far is kept.
        if (n - pos < 2) break;
        const std::size_t nameLength = le16(p + pos);
        pos += 2;
        // After the name, four more bytes are needed for the value type and the value length.
        if (n - pos < nameLength + 4) break;
        const std::string name = UpperAscii(Utf16Text(p + pos, nameLength));
        pos += nameLength;
        const unsigned type = le16(p + pos);
        const std::size_t valueLength = le16(p + pos + 2);
        pos += 4;
        if (n - pos < valueLength) break;
        std::string value;
        bool known = true;
        // Type 0 is UTF-16 text and type 3 is a 32-bit number, written out in decimal. Other
        // types, and type 3 values shorter than 4 bytes, are skipped but their bytes are still
        // consumed.
        if (type == 0)
            value = Utf16Text(p + pos, valueLength);
        else if (type == 3 && valueLength >= 4)
            value = std::to_string(le32(p + pos));
        else
            known = false;
        pos += valueLength;
        if (!known) continue;
        // Names are matched after uppercasing, so "wm/title" also sets fTitle; a later descriptor
        // with the same name overwrites an earlier one.
        if (name == "WM/TITLE")
            fTitle = value;
        else if (name == "WM/AUTHOR")
            fArtist = value;
        else if (name == "WM/ALBUMTITLE")
            fAlbum = value;
        else if (name == "WM/TRACK")
            track = value;
        else if (name == "WM/YEAR")
            fYear = value;
        else if (name == "WM/GENRE")
            fGenre = value;
        else if (name == "WM/DESCRIPTION")
            fComment = value;
        else if (name == "WM/TRACKNUMBER")
            trackNumber = value;
    }
    // WM/TRACKNUMBER takes precedence over WM/TRACK. WM/TRACK is used only when no earlier
    // extended description has already set a track.
    if (!trackNumber.empty())
        fTrack = trackNumber;
    else if (!track.empty() && fTrack.empty())
        fTrack = track;
}

// ---- WAV --------------------------------------------------------------------------------------------

namespace {
// A chunk id is four printable ASCII characters, each from 32 to 126.
bool IsChunkId(const std::uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 32 || p[i] > 126) return false;
    return true;
}
} // namespace

TAudioError Twavfile::ReadFromStream(TTagStream& aStream)
{
    Clear();
    fFileSize = aStream.Size();
    fValid = true;
    std::uint8_t h[12];
    // The file must start with "RIFF" and carry "WAVE" at offset 8; chunks begin at offset 12.
    if (!ReadAt(aStream, 0, h, sizeof h) || !hasTag(h, "RIFF") || !hasTag(h + 8, "WAVE")) return FileErr_None;

    std::uint32_t bytesPerSecond = 0;
    bool haveFmt = false;
    std::int64_t pos = 12;
    // Each chunk takes at least 8 bytes; the bound only keeps a file of empty chunks cheap.
    for (int chunk = 0; chunk < 4096; ++chunk) {
        std::uint8_t c[9];
        if (!ReadAt(aStream, pos, c, 8)) break;
        const std::uint32_t size = le32(c + 4);
        // Only the first "fmt " chunk counts, and it must hold at least the 16 bytes read here.
        if (hasTag(c, "fmt ") && !haveFmt) {
            std::uint8_t f[16];
            if (size < 16 || !ReadAt(aStream, pos + 8, f, sizeof f)) break;
            haveFmt = true;
            const std::uint32_t channels = le16(f + 2);
            const std::uint32_t rate = le32(f + 4);
            bytesPerSecond = le32(f + 8);
            const std::uint32_t bits = le16(f + 14);
            fChannels = static_cast<std::int32_t>(channels);
            fSamplerate = static_cast<std::int32_t>(std::min<std::uint32_t>(rate, 0x7FFFFFFF));
            // Worked: 2 channels of 16 bits at 44,100 Hz give 2 * 16 * 44,100 = 1,411,200 bit/s.
            // The 64-bit product cannot overflow before the cap is applied.
            const std::uint64_t bitrate = std::uint64_t(channels) * bits * rate;
            fBitrate = static_cast<std::int32_t>(std::min<std::uint64_t>(bitrate, 0x7FFFFFFF));
        } else if (hasTag(c, "data")) {
            // A streamed file may leave the size open (0 or 0xFFFFFFFF): count only the bytes there.
            const std::int64_t there = fFileSize - (pos + 8);
            const std::int64_t dataSize = std::min<std::int64_t>(size, there);
            // Integer division drops the fraction: 10,584,000 bytes at 176,400 bytes per second
            // give 60 seconds. Nothing is set unless a fmt chunk came earlier.
            if (bytesPerSecond > 0 && dataSize > 0)
                fDuration = static_cast<std::int32_t>(dataSize / bytesPerSecond);
            // Reading ends at the data chunk, so chunks after it are never visited.
            break;
        }
        std::int64_t next = pos + 8 + std::int64_t(size);
        // Odd chunks are followed by a pad byte; some writers leave it out, so take whichever position
        // holds a chunk id.
        if ((size & 1) && ReadAt(aStream, next, c, 5) && !IsChunkId(c) && IsChunkId(c + 1)) ++next;
        pos = next;
    }
    return FileErr_None;
}

} // namespace sonavo::tags
