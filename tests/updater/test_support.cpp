/*
 * Helpers shared by the updater tests: an Ed25519 key pair that signs bytes, a builder for zip
 * archives with chosen Unix modes, plain file reading and writing, and a generator of manifest
 * text. Manifest lines carry a SHA-256 hash, a size and a path, and TestKey::Sign produces the
 * base64 signature that the manifest loader is given alongside such text.
 */
#include "test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <zip.h>

namespace sonavo::updater::test {

namespace {
// Copies the contents of a memory BIO into a QByteArray; the data pointer belongs to the BIO, so
// the copy must be made before the BIO is freed.
QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, n);
}
} // namespace

// Generates a new key pair for each instance and keeps both halves only as PEM text, so a
// signature from one instance does not verify under another's public key, as the forgery test
// expects.
TestKey::TestKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(pub, key);
    publicPem = bioText(pub);
    BIO_free(pub);
    BIO* priv = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    privatePem = bioText(priv);
    BIO_free(priv);
    EVP_PKEY_free(key);
}

// Reads the private key back from PEM and signs in one step with no digest named, as Ed25519
// requires; the 64-byte signature is returned base64 encoded.
QByteArray TestKey::Sign(const QByteArray& bytes) const
{
    BIO* bio = BIO_new_mem_buf(privatePem.constData(), int(privatePem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    unsigned char sig[64];
    size_t len = sizeof sig;
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(bytes.constData()),
                   size_t(bytes.size()));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return QByteArray(reinterpret_cast<const char*>(sig), qsizetype(len)).toBase64();
}

// Adds each entry as a folder or a file, then stores its Unix mode in the high 16 bits of the
// external attributes; rawMode, when not negative, overrides the mode derived from the symlink,
// folder and executable flags, and a failure to add any entry discards the whole archive.
bool MakeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index;
        if (e.folder) {
            index = zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The buffer is handed to libzip with its free flag set, so libzip releases it; the
            // extra byte keeps the allocation non-zero for empty data.
            void* copy = malloc(size_t(e.data.size()) + 1);
            memcpy(copy, e.data.constData(), size_t(e.data.size()));
            zip_source_t* src = zip_source_buffer(zip, copy, zip_uint64_t(e.data.size()), 1);
            // ZIP_FL_OVERWRITE lets a later entry of the same name replace an earlier one instead
            // of failing.
            index = zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        if (index < 0) {
            zip_discard(zip);
            return false;
        }
        const zip_uint32_t mode = e.rawMode >= 0 ? zip_uint32_t(e.rawMode)
                                  : e.symlink    ? (S_IFLNK | 0777)
                                  : e.folder     ? (S_IFDIR | 0755)
                                                 : (S_IFREG | (e.executable ? 0755 : 0644));
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    // The archive is written to disk only in zip_close, whose result reports whether that worked.
    return zip_close(zip) == 0;
}

// Creates missing parent folders first, so tests can write nested paths in one call.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds unsigned manifest text: a header with product, version and an expiry that defaults to 30
// days from now in ISO form when none is given, then one line per file with its SHA-256 hex
// digest, byte count and path.
QByteArray ManifestFor(const std::vector<std::pair<QString, QByteArray>>& files, const QByteArray& version,
                       const QByteArray& expires)
{
    QByteArray text =
        "Sonavo-Update-Manifest 2\nProduct: Sonavo\nVersion: " + version + "\nExpires: " +
        (expires.isEmpty() ? QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODate).toUtf8()
                           : expires) +
        '\n';
    for (const auto& [path, data] : files)
        text += QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + ' ' +
                QByteArray::number(data.size()) + ' ' + path.toUtf8() + '\n';
    return text;
}

} // namespace sonavo::updater::test
