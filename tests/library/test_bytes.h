#pragma once
// Hand-built little-endian byte fixtures for record and library file tests.
#include "qt_print.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>

namespace sonavo::library::test {

class Bytes
{
public:
    Bytes& u8(int v)
    {
        d.append(char(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(int(v)).u8(int(v >> 8)); }
    Bytes& i32(std::int64_t v)
    {
        const auto u = std::uint32_t(v);
        return u8(int(u)).u8(int(u >> 8)).u8(int(u >> 16)).u8(int(u >> 24));
    }
    Bytes& f64(double v)
    {
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        for (int i = 0; i < 8; ++i)
            u8(int(b >> (8 * i)));
        return *this;
    }
    Bytes& raw(const QByteArray& b)
    {
        d.append(b);
        return *this;
    }
    // Tagged string field: tag, encoding, 32-bit length, bytes.
    Bytes& str(int tag, const QByteArray& b, int encoding = 2)
    {
        return u8(tag).u8(encoding).i32(b.size()).raw(b);
    }
    Bytes& utf16(const QString& s)
    {
        i32(s.size() * 2);
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // A record: 32-bit size of what follows, then the fields.
    Bytes& record(const Bytes& fields) { return i32(fields.d.size()).raw(fields.d); }
    qsizetype size() const { return d.size(); }
    QByteArray d;
};

} // namespace sonavo::library::test
