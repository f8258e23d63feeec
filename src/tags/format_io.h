#pragma once

// Small helpers of the FLAC, Ogg, MP4, APE-family, WMA and WAV readers: positioned, bounded reads on a
// TTagStream and the byte orders of their headers.

#include "tags/tag_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonavo::tags {

// True when [aPosition, aPosition + aCount) lies inside the stream.
inline bool Contains(const TTagStream& aStream, std::int64_t aPosition, std::int64_t aCount)
{
    return aPosition >= 0 && aCount >= 0 && aPosition <= aStream.Size() &&
           aCount <= aStream.Size() - aPosition;
}
// Exactly aCount bytes at aPosition, or false when they are not all there.
inline bool ReadAt(TTagStream& aStream, std::int64_t aPosition, void* aBuffer, std::size_t aCount)
{
    if (!Contains(aStream, aPosition, static_cast<std::int64_t>(aCount))) return false;
    aStream.Seek(aPosition);
    return aStream.ReadExact(aBuffer, aCount);
}
bool ReadVectorAt(TTagStream& aStream, std::int64_t aPosition, std::int64_t aCount,
                  std::vector<std::uint8_t>& aOut);

inline std::uint16_t be16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}
inline std::uint32_t be24(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}
inline std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | be24(p + 1);
}
inline std::uint64_t be64(const std::uint8_t* p)
{
    return std::uint64_t(be32(p)) << 32 | be32(p + 4);
}
inline std::uint16_t le16(const std::uint8_t* p)
{
    return std::uint16_t(p[1] << 8 | p[0]);
}
inline std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(le16(p + 2)) << 16 | le16(p);
}
inline std::uint64_t le64(const std::uint8_t* p)
{
    return std::uint64_t(le32(p + 4)) << 32 | le32(p);
}

inline bool hasTag(const std::uint8_t* p, std::string_view tag)
{
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (p[i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

// Round to nearest, ties to even; 0 for values that are not positive, clamped to the 32-bit range.
std::int32_t RoundToInt32(double aValue);
// Case-insensitive compare of ASCII names (tag keys, field names, atom names).
bool SameName(std::string_view a, std::string_view b);

} // namespace sonavo::tags
