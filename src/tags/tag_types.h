#pragma once

#include <cstdint>
#include <string_view>

namespace sonavo::tags {

// Result of every reader; one byte, values 0 to 47. The numbers are stable: callers map them.
enum TAudioError : std::uint8_t
{
    FileErr_None = 0,
    FileErr_NoFile = 1,
    FileErr_FileCreate = 2,
    FileErr_FileOpenR = 3,
    FileErr_FileOpenRW = 4,
    FileErr_ReadOnly = 5,
    MP3ERR_StreamRead = 6,
    MP3ERR_StreamWrite = 7,
    Mp3ERR_Cache = 8,
    Mp3ERR_NoTag = 9,
    MP3ERR_Invalid_Header = 10,
    Mp3ERR_Compression = 11,
    Mp3ERR_Unclassified = 12,
    MP3ERR_NoMpegFrame = 13,
    OVErr_InvalidFirstPageHeader = 14,
    OVErr_InvalidFirstPage = 15,
    OVErr_InvalidSecondPageHeader = 16,
    OVErr_InvalidSecondPage = 17,
    OVErr_CommentTooLarge = 18,
    OVErr_BackupFailed = 19,
    OVErr_DeleteBackupFailed = 20,
    OVErr_RemovingNotSupported = 21,
    FlacErr_InvalidFlacFile = 22,
    FlacErr_MetaDataTooLarge = 23,
    FlacErr_BackupFailed = 24,
    FlacErr_DeleteBackupFailed = 25,
    FlacErr_RemovingNotSupported = 26,
    ApeErr_InvalidApeFile = 27,
    ApeErr_InvalidTag = 28,
    ApeErr_NoTag = 29,
    WmaErr_WritingNotSupported = 30,
    WavErr_WritingNotSupported = 31,
    M4AErr_64BitNotSupported = 32,
    M4aErr_Invalid_TopLevelAtom = 33,
    M4aErr_Invalid_UDTA = 34,
    M4aErr_Invalid_METAVersion = 35,
    M4aErr_Invalid_MDHD = 36,
    M4aErr_Invalid_STSD = 37,
    M4aErr_Invalid_STCO = 38,
    M4aErr_Invalid_STBL = 39,
    M4aErr_Invalid_TRAK = 40,
    M4aErr_Invalid_MDIA = 41,
    M4aErr_Invalid_MINF = 42,
    M4aErr_Invalid_MOOV = 43,
    M4aErr_Invalid_DuplicateUDTA = 44,
    M4aErr_Invalid_DuplicateTRAK = 45,
    M4aErr_RemovingNotSupported = 46,
    FileErr_NotSupportedFileType = 47,
};
inline constexpr int AudioErrorCount = 48;

// The kind of an audio file, chosen by its extension.
enum TAudioFileType : std::uint8_t
{
    at_Invalid = 0,
    at_Mp3 = 1,
    at_Ogg = 2,
    at_Flac = 3,
    at_M4A = 4,
    at_Monkey = 5,
    at_WavPack = 6,
    at_MusePack = 7,
    at_OptimFrog = 8,
    at_TrueAudio = 9,
    at_Wma = 10,
    at_Wav = 11,
};
inline constexpr int AudioFileTypeCount = 12;

// The identifier of a result code ("Mp3ERR_NoTag"); "" for a value outside 0 to 47.
std::string_view AudioErrorName(TAudioError aError);
// The display name of a kind ("MPEG Audio"); "Invalid Audiofile" for at_Invalid and unknown values.
std::string_view AudioFileTypeName(TAudioFileType aType);
// The kind that an extension selects (with or without the dot, any case); at_Invalid when none does.
TAudioFileType AudioFileTypeFromExtension(std::string_view aExtension);

} // namespace sonavo::tags
