/*
 * Unpacks a ZIP archive in three passes over its entry list. The first pass reads each name and
 * refuses the archive on an unsafe path, a Unix entry that is neither file nor folder, a repeated
 * file name or a failed NoLinksBelow check. The second pass finds every folder the entries need
 * and refuses clashes between files and folders, in the archive or already on disk. Only then are
 * files streamed block by block through QSaveFile, hashed with SHA-256 and recorded in the
 * manifest. Cancellation is asked before each entry and after each block.
 */
#include "updater/zip_extract.h"

#include "updater/manifest.h"
#include "updater/safe_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <vector>

namespace sonavo::updater {

namespace {
// zip_discard frees the archive without writing anything back, which suits an archive opened
// read-only.
struct ZipClose
{
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct Entry
{
    zip_uint64_t index;
    QString path;
    bool folder;
    bool executable;
};
} // namespace

TZipResult ExtractZip(const QString& archive, const QString& folder, TManifest* extracted,
                      const std::function<bool()>& cancelled)
{
    int error = 0;
    // ZIP_CHECKCONS makes libzip run extra consistency checks on the archive when it opens it.
    std::unique_ptr<zip_t, ZipClose> zip(
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) return TZipResult::OpenFailed;

    // A negative count means libzip could not read the central directory.
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0) return TZipResult::OpenFailed;
    std::vector<Entry> entries;
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) return TZipResult::ReadFailed;
        const QString name = QString::fromUtf8(raw);
        // An empty result from SafeRelativePath refuses the whole archive, before anything is
        // written.
        const QString path = SafeRelativePath(name);
        if (path.isEmpty()) return TZipResult::UnsafeEntry;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        bool executable = false;
        if (zip_file_get_external_attributes(zip.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // The Unix mode sits in the upper 16 bits of the external attributes: 0x81ED0000 >> 16
            // = 0x81ED = 0100755, a regular file with the owner execute bit set.
            const mode_t mode = mode_t(attributes >> 16);
            // Without a file type (Python's zipfile writes only the permissions) it is a plain file.
            const mode_t type = mode & S_IFMT;
            // Links, devices, fifos and sockets are refused outright.
            if (type != 0 && type != S_IFREG && type != S_IFDIR) return TZipResult::UnsafeEntry;
            executable = (mode & S_IXUSR) != 0;
        }
        // A folder entry ends with '/'. The key drops the slash, so "a/" and a file "a" meet under
        // the same key.
        const bool isFolder = path.endsWith(QLatin1Char('/'));
        const QString key = isFolder ? path.chopped(1) : path;
        // A folder may be listed twice, but a second file of the same name is refused.
        if (!isFolder && seen.contains(key)) return TZipResult::UnsafeEntry;
        if (!NoLinksBelow(folder, key)) return TZipResult::UnsafeEntry;
        seen.insert(key);
        entries.push_back({zip_uint64_t(i), key, isFolder, executable});
    }

    // A file where another entry needs a folder (or the folder holds one) would stop the unpacking
    // half way: refused here, before anything is written.
    const QDir base(folder);
    QSet<QString> files, folders;
    for (const Entry& e : entries) {
        (e.folder ? folders : files).insert(e.path);
        // Every prefix before a slash counts as a needed folder: "a/b/c.txt" adds "a" and "a/b".
        // Starting at slash > 0 skips a slash at position 0.
        for (qsizetype slash = e.path.indexOf(QLatin1Char('/')); slash > 0;
             slash = e.path.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(e.path.left(slash));
    }
    // A file is refused if the archive also needs it as a folder, or if a folder of that name
    // already exists on disk.
    for (const QString& f : files)
        if (folders.contains(f) || QFileInfo(base.filePath(f)).isDir()) return TZipResult::UnsafeEntry;
    // A needed folder is refused if a file or other non-folder already holds that name.
    for (const QString& f : folders) {
        const QFileInfo info(base.filePath(f));
        if (info.exists() && !info.isDir()) return TZipResult::UnsafeEntry;
    }
    for (const Entry& e : entries) {
        if (cancelled && cancelled()) return TZipResult::Cancelled;
        const QString target = base.filePath(e.path);
        if (e.folder) {
            if (!base.mkpath(e.path)) return TZipResult::WriteFailed;
            continue;
        }
        const qsizetype slash = e.path.lastIndexOf(QLatin1Char('/'));
        // The parent is created here because its folder entry may come later in the archive or be
        // absent.
        if (slash > 0 && !base.mkpath(e.path.left(slash))) return TZipResult::WriteFailed;
        // The target is checked again at write time, in case a folder has appeared there since the
        // check.
        if (QFileInfo(target).isDir()) return TZipResult::UnsafeEntry;

        std::unique_ptr<zip_file_t, ZipFileClose> in(zip_fopen_index(zip.get(), e.index, 0));
        if (!in) return TZipResult::ReadFailed;
        QSaveFile out(target);
        // Without the direct-write fallback, open fails when no temporary file can be made. The
        // target is then never written in place.
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly)) return TZipResult::WriteFailed;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 written = 0;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            // A negative count is a read error, for example a damaged or encrypted entry.
            // cancelWriting drops the temporary file, so the old target stays.
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
            if (n < 0) {
                out.cancelWriting();
                return TZipResult::ReadFailed;
            }
            if (n == 0) break;
            if (out.write(buffer.data(), n) != n) {
                out.cancelWriting();
                return TZipResult::WriteFailed;
            }
            hash.addData(QByteArrayView(buffer.data(), qsizetype(n)));
            written += n;
            if (cancelled && cancelled()) {
                out.cancelWriting();
                return TZipResult::Cancelled;
            }
        }
        // commit renames the finished temporary file over the target.
        if (!out.commit()) return TZipResult::WriteFailed;
        // Only the owner and group execute bits are added. The permissions the file already has
        // are kept.
        if (e.executable)
            QFile::setPermissions(target,
                                  QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeGroup);
        // Size and hash come from the bytes actually written, not from the archive's own header.
        if (extracted) extracted->Add(e.path, TManifestEntry{written, hash.result()});
    }
    return TZipResult::Ok;
}

} // namespace sonavo::updater
