// The radio directory's JSON answer on any bytes, then the station file matched against it.
#include "playlist/radiosender.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sonavo::playlist;
    std::vector<TSender> all;
    ParseDirectory(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), all);
    const QStringList lines = {QStringLiteral("A|https://a/"), QStringLiteral("Hitradio Ö3 - Österreich"),
                               QStringLiteral("|x"), QStringLiteral("B|")};
    const auto offered = MatchStationFile(lines, all);
    (void)FindNameFromUrl(offered, all, QStringLiteral("https://a/"));
    return 0;
}
