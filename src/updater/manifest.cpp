/*
 * Verifies, parses, builds and writes the signed update manifest, and checks files on disk against
 * it. Load checks the Ed25519 signature with OpenSSL over the exact bytes before handing them to
 * Parse, so only signed text becomes a TManifest; Parse can also be called alone. Entries live in
 * a map keyed by '/'-separated relative path. Find and Add normalise paths the same way, and
 * Serialize writes entries back in sorted order. CheckFile and FirstFileNotInManifest compare
 * sizes and the SHA-256 digests from Sha256OfFile with those entries.
 */
#include "updater/manifest.h"

#include "updater/safe_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace sonavo::updater {

namespace {
// Deleters for std::unique_ptr, so each OpenSSL object is freed on every early return in Load.
struct KeyFree
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Turns '\' into '/' so a path written either way finds the key Parse stored; unlike
// SafeRelativePath it rejects nothing.
QString normalised(const QString& relativePath)
{
    QString p = relativePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}
} // namespace

// Checks run from the key to the signature's shape, the size and then the signature itself, and
// only verified bytes reach Parse. *out is written only on Ok, so a failed load leaves the
// caller's manifest unchanged.
TManifestResult TManifest::Load(const QByteArray& bytes, const QByteArray& signatureBase64,
                                const QByteArray& publicKeyPem, TManifest* out)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio) return TManifestResult::BadKey;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A key that parses but is not Ed25519 is BadKey, so no other algorithm is ever used to
    // verify.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return TManifestResult::BadKey;

    const auto decoded =
        QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // Ed25519 signatures are 64 bytes; stray characters fail under AbortOnBase64DecodingErrors.
    // Trimming tolerates a trailing newline in the signature file.
    if (!decoded || decoded.decoded.size() != 64) return TManifestResult::BadSignature;
    if (bytes.size() > MaxManifestSize) return TManifestResult::BadFormat;

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest argument is null and verification is
    // one-shot over the whole message.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return TManifestResult::BadKey;
    const int verified =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                         size_t(decoded.decoded.size()),
                         reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    if (verified != 1) return TManifestResult::BadSignature;

    auto parsed = Parse(bytes);
    if (!parsed) return TManifestResult::BadFormat;
    *out = std::move(*parsed);
    return TManifestResult::Ok;
}

// The first line must be the header; every later non-empty line is either a "Key: value" field or
// a "hex size path" entry, and any other line rejects the whole manifest.
std::optional<TManifest> TManifest::Parse(const QByteArray& bytes)
{
    if (bytes.size() > MaxManifestSize) return std::nullopt;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines[0].trimmed() != ManifestHeader) return std::nullopt;
    TManifest manifest;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0 && colon < line.indexOf(' ')) {
            const QByteArray key = line.left(colon);
            const QString value = QString::fromUtf8(line.mid(colon + 2)).trimmed();
            if (key == "Product") {
                manifest.Product = value;
            } else if (key == "Version") {
                manifest.Version = value;
            } else if (key == "Expires") {
                // An unreadable time rejects the manifest instead of leaving it without expiry.
                manifest.Expires = QDateTime::fromString(value, Qt::ISODate);
                if (!manifest.Expires.isValid()) return std::nullopt;
                manifest.Expires = manifest.Expires.toUTC();
            } else {
                return std::nullopt;
            }
            continue;
        }
        const qsizetype first = line.indexOf(' ');
        // The path is everything after the second space, so it may contain spaces: "<64 hex> 1024
        // bin/sonavo" gives first 64, second 69, size 1024.
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (second < 0) return std::nullopt;
        const QByteArray hex = line.left(first);
        bool ok = false;
        const qint64 size = line.mid(first + 1, second - first - 1).toLongLong(&ok);
        const QString path = SafeRelativePath(QString::fromUtf8(line.mid(second + 1)));
        if (hex.size() != 64 || !ok || size < 0 || path.isEmpty() || path.endsWith(QLatin1Char('/')))
            return std::nullopt;
        const QByteArray digest = QByteArray::fromHex(hex);
        // fromHex skips non-hex characters, so converting back and comparing with the lower-cased
        // text proves all 64 were hex digits.
        if (digest.size() != 32 || digest.toHex() != hex.toLower()) return std::nullopt;
        // A path listed twice rejects the manifest instead of letting one entry win.
        if (!manifest.m_entries.emplace(path, TManifestEntry{size, digest}).second) return std::nullopt;
    }
    return manifest;
}

const TManifestEntry* TManifest::Find(const QString& relativePath) const
{
    const auto it = m_entries.find(normalised(relativePath));
    return it == m_entries.end() ? nullptr : &it->second;
}

// Unlike Parse, an existing path is overwritten and the path is not run through SafeRelativePath.
void TManifest::Add(const QString& relativePath, const TManifestEntry& entry)
{
    m_entries[normalised(relativePath)] = entry;
}

// Fields are written only when set, entries in the map's sorted path order with lower-case hex.
QByteArray TManifest::Serialize() const
{
    QByteArray text = QByteArray(ManifestHeader) + '\n';
    if (!Product.isEmpty()) text += "Product: " + Product.toUtf8() + '\n';
    if (!Version.isEmpty()) text += "Version: " + Version.toUtf8() + '\n';
    if (Expires.isValid()) text += "Expires: " + Expires.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
    for (const auto& [path, entry] : m_entries)
        text += entry.sha256.toHex() + ' ' + QByteArray::number(entry.size) + ' ' + path.toUtf8() + '\n';
    return text;
}

int CompareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = pa.value(i).toLongLong();
        const qlonglong y = pb.value(i).toLongLong();
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<QByteArray> Sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return std::nullopt;
    return hash.result();
}

// Checks run from cheap to costly: listed, regular file, size, then the full hash, so a size
// mismatch never reads the file.
TFileCheck CheckFile(const TManifest& manifest, const QString& relativePath, const QString& filePath)
{
    const TManifestEntry* entry = manifest.Find(relativePath);
    if (!entry) return TFileCheck::NotListed;
    const QFileInfo info(filePath);
    // QFileInfo::isFile follows links, so the link test comes first.
    if (info.isSymLink() || !info.isFile()) return TFileCheck::Unreadable;
    if (info.size() != entry->size) return TFileCheck::SizeDiffers;
    const auto digest = Sha256OfFile(filePath);
    if (!digest) return TFileCheck::Unreadable;
    return *digest == entry->sha256 ? TFileCheck::Ok : TFileCheck::HashDiffers;
}

// Hidden and system entries are included; the walk stops at the first link or file that CheckFile
// does not pass.
std::optional<QString> FirstFileNotInManifest(const TManifest& manifest, const QString& folder,
                                              TFileCheck* why)
{
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = base.relativeFilePath(path);
        if (info.isSymLink()) {
            if (why) *why = TFileCheck::Unreadable;
            return relative;
        }
        // Folders need no entry of their own; only their files are checked.
        if (info.isDir()) continue;
        const TFileCheck check = CheckFile(manifest, relative, path);
        if (check != TFileCheck::Ok) {
            if (why) *why = check;
            return relative;
        }
    }
    return std::nullopt;
}

} // namespace sonavo::updater
