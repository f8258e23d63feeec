// The hand-over file as the updater reads it, and the line files both programs share: any bytes read
// without harm, and lines written and read again come back unchanged (the updater writes the
// hand-over file back).
#include "updater/handover.h"
#include "updater/text_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace sonavo::updater;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = decodeLines(bytes);
    if (decodeLines(encodeLines(lines)) != lines) std::abort();

    const THandOver h = ParseHandOver(lines, QStringLiteral("/nonexistent-sonavo-fuzz/work"));
    if (h.lines.size() < CfgLineCount) std::abort();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (h.lines[i] != lines[i]) std::abort();
    if (!h.DownloadOrdner.startsWith(QStringLiteral("/nonexistent-sonavo-fuzz/work/"))) std::abort();
    if (!h.InstallOrdner.isEmpty() && !h.InstallOrdner.endsWith(QLatin1Char('/'))) std::abort();

    for (const QString& line : lines) {
        for (const QString& word : Words(line))
            if (word.isEmpty() || word.contains(QLatin1Char(' '))) std::abort();
        (void)RemoveVersionWord(line);
        (void)ShortVersion(line);
        (void)RunTitle(line);
        (void)ServerOrdner(line, 1);
    }
    return 0;
}
