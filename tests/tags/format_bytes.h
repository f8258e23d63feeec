#pragma once

// Byte builders for the format reader tests: small files are written out in the test itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace format_bytes {

inline std::string LE16(unsigned v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
inline std::string LE32(std::uint32_t v)
{
    return LE16(v & 0xFFFF) + LE16(v >> 16);
}
inline std::string LE64(std::uint64_t v)
{
    return LE32(std::uint32_t(v)) + LE32(std::uint32_t(v >> 32));
}
inline std::string BE16(unsigned v)
{
    return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}
inline std::string BE24(std::uint32_t v)
{
    return {char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}
inline std::string BE32(std::uint32_t v)
{
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}
inline std::string BE64(std::uint64_t v)
{
    return BE32(std::uint32_t(v >> 32)) + BE32(std::uint32_t(v));
}
inline std::string zeros(std::size_t n)
{
    return std::string(n, '\0');
}
// UTF-16 little-endian of an ASCII text.
inline std::string utf16(std::string_view ascii, bool terminate = true)
{
    std::string out;
    for (char c : ascii)
        out += std::string{c, '\0'};
    if (terminate) out += zeros(2);
    return out;
}
// An ID3v2.4 tag of that body size (synchsafe), body zero-filled.
inline std::string id3v2(std::uint32_t bodySize)
{
    return std::string("ID3\x04\x00\x00", 6) +
           std::string{char((bodySize >> 21) & 0x7F), char((bodySize >> 14) & 0x7F),
                       char((bodySize >> 7) & 0x7F), char(bodySize & 0x7F)} +
           zeros(bodySize);
}

} // namespace format_bytes
