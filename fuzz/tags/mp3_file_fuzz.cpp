// The whole MP3 reader on arbitrary bytes: tags at both ends and the frame scan.
#include "tags/mp3_file.h"
#include "tags/tag_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonavo::tags;
    TMemoryStream stream(data, size);
    TMP3File file;
    file.ReadFromStream(stream);
    // Every getter works on whatever was read.
    const std::size_t total = file.Title().size() + file.Artist().size() + file.Album().size() +
                              file.Year().size() + file.Track().size() + file.Genre().size() +
                              file.Comment().size();
    return (total > 0 && file.Duration() < 0) ? -1 : 0;
}
