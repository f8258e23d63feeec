#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the ANSI code page of the original program: its files (library, playlists,
// settings) carry text in it.
namespace sonavo::platform {

// Decodes every one of the 256 bytes. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the C1 control characters of the same value, as Windows decodes them.
QString fromWindows1252(QByteArrayView bytes);

// Encodes text; a code point without a byte becomes `replacement` (one byte per code point, also
// for characters outside the basic plane). `lossless` tells whether every character had a byte.
QByteArray toWindows1252(QStringView text, bool* lossless = nullptr, char replacement = '?');

// True when the text comes back unchanged from toWindows1252 and fromWindows1252.
bool survivesWindows1252(QStringView text);

// The byte of one character, or -1 if Windows-1252 has none.
int windows1252Byte(char16_t c);

} // namespace sonavo::platform
