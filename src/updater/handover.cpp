#include "updater/handover.h"

#include "updater/text_lines.h"

#include <QDir>
#include <QFileInfo>

namespace sonavo::updater {

QStringList SonavoCfgLines(const SonavoCfgData& data)
{
    // The fifth line puts the size before the name, so 12 and "Arial" give "12 Arial", the order
    // ParseFontLine reads back.
    return {data.mutexName, data.caption, data.executable, data.programName,
            QStringLiteral("%1 %2").arg(data.fontSize).arg(data.fontName)};
}

WriteCfgResult WriteSonavoCfg(const SonavoCfgData& data, const QString& tempFolder, const QString& fileName)
{
    if (tempFolder.isEmpty()) return WriteCfgResult::WriteFailed;
    const QString path = QDir(tempFolder).filePath(fileName);
    return writeLineFile(path, SonavoCfgLines(data)) ? WriteCfgResult::Ok : WriteCfgResult::WriteFailed;
}

QStringList Words(const QString& line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void ParseFontLine(const QString& line, int* size, QString* name)
{
    const QString trimmed = line.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString first = blank < 0 ? trimmed : trimmed.left(blank);
    bool ok = false;
    const int value = first.toInt(&ok);
    *size = ok && value > 0 && value <= 200 ? value : 12;
    const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    if (!rest.isEmpty()) *name = rest;
}

void ParseColorLine(const QString& line, bool* bold, qint64* text, qint64* back)
{
    const QStringList words = Words(line);
    if (words.size() != 3) return;
    *bold = words[0] == QLatin1String("1");
    bool ok = false;
    // A text colour that is not a number gives 0 (black), and a background that is not a number
    // gives 0xFFFFFF (white).
    qint64 value = words[1].toLongLong(&ok);
    *text = ok ? value : 0;
    value = words[2].toLongLong(&ok);
    *back = ok ? value : 0xFFFFFF;
}

QString RemoveVersionWord(const QString& text)
{
    const QStringList words = Words(text);
    if (words.isEmpty()) return text;
    const QString& last = words.last();
    if (!last.startsWith(QLatin1Char('V')) || !last.contains(QLatin1Char('.'))) return text;
    // "Sonavo V1.02" keeps "Sonavo", and a text that is only "V1.0" becomes empty.
    const qsizetype at = text.lastIndexOf(last);
    return text.left(at).trimmed();
}

QString ShortVersion(const QString& fileVersion)
{
    QString v = fileVersion.trimmed();
    if (v.size() <= 2) return {};
    if (v.size() == 3) return v;
    if (!v.endsWith(QLatin1String(".0"))) return v;
    v.chop(2);
    // Once the trailing ".0" is chopped, "1.0.0" ends in "0.0" and becomes "1.0", while "1.0.2"
    // loses the dot before its last digit and becomes "1.02".
    if (v.size() >= 4) {
        if (v.endsWith(QLatin1String("0.0")))
            v.chop(2);
        else
            v.remove(v.size() - 2, 1);
    }
    return v;
}

QString ServerOrdner(const QString& programFolder, int index)
{
    QString folder = programFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // Any index other than 2 takes the plain "/" root, and "Sonavo\Daten" with index 2 gives
    // "/velk/updates/Sonavo/Daten/".
    return (index == 2 ? QStringLiteral("/velk/updates/") : QStringLiteral("/")) + folder;
}

QString UpdaterOrdner(int index)
{
    return index == 2 ? QStringLiteral("/velk/updates/Renovo/") : QStringLiteral("/Renovo/");
}

QString RunTitle(const QString& firstArgument)
{
    QString base = firstArgument;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // Because dot must be greater than 0, ".cfg" stays whole, while "Sonavo.cfg" gives "Sonavo -
    // Renovo V1.44".
    if (dot > 0) base.truncate(dot);
    return QStringLiteral("%1 - Renovo V1.44").arg(base);
}

QString ColorRefName(qint64 colorRef)
{
    // A COLORREF keeps red in its low byte, so 0x0000FF gives "#ff0000".
    const int r = int(colorRef & 0xFF);
    const int g = int((colorRef >> 8) & 0xFF);
    const int b = int((colorRef >> 16) & 0xFF);
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'));
}

THandOver ParseHandOver(QStringList lines, const QString& tempFolder)
{
    // Padding first lets lines[0] to lines[5] be read even from a short or empty file, and the
    // padded list is kept in h.lines.
    while (lines.size() < CfgLineCount)
        lines.append(QString());
    THandOver h;
    h.MutexTitel = lines[0];
    h.FensterTitel = lines[1];
    const QString exe = lines[2].trimmed();
    if (!exe.isEmpty()) {
        QString folder = QFileInfo(exe).absolutePath();
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        h.InstallOrdner = folder;
    }
    h.ProgramName = lines[3];
    QString converted = lines[3];
    converted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString temp = tempFolder;
    if (!temp.endsWith(QLatin1Char('/'))) temp += QLatin1Char('/');
    h.DownloadOrdner = temp + converted + QLatin1Char('/');
    ParseFontLine(lines[4], &h.fontSize, &h.fontName);
    ParseColorLine(lines[5], &h.bold, &h.textColor, &h.backColor);
    h.lines = lines;
    return h;
}

} // namespace sonavo::updater
