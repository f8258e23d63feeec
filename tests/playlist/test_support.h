// Small helpers of the playlist tests: a temporary folder, WAV files, waiting for a condition.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <functional>

namespace sonavo::playlist::test {

// Mono 16-bit PCM at 44100 Hz of a constant level.
inline QByteArray wavBytes(double seconds, int16_t level = 8000)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
    const uint32_t dataSize = frames * 2;
    QByteArray b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    u32(36 + dataSize);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    b.append("data");
    u32(dataSize);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(level));
    return b;
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

} // namespace sonavo::playlist::test
