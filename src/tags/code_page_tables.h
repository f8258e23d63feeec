#pragma once

#include <cstddef>
#include <cstdint>

namespace sonavo::tags::detail {

struct CodePageTable
{
    std::uint32_t codePage;
    const std::uint16_t* upper; // 128 code points for the bytes 0x80 to 0xFF
};

extern const CodePageTable kCodePageTables[];
extern const std::size_t kCodePageTableCount;

} // namespace sonavo::tags::detail
