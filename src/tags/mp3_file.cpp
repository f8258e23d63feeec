/*
 * Combines the ID3v1 tag, the ID3v2 tag and the MPEG frame scan into one MPEG audio file reader.
 * ReadFromStream reads both tags, then scans for audio frames from the end of the ID3v2 tag, and
 * fills the base audio values only when a frame was confirmed. The text getters prefer ID3v2 text
 * and fall back to ID3v1 text.
 */
#include "tags/mp3_file.h"

#include "tags/tag_stream.h"

#include <exception>

namespace sonavo::tags {

namespace {
// Returns the first text unless it is empty.
std::string Prefer(std::string aFirst, std::string aSecond)
{
    return aFirst.empty() ? aSecond : aFirst;
}
} // namespace

void TMP3File::Clear()
{
    TBaseAudioFile::Clear();
    fID3v1Tag.Clear();
    fID3v2Tag.Clear();
    fMpegInfo.Clear();
}

TAudioError TMP3File::ReadFromStream(TTagStream& aStream)
{
    Clear();
    fFileSize = aStream.Size();
    // Starts as a failure, so an exception from the ID3v1 read counts as no ID3v1 tag.
    TMP3Error id3v1 = ID3ERR_Unclassified;
    try {
        id3v1 = fID3v1Tag.ReadFromStream(aStream);
    } catch (const std::exception& e) {
        ReportUnexpectedTagError(e.what());
    }
    const TMP3Error id3v2 = fID3v2Tag.ReadFromStream(aStream); // catches its own failures
    try {
        // The frame scan starts right after the ID3v2 tag, or at 0 without one.
        aStream.Seek(fID3v2Tag.Exists() ? fID3v2Tag.Size() : 0);
        fValid = fMpegInfo.LoadFromStream(aStream) == MP3ERR_None && fMpegInfo.Fvalid;
    } catch (const std::exception&) {
        // An exception here discards both tag results.
        return FileErr_FileOpenR;
    }

    if (fValid) {
        fDuration = fMpegInfo.Fdauer;
        fBitrate = fMpegInfo.Fbitrate;
        fSamplerate = std::int32_t(fMpegInfo.Fsamplerate);
        // Channel modes 0 to 2 count as two channels, mode 3 as one.
        fChannels = fMpegInfo.Fchannelmode <= 2 ? 2 : (fMpegInfo.Fchannelmode == 3 ? 1 : 0);
    }
    // An ID3v1 tag alone is a tag: "no tag" is only for files with neither.
    if (id3v2 == ID3ERR_NoTag) return id3v1 == MP3ERR_None ? FileErr_None : Mp3ERR_NoTag;
    // With an ID3v2 tag present, its result decides, whatever the ID3v1 read gave.
    return MP3ErrorToAudioError(id3v2);
}

std::string TMP3File::Title() const
{
    return Prefer(fID3v2Tag.Title(), fID3v1Tag.Title());
}
std::string TMP3File::Artist() const
{
    return Prefer(fID3v2Tag.Artist(), fID3v1Tag.Artist());
}
std::string TMP3File::Album() const
{
    return Prefer(fID3v2Tag.Album(), fID3v1Tag.Album());
}
std::string TMP3File::Year() const
{
    return Prefer(fID3v2Tag.Year(), fID3v1Tag.Year());
}
std::string TMP3File::Track() const
{
    return Prefer(fID3v2Tag.Track(), fID3v1Tag.Track());
}
std::string TMP3File::Genre() const
{
    return Prefer(fID3v2Tag.Genre(), fID3v1Tag.Genre());
}
std::string TMP3File::Comment() const
{
    return Prefer(fID3v2Tag.Comment(), fID3v1Tag.Comment());
}

void TMP3File::SetAutoCorrectCodepage(bool aValue)
{
    fID3v1Tag.SetAutoCorrectCodepage(aValue);
    fID3v2Tag.SetAutoCorrectCodepage(aValue);
}

void TMP3File::SetCharCode(const TCodePage& aCodePage)
{
    fID3v1Tag.SetCharCode(aCodePage);
    fID3v2Tag.SetCharCode(aCodePage);
}

} // namespace sonavo::tags
