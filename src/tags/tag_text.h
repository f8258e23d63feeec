#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonavo::tags {

// A code page for single-byte tag texts. Code page 0 is the system's ANSI code page (Windows-1252 here).
struct TCodePage
{
    std::string Description = "System default";
    std::uint32_t CodePage = 0;
    std::int32_t Index = 0;
};

inline constexpr std::uint32_t AnsiCodePage = 1252;
inline constexpr std::uint32_t Utf8CodePage = 65001;

// Texts leave the library as UTF-8. These conversions never fail: bytes that are not valid in their
// encoding become U+FFFD.
std::string Windows1252ToUtf8(std::string_view aBytes);
// Decodes single-byte text of a code page (0 = ANSI, 65001 = UTF-8); false when the code page is unknown.
bool CodePageToUtf8(std::string_view aBytes, std::uint32_t aCodePage, std::string& aOut);
// Whether CodePageToUtf8 knows the code page.
bool IsKnownCodePage(std::uint32_t aCodePage);
// The rule of the tag readers for single-byte text: ANSI, or with aAutoCorrect the given code page,
// falling back to ANSI when that gives nothing.
std::string DecodeSingleByteText(std::string_view aBytes, bool aAutoCorrect, const TCodePage& aCodePage);

std::string Utf16ToUtf8(const std::uint8_t* aData, std::size_t aSize, bool aBigEndian);
std::string Utf16ToUtf8(std::u16string_view aText);
std::u16string Utf8ToUtf16(std::string_view aText);
// Valid UTF-8 of the same text; invalid sequences become U+FFFD.
std::string SanitizeUtf8(std::string_view aBytes);
void AppendUtf8(std::string& aOut, char32_t aCodePoint);

// Removes blanks, control characters and zero characters at both ends.
std::string TrimTagText(std::string_view aText);

} // namespace sonavo::tags
