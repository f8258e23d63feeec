#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

// The signed list of an update's files. Text, UTF-8, lines ended by LF:
//   Sonavo-Update-Manifest 2
//   Product: <the program folder's name, "Sonavo">
//   Version: <the release, "1.0.2.0">
//   Expires: <UTC time, "2027-03-01T00:00:00Z">
//   <SHA-256 as 64 hex digits> <size in bytes> <path relative to the installation, '/' separated>
// Product, version and expiry bind the list to one program and release and to a time, so that a
// server cannot bring back an older release or keep a machine on one for ever.
// The signature is the Ed25519 signature of exactly these bytes, stored base64-encoded in a second
// file; the public key (PEM) ships with the installation.
namespace sonavo::updater {

constexpr qint64 MaxManifestSize = 8 * 1024 * 1024;
inline constexpr char ManifestHeader[] = "Sonavo-Update-Manifest 2";

struct TManifestEntry
{
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
};

enum class TManifestResult
{
    Ok,
    BadKey,       // the public key could not be loaded
    BadSignature, // missing, malformed or not made with the key
    BadFormat     // signed, but not a manifest we can read
};

class TManifest
{
public:
    // Verifies `signatureBase64` over `bytes` with the PEM key, then parses.
    static TManifestResult Load(const QByteArray& bytes, const QByteArray& signatureBase64,
                                const QByteArray& publicKeyPem, TManifest* out);
    // Parses without checking any signature (for building and inspecting).
    static std::optional<TManifest> Parse(const QByteArray& bytes);

    // Entry of a relative path ('/' or '\' separated); nullptr when not listed.
    const TManifestEntry* Find(const QString& relativePath) const;
    const std::map<QString, TManifestEntry>& Entries() const { return m_entries; }
    // Adds or replaces an entry (the checked contents of an unpacked archive).
    void Add(const QString& relativePath, const TManifestEntry& entry);
    // The manifest text, as Parse reads it.
    QByteArray Serialize() const;

    QString Product;
    QString Version;
    QDateTime Expires; // UTC; invalid when the list names none

private:
    std::map<QString, TManifestEntry> m_entries;
};

// Compares release versions ("1.0.10.0" > "1.0.9.0"), missing parts count as 0; -1, 0 or 1.
int CompareVersions(const QString& a, const QString& b);

// SHA-256 of a whole file, nothing when it cannot be read.
std::optional<QByteArray> Sha256OfFile(const QString& path);

enum class TFileCheck
{
    Ok,
    NotListed,
    SizeDiffers,
    HashDiffers,
    Unreadable
};

TFileCheck CheckFile(const TManifest& manifest, const QString& relativePath, const QString& filePath);

// Every file below `folder` (recursively, links refused) checked against the manifest, with paths
// relative to the folder. Returns the first offending relative path, or nothing when all match.
std::optional<QString> FirstFileNotInManifest(const TManifest& manifest, const QString& folder,
                                              TFileCheck* why = nullptr);

} // namespace sonavo::updater
