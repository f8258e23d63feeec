#pragma once

#include <QByteArrayView>
#include <QString>

namespace sonavo::library {

// Single-byte text of old library files (the system's ANSI code page, Windows-1252 here).
QString DecodeSingleByte(QByteArrayView bytes);

} // namespace sonavo::library
