// The playlist reader on any bytes: decoding, both forms, the bracket rule and the name guess.
#include "playlist/playlistfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sonavo::playlist;
    QString text = DecodeText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Keep every path inside a folder that does not exist, so that no real file is read.
    text.replace(u'/', u'_');
    TPlaylistReadContext ctx;
    ctx.Folder = QStringLiteral("/nonexistent-sonavo-fuzz");
    ctx.StationName = [](const QString& url) { return url.size() % 2 ? QString() : QStringLiteral("x-x"); };
    int count = 0;
    ParsePlaylistText(
        text, ctx, [&](std::unique_ptr<TAudioFile> f) { count += f->AudioDataString().isEmpty() ? 0 : 1; });
    (void)count;
    std::vector<const TAudioFile*> none;
    (void)BuildPlaylistFile(none, QStringLiteral("x.m3u"));
    return 0;
}
