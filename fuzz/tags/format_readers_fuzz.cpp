// One target for the FLAC, Ogg Vorbis, MP4, APE-family, WMA and WAV readers: the first byte chooses the
// reader, the rest is the file. Every getter runs after the read, so that what a damaged file leaves
// behind is exercised too.
#include "tags/ape_family_files.h"
#include "tags/flac_file.h"
#include "tags/m4a_file.h"
#include "tags/ogg_vorbis_file.h"
#include "tags/tag_stream.h"
#include "tags/wma_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace sonavo::tags;

namespace {

// Returns the string's length, so that each getter's result is added into n and the calls are not
// dropped as unused.
std::size_t Use(const std::string& s)
{
    return s.size();
}

// Runs the picture, binary-data and key getters of the readers derived from TBaseApeFile on
// whatever a damaged tag left behind; the results are thrown away, and both picture kinds reuse
// one buffer and description.
void ApeExtras(const TBaseApeFile& f)
{
    std::vector<std::uint8_t> data;
    std::string description;
    f.GetPicture(apt_Arbitrary, data, description);
    f.GetPicture(apt_Front, data, description);
    f.GetBinaryDataByKey("Comment", data);
    f.GetAllKeys();
    f.GetAllPictureKeys();
    Use(f.Comment());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no selector byte, so data[0] must not be read.
    if (size < 1) return 0;
    // The stream sees only the bytes after the selector, so a corpus file for one reader is the
    // real file with a single byte put in front.
    TMemoryStream stream(data + 1, size - 1);
    std::unique_ptr<TBaseAudioFile> reader;
    // The selector modulo 10 picks the reader: 45 gives 5, the MusePack reader, and only 9 reaches
    // the default, the WAV reader.
    switch (data[0] % 10) {
    case 0:
        reader = std::make_unique<TFlacFile>();
        break;
    case 1:
        reader = std::make_unique<TOggVorbisFile>();
        break;
    case 2:
        reader = std::make_unique<TM4AFile>();
        break;
    case 3:
        reader = std::make_unique<TMonkeyFile>();
        break;
    case 4:
        reader = std::make_unique<TWavPackFile>();
        break;
    case 5:
        reader = std::make_unique<TMusePackFile>();
        break;
    case 6:
        reader = std::make_unique<TOptimFrogFile>();
        break;
    case 7:
        reader = std::make_unique<TTrueAudioFile>();
        break;
    case 8:
        reader = std::make_unique<TWMAfile>();
        break;
    default:
        reader = std::make_unique<Twavfile>();
        break;
    }
    // Whether the read succeeds or not, every getter below still runs.
    reader->ReadFromStream(stream);
    std::size_t n = Use(reader->Title()) + Use(reader->Artist()) + Use(reader->Album()) +
                    Use(reader->Year()) + Use(reader->Track()) + Use(reader->Genre()) +
                    Use(reader->Comment());
    // Casting to size_t means a negative or huge duration or bitrate only changes n.
    n += std::size_t(reader->Duration()) + std::size_t(reader->Bitrate());

    // The readers derived from TBaseApeFile all take that branch, where ApeExtras runs first and
    // the Monkey and OptimFrog readers then add their own getters.
    if (auto* flac = dynamic_cast<TFlacFile*>(reader.get())) {
        flac->MainPicture();
        n += flac->GetAllFields().size();
    } else if (auto* ogg = dynamic_cast<TOggVorbisFile*>(reader.get())) {
        n += ogg->GetAllFields().size();
    } else if (auto* m4a = dynamic_cast<TM4AFile*>(reader.get())) {
        std::vector<std::uint8_t> picture;
        // Value-initialised, so format holds a defined value even when no picture is found.
        TM4APictureFormat format{};
        m4a->GetPicture(picture, format);
        n += m4a->GetAllTextItems().size() + Use(m4a->Disc()) + Use(m4a->GetTextByDescription("a::b"));
    } else if (auto* ape = dynamic_cast<TBaseApeFile*>(reader.get())) {
        ApeExtras(*ape);
        if (auto* monkey = dynamic_cast<TMonkeyFile*>(ape))
            n += Use(monkey->VersionString()) + Use(monkey->CompressionModeString());
        if (auto* ofr = dynamic_cast<TOptimFrogFile*>(ape)) n += Use(ofr->VersionString());
    } else if (auto* wma = dynamic_cast<TWMAfile*>(reader.get())) {
        n += Use(wma->ChannelMode());
    }
    // Keeps the getters from being optimised away.
    if (n == std::size_t(-1)) __builtin_trap();
    return 0;
}
