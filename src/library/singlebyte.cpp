#include "singlebyte.h"

namespace sonavo::library {

QString DecodeSingleByte(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

} // namespace sonavo::library
