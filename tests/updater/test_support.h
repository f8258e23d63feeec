#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Helpers of the updater tests: a throwaway Ed25519 key, ZIP archives built entry by entry, files.
namespace sonavo::updater::test {

struct TestKey
{
    TestKey();
    QByteArray publicPem;
    QByteArray privatePem;
    // Base64 of the signature over `bytes`.
    QByteArray Sign(const QByteArray& bytes) const;
};

struct ZipEntry
{
    QString name;
    QByteArray data;
    bool symlink = false;
    bool folder = false;
    bool executable = false;
    int rawMode = -1; // the Unix mode as stored, when set (Python's zipfile stores no file type)
};
// Writes a ZIP archive with exactly these entries (names unchecked).
bool MakeZip(const QString& path, const std::vector<ZipEntry>& entries);

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// The header (product Sonavo, `version`, `expires` or 30 days from now) and "<sha256> <size> <path>"
// lines for the files given.
QByteArray ManifestFor(const std::vector<std::pair<QString, QByteArray>>& files,
                       const QByteArray& version = "1.0.2.0", const QByteArray& expires = {});

} // namespace sonavo::updater::test
