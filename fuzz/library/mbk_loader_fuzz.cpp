// Feeds arbitrary bytes to the library file reader and the entry record reader: they must never
// crash, hang or read past the end of the data.
#include "library/bytestream.h"
#include "library/drives.h"
#include "library/medienbib.h"

#include <cstddef>
#include <cstdint>

namespace {

class FixedVolumes final : public sonavo::library::TVolumeSource
{
public:
    QList<sonavo::library::TVolumeInfo> Volumes() override
    {
        return {{"/", true, 1, "root", 3}, {"/media/usb/", true, 2, "STICK", 2}};
    }
    bool IsReady(const QString&) override { return true; }
    bool IsUsb(const QString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonavo::library;
    static FixedVolumes volumes;
    SetVolumeSource(&volumes);
    const char* bytes = reinterpret_cast<const char*>(data);

    // The whole file after the magic and the version bytes.
    if (size >= 5 && bytes[0] == 'M' && bytes[1] == 'B' && bytes[2] == 'K') {
        TMedienBib bib;
        ByteReader r(bytes + 5, qsizetype(size - 5));
        bib.LoadFromStream(r);
        if (r.Position() > r.Size()) __builtin_trap();
        // What was read must also be writable again.
        QByteArray out;
        ByteWriter w(out);
        bib.SaveDrivesToStream(w);
    }

    // One entry record on its own.
    TAudioFile f;
    ByteReader r(bytes, qsizetype(size));
    f.LoadFromStream(r);
    f.UpdateAudioDataString();
    if (r.Position() > r.Size()) __builtin_trap();
    QByteArray out;
    ByteWriter w(out);
    f.SaveToStream(w);
    return 0;
}
