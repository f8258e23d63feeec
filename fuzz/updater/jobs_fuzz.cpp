// The job file the server sends: its lines parsed and planned against a small installation with a
// link leading out of it. No job path leaves the installation, and nothing planned lies outside it,
// behind a link, or is the commit's journal. Nothing is deleted.
#include "updater/install.h"
#include "updater/text_lines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace sonavo::updater;

namespace {
// Builds an "install" tree holding program, plugin, effect and journal files, a sibling "outside"
// folder with a file, and two links from inside install to outside, so that planning can be
// checked against paths leading out through links.
struct Installation
{
    QTemporaryDir dir;
    QString install;
    Installation()
    {
        if (!dir.isValid()) std::abort();
        install = dir.filePath(QStringLiteral("install"));
        const QDir base(dir.path());
        for (const char* folder : {"install/Plugins/sub", "install/Effekte", "outside"})
            base.mkpath(QString::fromLatin1(folder));
        for (const char* file : {"install/Sonavo", "install/Plugins/a.so", "install/Plugins/sub/b.so",
                                 "install/Effekte/x.wav", "install/.renovo-journal", "outside/secret"}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            if (!f.open(QIODevice::WriteOnly)) std::abort();
        }
        QFile::link(dir.filePath(QStringLiteral("outside")), install + QStringLiteral("/Link"));
        QFile::link(dir.filePath(QStringLiteral("outside/secret")), install + QStringLiteral("/secret"));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and shared by all inputs, so every input is planned against the same
    // tree.
    static Installation inst;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Starting at -1 lets the check below show that ParseJobs stored a refusal count.
    int refused = -1;
    const std::vector<TJob> jobs = ParseJobs(decodeLines(bytes), &refused);
    if (refused < 0) std::abort();
    for (const TJob& job : jobs) {
        const QString& p = job.path;
        // A job path must be relative and non-empty, with no trailing slash and no backslash, and
        // it must not start with a drive form such as "C:x".
        if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('/')) ||
            p.contains(QLatin1Char('\\')) || (p.size() >= 2 && p[1] == QLatin1Char(':')))
            std::abort();
        // Splitting "a//b" yields "a", "", "b", so empty segments, "." and ".." are all refused.
        for (const QString& part : p.split(QLatin1Char('/')))
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) std::abort();
    }

    // The trailing '/' stops a sibling such as "install2" from passing as inside; the canonical
    // form resolves links in the temporary folder's own path.
    const QString root = QFileInfo(inst.install).canonicalFilePath() + QLatin1Char('/');
    const QStringList planned = PlanJobs(jobs, inst.install, {QStringLiteral("Plugins/a.so")});
    for (const QString& rel : planned) {
        const QFileInfo info(QDir(inst.install).filePath(rel));
        // A planned path must be a regular file that is not itself a link and that resolves inside
        // root: "secret" fails as a link, and "Link/secret" resolves under outside.
        if (info.isSymLink() || !info.isFile() || !info.canonicalFilePath().startsWith(root)) std::abort();
        if (info.fileName() == QLatin1String(JournalName) || rel == QLatin1String("Plugins/a.so"))
            std::abort();
    }
    return 0;
}
