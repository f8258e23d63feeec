// The update's ZIP archive, unpacked into a fresh folder. Whatever the archive holds, nothing is
// written outside the folder or through a link; an archive refused for its names leaves the folder
// empty; an unpacked one lists exactly the files written, with their sizes and hashes.
#include "updater/manifest.h"
#include "updater/zip_extract.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace sonavo::updater;

namespace {
QStringList Everything(const QString& folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(QDir(folder).relativeFilePath(it.next()));
    all.sort();
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid()) std::abort();
    const QString archive = dir.filePath(QStringLiteral("update.zip"));
    const QString folder = dir.filePath(QStringLiteral("out"));
    const QString beside = dir.filePath(QStringLiteral("beside"));
    QDir(folder).removeRecursively();
    QDir(beside).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(beside);
    // A link inside the folder that an entry could try to write through.
    QFile::link(beside, folder + QStringLiteral("/link"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    TManifest extracted;
    const TZipResult result = ExtractZip(archive, folder, &extracted);

    if (!Everything(beside).isEmpty()) std::abort();
    for (const QString& rel : Everything(dir.path()))
        if (rel != QLatin1String("update.zip") && rel != QLatin1String("beside") &&
            rel != QLatin1String("out") && !rel.startsWith(QLatin1String("out/")))
            std::abort();
    const QStringList written = Everything(folder);
    if (result == TZipResult::UnsafeEntry || result == TZipResult::OpenFailed) {
        if (written != QStringList{QStringLiteral("link")}) std::abort();
    }
    if (result == TZipResult::Ok) {
        for (const auto& [path, entry] : extracted.Entries())
            if (CheckFile(extracted, path, QDir(folder).filePath(path)) != TFileCheck::Ok) std::abort();
        for (const QString& rel : written) {
            const QFileInfo info(QDir(folder).filePath(rel));
            if (info.isFile() && !info.isSymLink() && !extracted.Find(rel)) std::abort();
        }
    }
    return 0;
}
