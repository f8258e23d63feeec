#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// A Windows-style INI file held completely in memory: read once, changed in memory, written back
// completely. Section and key names are compared without regard to case.
namespace sonavo::settings {

// How the file's text is stored. The byte-order mark decides when reading; without one the text is
// Windows-1252 (the ANSI code page of the original program).
enum class IniEncoding
{
    Ansi,
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom
};

class IniFile
{
public:
    // Files larger than this are taken as damaged and read as empty.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // An empty file that will be written with a UTF-8 byte-order mark.
    IniFile() = default;
    // Reads `fileName` completely. A missing, unreadable or oversized file gives an empty file;
    // the name is kept for updateFile.
    explicit IniFile(const QString& fileName);

    // Parses the bytes of a file (byte-order mark, line ends CR LF, LF or CR).
    static IniFile fromBytes(QByteArrayView bytes);
    // The whole file as bytes in its encoding, lines ended by CR LF.
    QByteArray toBytes() const;

    // Writes toBytes() atomically (temporary file, then rename) to the file name; creates the folder.
    // Returns false with a reason when the file could not be written; the old file then stays as it was.
    bool updateFile(QString* error = nullptr) const;

    const QString& fileName() const { return FFileName; }
    void setFileName(const QString& fileName) { FFileName = fileName; }
    IniEncoding encoding() const { return FEncoding; }
    void setEncoding(IniEncoding encoding) { FEncoding = encoding; }
    // True when the file existed but could not be read (or was too large).
    bool readFailed() const { return FReadFailed; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // The value of the first key of that name, trimmed; `def` when the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A decimal integer (blanks around it allowed); `def` when missing, not a number or out of range.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Read as an integer: any value other than 0 is true; `def` when missing or not a number.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Line breaks in the value become blanks (a value is one line); blanks around it do not survive.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Removes every key of that name from the section.
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    void clear();

private:
    struct Line
    {
        QString key;   // empty for a line that is not a key (a comment), kept as it stands
        QString value; // the value, or the whole text of a line that is not a key
        bool isKey = false;
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findKey(const QString& section, const QString& key) const;

    QString FFileName;
    IniEncoding FEncoding = IniEncoding::Utf8Bom;
    bool FReadFailed = false;
    QStringList FLeading; // lines before the first section, kept as they stand
    std::vector<Section> FSections;
};

// Trims characters up to the blank (as the INI reading does).
QString trimBlanks(QStringView text);
// Parses a decimal integer with optional sign and surrounding blanks; false if it is none or out of range.
bool parseInteger(QStringView text, int* value);

} // namespace sonavo::settings
