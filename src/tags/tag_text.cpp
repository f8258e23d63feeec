/*
 * Converts tag text into UTF-8: from single-byte code pages through tables that give the code
 * point of each byte 0x80 to 0xFF, and from UTF-16 units. It also cleans UTF-8, converts UTF-8
 * into UTF-16 and trims blanks. Output is encoded by AppendUtf8 and UTF-8 input is decoded by
 * NextCodePoint, which both turn surrogates, values beyond U+10FFFF and bad sequences into U+FFFD.
 * So the decoded results are well-formed UTF-8 or UTF-16.
 */
#include "tags/tag_text.h"

#include "tags/code_page_tables.h"

namespace sonavo::tags {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

const std::uint16_t* FindTable(std::uint32_t aCodePage)
{
    // Code page 0 selects AnsiCodePage; a code page with no table gives nullptr, which
    // IsKnownCodePage and CodePageToUtf8 treat as unknown.
    if (aCodePage == 0) aCodePage = AnsiCodePage;
    for (std::size_t i = 0; i < detail::kCodePageTableCount; ++i)
        if (detail::kCodePageTables[i].codePage == aCodePage) return detail::kCodePageTables[i].upper;
    return nullptr;
}

std::string DecodeWithTable(std::string_view aBytes, const std::uint16_t* aUpper)
{
    std::string out;
    // Bytes at or above 0x80 become two or three UTF-8 bytes, so half as much again is only a
    // starting guess.
    out.reserve(aBytes.size() + aBytes.size() / 2);
    for (unsigned char c : aBytes) {
        if (c < 0x80)
            out.push_back(char(c));
        else
            AppendUtf8(out, aUpper[c - 0x80]);
    }
    return out;
}
} // namespace

void AppendUtf8(std::string& aOut, char32_t cp)
{
    // UTF-8 cannot carry surrogate halves. Two examples: U+00E9 becomes C3 A9, and U+1F600 becomes
    // F0 9F 98 80.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        aOut.push_back(char(cp));
    } else if (cp < 0x800) {
        aOut.push_back(char(0xC0 | (cp >> 6)));
        aOut.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        aOut.push_back(char(0xE0 | (cp >> 12)));
        aOut.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        aOut.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        aOut.push_back(char(0xF0 | (cp >> 18)));
        aOut.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        aOut.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        aOut.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string Windows1252ToUtf8(std::string_view aBytes)
{
    return DecodeWithTable(aBytes, FindTable(AnsiCodePage));
}

bool IsKnownCodePage(std::uint32_t aCodePage)
{
    return aCodePage == Utf8CodePage || FindTable(aCodePage) != nullptr;
}

bool CodePageToUtf8(std::string_view aBytes, std::uint32_t aCodePage, std::string& aOut)
{
    // UTF-8 has no table; its text is only cleaned.
    if (aCodePage == Utf8CodePage) {
        aOut = SanitizeUtf8(aBytes);
        return true;
    }
    const auto* table = FindTable(aCodePage);
    if (!table) return false;
    aOut = DecodeWithTable(aBytes, table);
    return true;
}

std::string DecodeSingleByteText(std::string_view aBytes, bool aAutoCorrect, const TCodePage& aCodePage)
{
    if (aAutoCorrect) {
        std::string out;
        // Falls back to the AnsiCodePage table when the code page is unknown, or when non-empty
        // input decoded to an empty string.
        if (CodePageToUtf8(aBytes, aCodePage.CodePage, out) && (!out.empty() || aBytes.empty())) return out;
    }
    return Windows1252ToUtf8(aBytes);
}

std::string Utf16ToUtf8(const std::uint8_t* aData, std::size_t aSize, bool aBigEndian)
{
    std::string out;
    out.reserve(aSize);
    // An odd last byte is dropped: 5 bytes give 2 units.
    const std::size_t units = aSize / 2;
    auto unit = [&](std::size_t i) -> char32_t {
        const std::uint8_t* p = aData + 2 * i;
        return aBigEndian ? char32_t((p[0] << 8) | p[1]) : char32_t((p[1] << 8) | p[0]);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        // A high unit followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u); // lone surrogates become U+FFFD there
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view aText)
{
    std::string bytes;
    bytes.reserve(aText.size() * 2);
    for (char16_t c : aText) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    // The units are packed as little-endian bytes so the byte decoder above does the surrogate
    // handling.
    return Utf16ToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
}

namespace {
// Decodes one UTF-8 sequence at aText[i]; advances i. Invalid input gives U+FFFD and consumes one byte.
char32_t NextCodePoint(std::string_view aText, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(aText[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // C0 and C1 could only start overlong forms and F5 and above only values beyond U+10FFFF;
    // stray continuation bytes 80 to BF also land in the else branch.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + std::size_t(len) > aText.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(aText[i + std::size_t(k)]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the next byte is decoded afresh: C3 41 gives
            // U+FFFD then "A".
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // min rejects overlong forms (E0 80 80 decodes to 0, below 0x800); ED A0 80 (a surrogate) and
    // F4 90 80 80 (beyond U+10FFFF) are rejected too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += std::size_t(len);
    return cp;
}
} // namespace

std::string SanitizeUtf8(std::string_view aBytes)
{
    // Most tag texts are valid already: copy them whole.
    std::size_t i = 0;
    bool valid = true;
    while (valid && i < aBytes.size()) {
        const std::size_t before = i;
        // kReplacement also comes back for a correctly encoded U+FFFD; comparing the three bytes
        // EF BF BD keeps such text on the copying path.
        valid = NextCodePoint(aBytes, i) != kReplacement || aBytes.substr(before, 3) == "\xEF\xBF\xBD";
    }
    if (valid) return std::string(aBytes);
    std::string out;
    out.reserve(aBytes.size() + 8);
    i = 0;
    while (i < aBytes.size())
        AppendUtf8(out, NextCodePoint(aBytes, i));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view aText)
{
    std::u16string out;
    out.reserve(aText.size());
    std::size_t i = 0;
    while (i < aText.size()) {
        const char32_t cp = NextCodePoint(aText, i);
        // Beyond the BMP a surrogate pair is written: U+1F600 gives 0xF600, so D800 + 0x3D = D83D
        // and DC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string TrimTagText(std::string_view aText)
{
    std::size_t b = 0;
    std::size_t e = aText.size();
    // Bytes up to 0x20 cover space, tab, line breaks, NUL and the other control characters; bytes
    // of multi-byte UTF-8 are all at or above 0x80 and are never cut. An all-blank text gives an
    // empty string.
    while (b < e && static_cast<unsigned char>(aText[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(aText[e - 1]) <= 0x20)
        --e;
    return std::string(aText.substr(b, e - b));
}

} // namespace sonavo::tags
