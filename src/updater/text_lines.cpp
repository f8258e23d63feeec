#include "updater/text_lines.h"

#include "platform/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

namespace sonavo::updater {

namespace {
bool ReadsAsUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}
} // namespace

QByteArray encodeLines(const QStringList& lines)
{
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    bool lossless = true;
    const QByteArray bytes = platform::toWindows1252(text, &lossless);
    // Reading takes well-formed UTF-8 as such: Windows-1252 bytes that happen to be UTF-8 ("Ã¤")
    // would come back as other text, so that text is written as UTF-8 too (ASCII is the same in both).
    if (lossless && !ReadsAsUtf8(bytes)) return bytes;
    QByteArray utf8 = text.toUtf8();
    // Reading drops one leading byte-order mark: a first line that begins with U+FEFF keeps it.
    if (text.startsWith(QChar(0xFEFF))) utf8.prepend("\xEF\xBB\xBF");
    return utf8;
}

QStringList decodeLines(const QByteArray& bytes)
{
    // The decoder keeps the mark, so that exactly one is dropped below.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = platform::fromWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

std::optional<QStringList> readLineFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > MaxLineFileSize) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return decodeLines(bytes);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeLineFile(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = encodeLines(lines);
    for (int attempt = 0; attempt < 101; ++attempt) {
        if (attempt > 0) QThread::msleep(10);
        if (writeFileAtomically(path, bytes)) return true;
    }
    return false;
}

bool removeFileRetrying(const QString& path)
{
    for (int attempt = 0; attempt < 251; ++attempt) {
        if (!QFile::exists(path) && !QFileInfo(path).isSymLink()) return true;
        if (attempt > 0) QThread::msleep(25);
        if (QFile::remove(path)) return true;
    }
    return false;
}

} // namespace sonavo::updater
