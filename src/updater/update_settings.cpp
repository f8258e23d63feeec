/*
 * Reads the updater's "key=value" settings file into a TUpdateSettings and fills *out only when
 * the whole read succeeds. Each line is trimmed and its key is matched without regard to case.
 * Comments, unknown keys and lines without a key are skipped, and a later line with the same key
 * overrides an earlier one.
 */
#include "updater/update_settings.h"

#include <QFile>

#include <sys/stat.h>

namespace sonavo::updater {

TSettingsResult LoadUpdateSettings(const QString& path, TUpdateSettings* out)
{
    QFile file(path);
    // A file that cannot be opened or is larger than 64 KiB counts as Missing, and *out keeps its
    // previous values.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) return TSettingsResult::Missing;
    const QList<QByteArray> lines = file.readAll().split('\n');
    TUpdateSettings s;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "ftpurl")
            s.ftpUrl = value;
        else if (key == "ftpuser")
            s.ftpUser = value;
        else if (key == "ftppassword")
            s.ftpPassword = value;
        else if (key == "httpurl")
            s.httpUrl = value;
        else if (key == "fallbackurl")
            s.fallbackUrl = value;
        else if (key == "cafile")
            s.caFile = value;
        else if (key == "allowplain")
            s.allowPlain = value == QLatin1String("1") || value.toLower() == QLatin1String("true");
    }
    while (s.httpUrl.endsWith(QLatin1Char('/')))
        s.httpUrl.chop(1);
    while (s.fallbackUrl.endsWith(QLatin1Char('/')))
        s.fallbackUrl.chop(1);
    while (s.ftpUrl.endsWith(QLatin1Char('/')))
        s.ftpUrl.chop(1);
    if (!s.ftpPassword.isEmpty()) {
        struct stat st
        {
        };
        // A stored password needs a file with no group or other permission bits: mode 0600 passes,
        // while 0644 gives Unsafe. Without a password the mode is not checked.
        if (::fstat(file.handle(), &st) != 0 || (st.st_mode & 077) != 0) return TSettingsResult::Unsafe;
    }
    *out = s;
    return TSettingsResult::Ok;
}

} // namespace sonavo::updater
