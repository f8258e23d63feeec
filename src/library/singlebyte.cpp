/*
 * Decodes single-byte text of old library files as Windows-1252.
 */
#include "library/singlebyte.h"

#include "platform/cp1252.h"

namespace sonavo::library {

QString DecodeSingleByte(QByteArrayView bytes)
{
    return platform::fromWindows1252(bytes);
}

} // namespace sonavo::library
