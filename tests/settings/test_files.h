/*
 * Builds the bytes of stored text files in ANSI, UTF-8 and UTF-16 from text joined by lines(), and
 * writes or reads such files whole, creating missing parent folders before a write.
 */
#pragma once

#include "platform/cp1252.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Small builders of stored files for the settings tests.
namespace sonavo::settings::test {

// Lines joined with CR LF (each line ended).
inline QString lines(std::initializer_list<const char*> items)
{
    QString text;
    for (const char* line : items)
        text += QString::fromUtf8(line) + QLatin1String("\r\n");
    return text;
}

inline QByteArray ansi(const QString& text)
{
    return platform::toWindows1252(text);
}

inline QByteArray utf8Bom(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

inline QByteArray utf16(const QString& text, bool bigEndian)
{
    // The byte order mark comes first, then each UTF-16 code unit as two bytes: 'A' (0x0041)
    // becomes 00 41 big-endian and 41 00 little-endian.
    QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

inline bool writeFile(const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& name)
{
    QFile file(name);
    // A missing or unreadable file gives an empty array, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace sonavo::settings::test
