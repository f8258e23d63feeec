/*
 * Reads, edits and writes INI files held as a list of sections in memory. The constructor reads
 * the bytes and passes them to fromBytes. fromBytes picks the encoding from a byte-order mark and
 * splits the text into sections of key lines and kept non-key lines. The read and write methods
 * find sections and keys through findSection and findKey without regard to case. toBytes rebuilds
 * the text with CR LF line ends in the remembered encoding, and updateFile stores it with an
 * atomic write. trimBlanks and parseInteger are also used by the history and dialog settings code.
 */
#include "settings/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace sonavo::settings {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    // Code units are kept exactly (also unpaired surrogates), so the text writes back unchanged.
    const qsizetype units = bytes.size() / 2;
    // Leaving the buffer uninitialized works because the loop writes every unit.
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = bigEndian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0);
    }
    return text;
}

QByteArray encodeUtf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    // The byte-order mark is written first so that fromBytes picks the same byte order when
    // reading back.
    out.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        if (bigEndian) {
            out.append(hi);
            out.append(lo);
        } else {
            out.append(lo);
            out.append(hi);
        }
    }
    return out;
}

// A line break left in a key or value would split it into several lines on the next read.
QString oneLine(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return result;
}

} // namespace

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    // Only code points up to 0x20 count as blanks, so a non-breaking space stays.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin).toString();
}

bool parseInteger(QStringView text, int* value)
{
    const QString t = trimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    // At most one leading sign is taken. A lone "+" or "-" leaves nothing after it and is rejected
    // by the next check.
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= t.size()) return false;
    qint64 result = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return false;
        result = result * 10 + (c - u'0');
        // Stopping once the magnitude passes INT_MAX + 1 keeps the 64-bit sum from overflowing on
        // long digit strings. INT_MAX + 1 itself is allowed so that "-2147483648" parses, while
        // "+2147483648" fails the range check below.
        if (result > qint64(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) result = -result;
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max()) return false;
    *value = int(result);
    return true;
}

IniFile::IniFile(const QString& fileName) : FFileName(fileName)
{
    QFile file(fileName);
    // A missing file is not a read failure. FReadFailed stays false, and the object keeps the
    // default Utf8Bom encoding and no sections.
    if (!file.exists()) return;
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
        FReadFailed = true;
        return;
    }
    // Reading one byte past the limit catches a file that grew after the size check.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize || file.error() != QFileDevice::NoError) {
        FReadFailed = true;
        return;
    }
    // Only the encoding and the content are taken over; this object's file name and FReadFailed
    // stay as they are.
    IniFile parsed = fromBytes(bytes);
    FEncoding = parsed.FEncoding;
    FLeading = std::move(parsed.FLeading);
    FSections = std::move(parsed.FSections);
}

