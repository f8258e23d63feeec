/*
 * Converts between Windows-1252 bytes and UTF-16 text. Only bytes 0x80..0x9F differ from their
 * Latin-1 value, so decoding widens every other byte and looks these up in the table, and encoding
 * checks the two direct ranges before searching the table.
 */
#include "platform/cp1252.h"

#include <array>

namespace sonavo::platform {

namespace {
// Code points of 0x80..0x9F; the undefined bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> high = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

int windows1252Byte(char16_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF the byte equals the code unit, so these return at once.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    // A linear search of the 32 entries, where index i gives byte 0x80 + i.
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == c) return int(0x80 + i);
    return -1;
}

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    // Writes straight into the buffer, because every byte decodes to exactly one basic-plane code
    // unit and the text is as long as the input.
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : char16_t(b);
    }
    return text;
}

QByteArray toWindows1252(QStringView text, bool* lossless, char replacement)
{
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int b = windows1252Byte(c);
        if (b >= 0) {
            out.append(char(b));
            continue;
        }
        all = false;
        out.append(replacement);
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one replacement per code point
    }
    if (lossless) *lossless = all;
    return out;
}

bool survivesWindows1252(QStringView text)
{
    for (const QChar c : text)
        if (windows1252Byte(c.unicode()) < 0) return false;
    return true;
}

} // namespace sonavo::platform
