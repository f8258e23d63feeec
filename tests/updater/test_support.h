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
};
// Writes a ZIP archive with exactly these entries (names unchecked).
bool MakeZip(const QString& path, const std::vector<ZipEntry>& entries);

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// "<sha256> <size> <path>" lines under the header, for the files given.
QByteArray ManifestFor(const std::vector<std::pair<QString, QByteArray>>& files);

} // namespace sonavo::updater::test