IniFile IniFile::fromBytes(QByteArrayView bytes)
{
    IniFile ini;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.FEncoding = IniEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        ini.FEncoding = IniEncoding::Utf16LeBom;
        text = decodeUtf16(bytes.sliced(2), false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        ini.FEncoding = IniEncoding::Utf16BeBom;
        text = decodeUtf16(bytes.sliced(2), true);
    } else {
        ini.FEncoding = IniEncoding::Ansi;
        // Without a byte-order mark every byte is decoded as Windows-1252.
        text = platform::fromWindows1252(bytes);
    }

    // current stays null until the first section header, so the lines before it go to FLeading.
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QString line = trimBlanks(QStringView(text).mid(pos, end - pos));
        pos = end;
        // At most one CR and then one LF are consumed, so CR LF is one line end. A lone CR or LF
        // also ends a line, while LF CR gives an extra empty line that the next check skips.
        if (pos < size && text[pos] == QLatin1Char('\r')) ++pos;
        if (pos < size && text[pos] == QLatin1Char('\n')) ++pos;
        if (line.isEmpty()) continue;

        // The test runs on the trimmed line, so "  [Player]  " is a header, and "[]" opens a
        // section with an empty name.
        if (line.size() >= 2 && line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
            const QString name = trimBlanks(QStringView(line).mid(1, line.size() - 2));
            // A section that appears twice is one section: its keys are appended to the first.
            current = ini.findSection(name);
            if (!current) {
                ini.FSections.push_back(Section{name, {}});
                current = &ini.FSections.back();
            }
            continue;
        }
        if (!current) {
            ini.FLeading.append(line);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        Line entry;
        // A line starting with ";" stays a comment even if it holds "=". eq > 0 together with the
        // trimmed line makes the key non-empty, so "=x" is kept as a plain line.
        if (line.front() != QLatin1Char(';') && eq > 0) {
            entry.isKey = true;
            entry.key = trimBlanks(QStringView(line).left(eq));
            entry.value = trimBlanks(QStringView(line).mid(eq + 1));
        } else {
            entry.value = line;
        }
        current->lines.push_back(std::move(entry));
    }
    return ini;
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const QString& line : FLeading)
        text += line + QLatin1String("\r\n");
    // A blank line separates each section from the text before it. Empty lines were skipped when
    // reading, so a read and write cycle does not add extra blank lines.
    bool first = FLeading.isEmpty();
    for (const Section& section : FSections) {
        if (!first) text += QLatin1String("\r\n");
        first = false;
        text += QLatin1Char('[') + section.name + QLatin1String("]\r\n");
        for (const Line& line : section.lines) {
            if (line.isKey)
                text += line.key + QLatin1Char('=') + line.value + QLatin1String("\r\n");
            else
                text += line.value + QLatin1String("\r\n");
        }
    }

    switch (FEncoding) {
    case IniEncoding::Ansi: {
        bool lossless = true;
        QByteArray bytes = platform::toWindows1252(text, &lossless);
        // Text starting like a byte-order mark would not read back as Windows-1252.
        const bool bomLike =
            bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        // Only if the text fits Windows-1252 and cannot be mistaken for a byte-order mark is it
        // kept as ANSI. Otherwise the file changes to UTF-8 with a byte-order mark.
        if (lossless && !bomLike) return bytes;
        // Text the code page cannot hold (file names in other scripts) would be lost: UTF-8 keeps it.
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    case IniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case IniEncoding::Utf16LeBom:
        return encodeUtf16(text, false);
    case IniEncoding::Utf16BeBom:
        return encodeUtf16(text, true);
    }
    return {};
}

bool IniFile::updateFile(QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error) *error = FFileName + QStringLiteral(": ") + why;
        return false;
    };
    if (FFileName.isEmpty()) return fail(QStringLiteral("no file name"));
    const QFileInfo info(FFileName);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) return fail(QStringLiteral("cannot create the folder"));
    // A non-zero result is an error code, which is turned into text for the message.
    if (const int e = sonavo::platform::WriteFileAtomically(FFileName, toBytes()))
        return fail(sonavo::platform::WriteErrorText(e));
    return true;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    // The first match is returned; because fromBytes merges repeated headers, a parsed file holds
    // each name once.
    for (const Section& section : FSections)
        if (sameName(section.name, name)) return &section;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    for (Section& section : FSections)
        if (sameName(section.name, name)) return &section;
    return nullptr;
}

const IniFile::Line* IniFile::findKey(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s) return nullptr;
    for (const Line& line : s->lines)
        if (line.isKey && sameName(line.key, key)) return &line;
    return nullptr;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& section : FSections)
        names.append(section.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (line.isKey) names.append(line.key);
    return names;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* line = findKey(section, key);
    return line ? line->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Line* line = findKey(section, key);
    int value = 0;
    return line && parseInteger(line->value, &value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // def is passed on as 1 or 0, so a missing or non-numeric value gives def back unchanged.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Breaking and trimming here keeps the in-memory value equal to what the next read returns.
    // "a\r\nb" is stored as "a  b".
    const QString k = trimBlanks(oneLine(key));
    const QString v = trimBlanks(oneLine(value));
    Section* s = findSection(section);
    if (!s) {
        // Only a new section takes the cleaned name; an existing section keeps its stored
        // spelling.
        FSections.push_back(Section{trimBlanks(oneLine(section)), {}});
        s = &FSections.back();
    }
    for (Line& line : s->lines) {
        if (line.isKey && sameName(line.key, k)) {
            // The matched key takes the new spelling. Only the first match changes; any later
            // duplicates keep their old values.
            line.key = k;
            line.value = v;
            return;
        }
    }
    // A new key is appended at the end of its section.
    s->lines.push_back(Line{k, v, true});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s) return;
    std::erase_if(s->lines, [&](const Line& line) { return line.isKey && sameName(line.key, key); });
}

void IniFile::eraseSection(const QString& section)
{
    // Every section of that name goes, whatever its case.
    std::erase_if(FSections, [&](const Section& s) { return sameName(s.name, section); });
}

void IniFile::clear()
{
    // The file name and encoding stay, so the next updateFile writes to the same place in the same
    // encoding.
    FLeading.clear();
    FSections.clear();
}

} // namespace sonavo::settings
