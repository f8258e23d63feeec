// Byte builders for ID3 tags and MPEG frames, shared by the tag tests, fuzz seeds and benchmark.
#pragma once

#include <cstdint>
#include <string>

namespace sonavo::tags::fixtures {

using Bytes = std::string;

inline Bytes BE32(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline Bytes BE24(std::uint32_t v)
{
    return {char(v >> 16), char(v >> 8), char(v)};
}
inline Bytes Synchsafe(std::uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// One frame: ID, size (24-bit in 2.2, 32-bit in 2.3, synchsafe in 2.4), flags, body.
inline Bytes Frame(int aVersion, const Bytes& aID, const Bytes& aBody, std::uint8_t aStatus = 0,
                   std::uint8_t aFormat = 0)
{
    const auto size = std::uint32_t(aBody.size());
    if (aVersion == 2) return aID + BE24(size) + aBody;
    return aID + (aVersion == 3 ? BE32(size) : Synchsafe(size)) + char(aStatus) + char(aFormat) + aBody;
}

// A text frame body: encoding byte and the text bytes as given.
inline Bytes Text(const Bytes& aText, std::uint8_t aEncoding = 0)
{
    return char(aEncoding) + aText;
}

// Header, optional extended header, frames, zero padding and, with flag 0x10 in 2.4, a footer.
inline Bytes Tag(int aVersion, const Bytes& aFrames, std::uint8_t aFlags = 0, std::size_t aPadding = 0,
                 const Bytes& aExtended = {})
{
    const Bytes body = aExtended + aFrames + Bytes(aPadding, '\0');
    const Bytes flagsAndSize = Bytes(1, char(aFlags)) + Synchsafe(std::uint32_t(body.size()));
    Bytes tag = "ID3" + Bytes{char(aVersion), 0} + flagsAndSize + body;
    if (aVersion == 4 && (aFlags & 0x10)) tag += "3DI" + Bytes{char(aVersion), 0} + flagsAndSize;
    return tag;
}

inline Bytes Padded(const Bytes& aText, std::size_t aLength)
{
    Bytes b = aText.substr(0, aLength);
    b.resize(aLength, '\0');
    return b;
}

// 128 bytes; a track of 0 writes ID3v1.0 with a 30-byte comment.
inline Bytes ID3v1(const Bytes& aTitle, const Bytes& aArtist, const Bytes& aAlbum, const Bytes& aYear,
                   const Bytes& aComment, std::uint8_t aTrack, std::uint8_t aGenre)
{
    Bytes t = "TAG" + Padded(aTitle, 30) + Padded(aArtist, 30) + Padded(aAlbum, 30) + Padded(aYear, 4);
    if (aTrack)
        t += Padded(aComment, 28) + Bytes(1, '\0') + char(aTrack);
    else
        t += Padded(aComment, 30);
    return t + char(aGenre);
}

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, no CRC, no padding: 417 bytes per frame.
inline constexpr char kCbrHeader[4] = {char(0xFF), char(0xFB), char(0x90), char(0x40)};
inline constexpr std::size_t kCbrFrameLength = 417;

// aCount frames of the given header and length; the payload is zero.
inline Bytes MpegFrames(const char (&aHeader)[4], std::size_t aLength, std::size_t aCount)
{
    Bytes frame(aLength, '\0');
    frame.replace(0, 4, aHeader, 4);
    Bytes out;
    out.reserve(aLength * aCount);
    for (std::size_t i = 0; i < aCount; ++i)
        out += frame;
    return out;
}

// The first frame carries a Xing (VBR) or Info (CBR) header with a frame count.
inline Bytes WithXing(Bytes aFrames, const char* aMagic, std::uint32_t aFrameCount, std::size_t aOffset = 36)
{
    aFrames.replace(aOffset, 12, Bytes(aMagic, 4) + BE32(1) + BE32(aFrameCount));
    return aFrames;
}

} // namespace sonavo::tags::fixtures
