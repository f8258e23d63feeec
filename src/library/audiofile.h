#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>

namespace sonavo::library {

class ByteReader;
class ByteWriter;

enum TAudioType : quint8
{
    at_Undef = 0,
    at_File = 1,
    at_Url = 2
};

enum TAudioFileStringIndex : quint8
{
    siOrdner = 0,
    siDateiname = 1,
    siUrlName = 2,
    siArtist = 3,
    siTitel = 4,
    siAlbum = 5,
    siGenre = 6,
    siYear = 7,
    siFileAge = 8,
};
inline constexpr int AudioFileStringCount = 9;

enum TMyAudioError : quint8
{
    AUDIOERR_None,
    AUDIO_FILEERR_NoFile,
    AUDIO_FILEERR_FOpenCrt,
    AUDIO_FILEERR_FOpenR,
    AUDIO_FILEERR_FOpenRW,
    AUDIO_FILEERR_FOpenW,
    AUDIO_FILEERR_SRead,
    AUDIO_FILEERR_SWrite,
    AUDIO_ID3ERR_Cache,
    AUDIO_ID3ERR_NoTag,
    AUDIO_ID3ERR_Invalid_Header,
    AUDIO_ID3ERR_Compression,
    AUDIO_ID3ERR_Unclassified,
    AUDIO_MPEGERR_NoFrame,
    AUDIO_OVErr_InvalidFirstPageHeader,
    AUDIO_OVErr_InvalidFirstPage,
    AUDIO_OVErr_InvalidSecondPageHeader,
    AUDIO_OVErr_InvalidSecondPage,
    AUDIO_OVErr_CommentTooLarge,
    AUDIO_OVErr_BackupFailed,
    AUDIO_OVErr_DeleteBackupFailed,
    AUDIO_FlacErr_InvalidFlacFile,
    AUDIO_FlacErr_MetaDataTooLarge,
    AUDIO_ApeErr_InvalidApeFile,
    AUDIO_ApeErr_InvalidApeTag,
    AUDIO_M4aErr_Invalid_TopLevelAtom,
    AUDIO_M4aErr_Invalid_UDTA,
    AUDIO_M4aErr_Invalid_METAVersion,
    AUDIO_M4aErr_Invalid_MDHD,
    AUDIO_M4aErr_Invalid_STSD,
    AUDIO_M4aErr_Invalid_STCO,
    AUDIO_M4aErr_Invalid_STBL,
    AUDIO_M4aErr_Invalid_TRAK,
    AUDIO_M4aErr_Invalid_MDIA,
    AUDIO_M4aErr_Invalid_MINF,
    AUDIO_M4aErr_Invalid_MOOV,
    AUDIO_M4aErr_Invalid_DuplicateUDTA,
    AUDIO_M4aErr_Invalid_DuplicateTRAK,
    AUDIOERR_UnsupportedMediaFile,
    AUDIOERR_EditingDenied,
    AUDIOERR_DriveNotReady,
    AUDIOERR_NoAudioTrack,
    AUDIOERR_ReplayGain_TooManyChannels,
    AUDIOERR_ReplayGain_InitGainAnalysisError,
    AUDIOERR_ReplayGain_AlbumGainFreqChanged,
    AUDIOERR_Unknown,
};

// The tag reader's result code (sonavo::tags::TAudioError, 0 to 47) as the record's result.
TMyAudioError MapAudioError(int aTagError);

// Play time of a file as the audio engine measures it (decoded length). The engine provides the
// real one; until one is set, records fall back to the tag reader's duration.
class TDurationProbe
{
public:
    virtual ~TDurationProbe() = default;
    // Length in seconds, or a negative value when the file cannot be opened as a stream.
    virtual double LengthSeconds(const QString& aFilename) = 0;
};
// Sets the process-wide probe (not owned; nullptr removes it). Set it before any job thread runs.
void SetDurationProbe(TDurationProbe* aProbe);
TDurationProbe* DurationProbe();

// Whether a file may become a library entry by its content. Tracker modules (.mod, .xm, .it, .s3m,
// .mtm, .umx) share their extensions with text and other files, so theirs must carry the format's
// signature; every other file, and one that cannot be read, is taken by its extension.
bool HasAudioSignature(const QString& aFilename);

// Whether a character separates folders in a path on this platform.
bool IsPathDelimiter(QChar c);

QString DauerToString(qint64 s);
// The year of a tag's year or date text: the leading four digits of a date ("2004-05-01",
// "2004-05-01T07:00:00Z", "2004/05"), else the text read as a whole number, "0" when it is none.
QString YearFromTagText(const QString& s);
QString ValidFilename(const QString& s);
// Days since 30 Dec 1899 (fraction = time of day, local time), and back.
double DateTimeToFileAge(const QDateTime& dt);
QDateTime FileAgeToDateTime(double age);
// The file age of a file (local time, milliseconds), or false when the path is no regular file whose
// time can be read. One stat and one local-time conversion: the scan and the refresh ask this for
// every file.
bool FileAgeOfFile(const QString& path, double& age);

// The texts of the record read last from a stream, kept while reading a run of records so that a
// text stored with the same bytes as in the record before (folder, artist, album, genre, year) is
// shared instead of decoded again. The byte spans point into the reader's block.
struct TStreamTexts
{
    struct Slot
    {
        quint8 Encoding = 0;
        const char* Bytes = nullptr;
        quint32 Length = 0;
        QString Text;
    };
    Slot Folder, Artist, Album, Genre;
    bool HasYear = false;
    quint16 Year = 0;
    QString YearText;
};

// One entry of library, playlist or clipboard: a file on disk or an internet radio station.
class TAudioFile
{
public:
    TAudioFile();
    TAudioFile(const TAudioFile& aAudioFile); // Create(AAudioFile)
    TAudioFile& operator=(const TAudioFile&) = delete;
    ~TAudioFile() = default;

