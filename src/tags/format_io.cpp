/*
 * Helpers for the format readers: a bounded read into a byte vector, a clamped rounding from
 * double to int32, and a name compare that ignores ASCII case.
 */
#include "tags/format_io.h"

#include <cmath>
#include <limits>

namespace sonavo::tags {

bool ReadVectorAt(TTagStream& aStream, std::int64_t aPosition, std::int64_t aCount,
                  std::vector<std::uint8_t>& aOut)
{
    // A request outside the stream leaves aOut untouched. A zero count gives an empty vector and
    // true without touching the stream.
    if (!Contains(aStream, aPosition, aCount)) return false;
    aOut.resize(static_cast<std::size_t>(aCount));
    return aCount == 0 || ReadAt(aStream, aPosition, aOut.data(), aOut.size());
}

std::int32_t RoundToInt32(double aValue)
{
    if (!std::isfinite(aValue) || aValue <= 0) return 0;
    if (aValue >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    // nearbyint uses the current rounding mode, which is to nearest-even by default: 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<std::int32_t>(std::nearbyint(aValue));
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only A to Z are folded (adding 32 gives the lower-case letter), so bytes of 0x80 and
        // above must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace sonavo::tags
