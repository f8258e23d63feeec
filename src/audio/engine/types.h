/*
 * Declares the 32-bit channel handle type and the two sync kinds.
 */
#pragma once

#include <cstdint>

namespace sonavo::audio::engine {

using Handle = uint32_t;
enum class SyncType : int
{
    End = 1,
    Position = 2
};

} // namespace sonavo::audio::engine
