/*
 * Checks relative paths from outside before they are used under a folder. SafeRelativePath returns
 * the normalised path or empty text, and NoLinksBelow walks an accepted path component by
 * component, looking for symbolic links.
 */
#include "updater/safe_path.h"

#include <QFileInfo>
#include <QStringList>

namespace sonavo::updater {

QString SafeRelativePath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/'))) return {};
    // Rejects a drive prefix such as "C:x", also without a slash after the colon.
    if (p.size() >= 2 && p[1] == QLatin1Char(':')) return {};
    for (const QChar c : p) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
    }
    QString body = p;
    if (body.endsWith(QLatin1Char('/'))) body.chop(1);
    if (body.isEmpty()) return {};
    const QStringList parts = body.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return {};
    }
    return p;
}

bool NoLinksBelow(const QString& base, const QString& relative)
{
    QString current = base;
    if (!current.endsWith(QLatin1Char('/'))) current += QLatin1Char('/');
    // The trailing '/' is dropped so the base itself is tested as a link, not the folder it leads
    // to.
    if (QFileInfo(current.chopped(1)).isSymLink()) return false;
    QString body = relative;
    if (body.endsWith(QLatin1Char('/'))) body.chop(1);
    const QStringList parts = body.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        current += part;
        const QFileInfo info(current);
        if (info.isSymLink()) return false;
        // A missing component means nothing below it exists, so no link can be there.
        if (!info.exists()) return true;
        current += QLatin1Char('/');
    }
    return true;
}

} // namespace sonavo::updater
