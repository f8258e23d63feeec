#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace sonavo::tags {

class TTagStream;

// Four bytes, most significant first, seven bits each: b0 << 21 | b1 << 14 | b2 << 7 | b3.
// Bytes with bit 7 set are taken as they are (as the tag writers of old did).
constexpr std::uint32_t SynchsafeToInt(const std::uint8_t* b)
{
    return (std::uint32_t(b[0]) << 21) + (std::uint32_t(b[1]) << 14) + (std::uint32_t(b[2]) << 7) + b[3];
}

constexpr std::uint32_t BigEndian32(const std::uint8_t* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}
constexpr std::uint32_t BigEndian24(const std::uint8_t* b)
{
    return (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2];
}
constexpr std::uint16_t BigEndian16(const std::uint8_t* b)
{
    return std::uint16_t((b[0] << 8) | b[1]);
}
constexpr std::uint32_t LittleEndian32(const std::uint8_t* b)
{
    return (std::uint32_t(b[3]) << 24) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[1]) << 8) | b[0];
}
constexpr std::uint16_t LittleEndian16(const std::uint8_t* b)
{
    return std::uint16_t((b[1] << 8) | b[0]);
}

// Size of an ID3v2 tag at the start of the stream (header, body and footer), 0 when there is none.
// Reads the first 10 bytes; the stream's position afterwards is unspecified.
std::int64_t LeadingID3v2Size(TTagStream& aStream);

// True when a file (not a folder) of that UTF-8 name exists.
bool FileExists(const std::string& aFilename);

// A path from a UTF-8 file name on every platform.
std::filesystem::path PathFromUtf8(const std::string& aFilename);

// The extension as the platform gives it: the text from the last dot of the file name part, "" without.
std::string ExtractFileExt(const std::string& aFilename);

} // namespace sonavo::tags
