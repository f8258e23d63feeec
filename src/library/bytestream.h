#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

namespace sonavo::library {

// Little-endian writer appending to a byte array (the library file is built in memory, then
// written in one go).
class ByteWriter
{
public:
    explicit ByteWriter(QByteArray& target) : FData(target) {}

    qsizetype Position() const { return FData.size(); }
    void WriteU8(quint8 v) { FData.append(static_cast<char>(v)); }
    void WriteU16(quint16 v) { WriteLE(v); }
    void WriteI32(qint32 v) { WriteLE(static_cast<quint32>(v)); }
    void WriteU32(quint32 v) { WriteLE(v); }
    void WriteDouble(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        WriteLE(bits);
    }
    void WriteBytes(const char* data, qsizetype count) { FData.append(data, count); }
    // Overwrites four bytes written earlier (size and count placeholders).
    void PatchI32(qsizetype at, qint32 v)
    {
        const quint32 u = static_cast<quint32>(v);
        for (int i = 0; i < 4; ++i)
            FData[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }

private:
    template <typename T> void WriteLE(T v)
    {
        char b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        FData.append(b, sizeof(T));
    }
    QByteArray& FData;
};

// Bounds-checked little-endian reader over a block of memory. A read that would pass the end
// reads nothing, moves to the end and marks the reader failed; later reads fail as well.
class ByteReader
{
public:
    ByteReader(const char* data, qsizetype size) : FData(data), FSize(size) {}

    qsizetype Position() const { return FPos; }
    qsizetype Size() const { return FSize; }
    qsizetype Remaining() const { return FSize - FPos; }
    bool AtEnd() const { return FPos >= FSize; }
    bool Failed() const { return FFailed; }

    bool ReadU8(quint8& v) { return ReadLE(v); }
    bool ReadU16(quint16& v) { return ReadLE(v); }
    bool ReadU32(quint32& v) { return ReadLE(v); }
    bool ReadI32(qint32& v)
    {
        quint32 u = 0;
        if (!ReadLE(u)) return false;
        v = static_cast<qint32>(u);
        return true;
    }
    bool ReadDouble(double& v)
    {
        quint64 bits = 0;
        if (!ReadLE(bits)) return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    // Points at `count` bytes inside the block and steps over them.
    bool ReadSpan(qsizetype count, const char*& at)
    {
        if (count < 0 || count > Remaining()) return Fail();
        at = FData + FPos;
        FPos += count;
        return true;
    }
    // Moves forward by `count` bytes; fails (at the end) when fewer remain.
    bool Skip(qint64 count)
    {
        if (count < 0 || count > Remaining()) return Fail();
        FPos += static_cast<qsizetype>(count);
        return true;
    }

private:
    bool Fail()
    {
        FPos = FSize;
        FFailed = true;
        return false;
    }
    template <typename T> bool ReadLE(T& v)
    {
        if (FFailed || Remaining() < static_cast<qsizetype>(sizeof(T))) return Fail();
        T r = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            r |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(FData[FPos + i])) << (8 * i));
        FPos += sizeof(T);
        v = r;
        return true;
    }
    const char* FData;
    qsizetype FSize;
    qsizetype FPos = 0;
    bool FFailed = false;
};

} // namespace sonavo::library
