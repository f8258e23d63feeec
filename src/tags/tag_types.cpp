/*
 * Maps result codes and file kinds to their names, and picks a file kind from an extension. The
 * two name tables are indexed directly by enum value, so their entries must stay in the same order
 * as the enums, and their sizes are fixed by the count constants. The extension lookup normalizes
 * its input and then walks a small table.
 */
#include "tags/tag_types.h"

#include <array>
#include <string>

namespace sonavo::tags {

namespace {
// Entry n is the identifier of the TAudioError with value n; inserting or reordering an entry
// would pair every later code with the wrong name.
constexpr std::array<std::string_view, AudioErrorCount> kErrorNames = {
    "FileErr_None",
    "FileErr_NoFile",
    "FileErr_FileCreate",
    "FileErr_FileOpenR",
    "FileErr_FileOpenRW",
    "FileErr_ReadOnly",
    "MP3ERR_StreamRead",
    "MP3ERR_StreamWrite",
    "Mp3ERR_Cache",
    "Mp3ERR_NoTag",
    "MP3ERR_Invalid_Header",
    "Mp3ERR_Compression",
    "Mp3ERR_Unclassified",
    "MP3ERR_NoMpegFrame",
    "OVErr_InvalidFirstPageHeader",
    "OVErr_InvalidFirstPage",
    "OVErr_InvalidSecondPageHeader",
    "OVErr_InvalidSecondPage",
    "OVErr_CommentTooLarge",
    "OVErr_BackupFailed",
    "OVErr_DeleteBackupFailed",
    "OVErr_RemovingNotSupported",
    "FlacErr_InvalidFlacFile",
    "FlacErr_MetaDataTooLarge",
    "FlacErr_BackupFailed",
    "FlacErr_DeleteBackupFailed",
    "FlacErr_RemovingNotSupported",
    "ApeErr_InvalidApeFile",
    "ApeErr_InvalidTag",
    "ApeErr_NoTag",
    "WmaErr_WritingNotSupported",
    "WavErr_WritingNotSupported",
    "M4AErr_64BitNotSupported",
    "M4aErr_Invalid_TopLevelAtom",
    "M4aErr_Invalid_UDTA",
    "M4aErr_Invalid_METAVersion",
    "M4aErr_Invalid_MDHD",
    "M4aErr_Invalid_STSD",
    "M4aErr_Invalid_STCO",
    "M4aErr_Invalid_STBL",
    "M4aErr_Invalid_TRAK",
    "M4aErr_Invalid_MDIA",
    "M4aErr_Invalid_MINF",
    "M4aErr_Invalid_MOOV",
    "M4aErr_Invalid_DuplicateUDTA",
    "M4aErr_Invalid_DuplicateTRAK",
    "M4aErr_RemovingNotSupported",
    "FileErr_NotSupportedFileType",
};

// Indexed by TAudioFileType; entry 0 also serves as the name for out-of-range values.
constexpr std::array<std::string_view, AudioFileTypeCount> kTypeNames = {
    "Invalid Audiofile",
    "MPEG Audio",
    "Ogg/Vorbis",
    "Free Lossless Audio Codec",
    "MPEG-4",
    "Monkey's Audio",
    "WavPack",
    "Musepack",
    "OptimFROG",
    "The True Audio",
    "Windows Media Audio",
    "RIFF WAVE",
};

struct ExtensionKind
{
    std::string_view extension;
    TAudioFileType type;
};

// Table order decides: the first match wins.
constexpr ExtensionKind kExtensions[] = {
    {".mp3", at_Mp3},       {".mp2", at_Mp3},       {".mp1", at_Mp3},       {".ogg", at_Ogg},
    {".oga", at_Ogg},       {".flac", at_Flac},     {".fla", at_Flac},      {".m4a", at_M4A},
    {".mp4", at_M4A},       {".m4b", at_M4A},       {".ape", at_Monkey},    {".mac", at_Monkey},
    {".wv", at_WavPack},    {".mpc", at_MusePack},  {".mp+", at_MusePack},  {".mpp", at_MusePack},
    {".ofr", at_OptimFrog}, {".ofs", at_OptimFrog}, {".tta", at_TrueAudio}, {".wma", at_Wma},
    {".wav", at_Wav},
};
} // namespace

std::string_view AudioErrorName(TAudioError aError)
{
    // The enum is one byte, so a cast can bring in values 48 to 255; they give an empty view
    // instead of reading past the table.
    return aError < AudioErrorCount ? kErrorNames[aError] : std::string_view{};
}

std::string_view AudioFileTypeName(TAudioFileType aType)
{
    return aType < AudioFileTypeCount ? kTypeNames[aType] : kTypeNames[at_Invalid];
}

TAudioFileType AudioFileTypeFromExtension(std::string_view aExtension)
{
    // Builds the key as a dot followed by the lowercased ASCII text, so "MP3", ".mp3" and ".Mp3"
    // all become ".mp3" and give at_Mp3. An empty input becomes "." and matches nothing, and
    // non-ASCII bytes are kept unchanged.
    std::string ext;
    if (aExtension.empty() || aExtension.front() != '.') ext.push_back('.');
    for (char c : aExtension)
        ext.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    for (const auto& e : kExtensions)
        if (e.extension == ext) return e.type;
    return at_Invalid;
}

} // namespace sonavo::tags