    void Clear();
    void Assign(const TAudioFile& aAudioFile);

    QString GetString(TAudioFileStringIndex aIndex) const;
    const QString& StringSlot(TAudioFileStringIndex aIndex) const { return FStrings[aIndex]; }
    void SetString(TAudioFileStringIndex aIndex, const QString& aValue) { FStrings[aIndex] = aValue; }

    const QString& AudioDataString() const { return FAudioDataString; }
    QString Pfad() const;
    void SetPfad(const QString& aValue);
    const QString& Ordner() const { return FStrings[siOrdner]; }
    const QString& Dateiname() const { return FStrings[siDateiname]; }
    const QString& UrlName() const { return FStrings[siUrlName]; }
    void SetUrlName(const QString& v) { FStrings[siUrlName] = v; }
    const QString& Artist() const { return FStrings[siArtist]; }
    void SetArtist(const QString& v) { FStrings[siArtist] = v; }
    const QString& Titel() const { return FStrings[siTitel]; }
    void SetTitel(const QString& v) { FStrings[siTitel] = v; }
    const QString& Album() const { return FStrings[siAlbum]; }
    void SetAlbum(const QString& v) { FStrings[siAlbum] = v; }
    const QString& Genre() const { return FStrings[siGenre]; }
    void SetGenre(const QString& v) { FStrings[siGenre] = v; }
    const QString& Year() const { return FStrings[siYear]; }
    void SetYear(const QString& v) { FStrings[siYear] = v; }
    qint32 Dauer() const { return FDauer; }
    void SetDauer(qint32 v) { FDauer = v; }
    qint32 Size() const { return FFileSize; }
    void SetSize(qint32 v) { FFileSize = v; }
    double FileAge() const { return FFileAge; }
    void SetFileAge(double v) { FFileAge = v; }
    TAudioType AudioType() const { return FAudioType; }
    void SetAudioType(TAudioType v) { FAudioType = v; }
    bool IsFile() const { return FAudioType == at_File; }
    bool IsUrl() const { return FAudioType == at_Url; }

    QString Extension() const;
    QString FileAgeString() const { return GetString(siFileAge); }
    QString FileAgeSortString() const;
    QString NonEmptyTitle() const;
    QString FilenameForUSBCopy() const;

    // Moves the entry from one volume root to another: when Ordner begins with aOldRoot, that
    // prefix becomes aNewRoot (on Windows both are drive letters).
    void SetNewDriveChar(const QString& aOldRoot, const QString& aNewRoot);

    void UpdateAudioDataString();
    TMyAudioError GetAudioData(const QString& AFilename, const QString& AUrlName = QString());
    void ClearTagData();
    void FillDataFromFilename();
    qint32 GetBassDauer(qint32 aFallback) const;

    // Appends one stream record; returns the bytes written including the size field.
    qint32 SaveToStream(ByteWriter& aStream, const QString& aPath = QString()) const;
    qint32 LoadSizeInfoFromStream(ByteReader& aStream);
    // Reads tagged fields up to the end tag; false when the record was damaged (fields read
    // before the damage keep their values).
    bool LoadDataFromStream(ByteReader& aStream, TStreamTexts* aShared = nullptr);
    bool LoadFromStream(ByteReader& aStream, TStreamTexts* aShared = nullptr);

private:
    bool LoadPathShared(ByteReader& aStream, TStreamTexts& aShared);
    TAudioType FAudioType = at_Undef;
    QString FAudioDataString;
    std::array<QString, AudioFileStringCount> FStrings;
    qint32 FDauer = 0;
    qint32 FFileSize = 0;
    double FFileAge = 40300.0;
};

} // namespace sonavo::library
