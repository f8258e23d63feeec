/*
 * Tests the code page 1252 conversions: decoding each byte, looking up the byte for a code point,
 * a lossless round trip of all 256 bytes, and encoding that reports loss and puts one replacement
 * byte for each code point it cannot map.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

using namespace sonavo::platform;

TEST(Windows1252, DecodesTheBytesThatDifferFromLatin1)
{
    // byte -> code point, including the five undefined bytes that decode as C1 controls
    const std::pair<unsigned char, char16_t> table[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
        {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
        {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
        {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
        {0x9E, 0x017E}, {0x9F, 0x0178}, {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0xA0, 0x00A0},
        {0xC4, 0x00C4}, {0xDF, 0x00DF}, {0xFC, 0x00FC}, {0xFF, 0x00FF}};
    // Each byte is decoded alone and must give exactly one UTF-16 unit. windows1252Byte must then
    // map that code point back to the same byte, so every entry checks both directions.
    for (const auto& [byte, expected] : table) {
        const char raw = char(byte);
        const QString text = fromWindows1252(QByteArrayView(&raw, 1));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), expected) << "byte " << int(byte);
        EXPECT_EQ(windows1252Byte(expected), int(byte));
    }
}

TEST(Windows1252, AllBytesSurviveTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromWindows1252(all);
    // Starts false so that only the call itself can make the check pass.
    bool lossless = false;
    EXPECT_EQ(toWindows1252(text, &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_TRUE(survivesWindows1252(text));
}

TEST(Windows1252, EncodesAndTellsWhatIsLost)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
        bool lossless;
    };
    const Case cases[] = {
        {QStringLiteral(""), "", true},
        {QStringLiteral("Jänner – 5 €"), "J\xe4nner \x96 5 \x80", true},
        {QStringLiteral("Œuvre “x”"), "\x8cuvre \x93x\x94", true},
        {QStringLiteral("Ārvo"), "?rvo", false},                  // outside the code page
        {QStringLiteral("a\U0001F3B5b"), "a?b", false},           // one replacement per code point
        {QString(QChar(0xD800)) + QLatin1Char('x'), "?x", false}, // a lone surrogate
        {QStringLiteral("Пётр"), "????", false},
    };
    for (const Case& c : cases) {
        // Set to the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool lossless = !c.lossless;
        EXPECT_EQ(toWindows1252(c.text, &lossless), c.bytes) << c.text.toStdString();
        EXPECT_EQ(lossless, c.lossless) << c.text.toStdString();
        EXPECT_EQ(survivesWindows1252(c.text), c.lossless) << c.text.toStdString();
        // Decoding the encoded text gives the input back exactly when nothing was lost. For 'Ārvo'
        // the '?' decodes to itself, so the text differs.
        EXPECT_EQ(fromWindows1252(toWindows1252(c.text)) == c.text, c.lossless) << c.text.toStdString();
    }
    // The flag pointer may be null, and the third argument replaces the default '?' as the byte
    // written for an unmappable character.
    EXPECT_EQ(toWindows1252(QStringLiteral("Ā"), nullptr, '_'), QByteArray("_"));
}
