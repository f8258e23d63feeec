#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sonavo::platform {
struct VolumeSystem;
}

namespace sonavo::library {

class ByteReader;
class ByteWriter;

// One connected volume as the system reports it.
struct TVolumeInfo
{
    QString Root;          // mount root with trailing delimiter
    bool Queryable = true; // label and serial number could be read
    quint32 Serial = 0;
    QString Label;
    int Kind = 0; // 0 unknown, 1 no root, 2 removable, 3 hard disk, 4 shared, 5 CD-ROM, 6 RAM disk
};

// The system's volumes. The default asks the platform layer; tests install a fake.
class TVolumeSource
{
public:
    virtual ~TVolumeSource() = default;
    // Connected volumes in the system's order.
    virtual QList<TVolumeInfo> Volumes() = 0;
    // Whether the volume answers a size query.
    virtual bool IsReady(const QString& aRoot) = 0;
    // Whether the volume sits on a USB bus.
    virtual bool IsUsb(const QString& aRoot) = 0;
};
// The process-wide source (not owned; nullptr restores the platform's). Set before jobs run.
void SetVolumeSource(TVolumeSource* aSource);
TVolumeSource& VolumeSource();
// A source reading the given mount table, sysfs and udev folders instead of the system's.
std::unique_ptr<TVolumeSource> MakePlatformVolumeSource(const platform::VolumeSystem& aSystem);

// A drive that holds library entries: a mounted volume identified by its serial number.
class TDrive
{
public:
    QString Drive; // root, e.g. '/media/usb/' (on Windows 'E:\')
    QString Name;  // volume label or "Unknown"
    QString Typ;   // kind text
    quint32 SerialNr = 0;
    QString OldChar; // root before the last re-attaching (not stored)
    qint32 ID = 0;   // position in the drive block of the last save

    // Fills the drive from the connected volume at root s; an empty s does nothing.
    void GetInfo(const QString& s);
    void Assign(const TDrive& aDrive);
    void SaveToStream(ByteWriter& aStream) const;
    bool LoadFromStream(ByteReader& aStream);
};
using TDriveList = QList<TDrive>;

// Kind text of a drive type number ("Harddisk" for 3; "Unknown" outside 0 to 6).
QString DriveTypeText(int aKind);
// Serial number used when a volume cannot be queried: the letter's code on Windows, a stable hash
// of the root elsewhere (every root here starts with the same character).
quint32 FallbackSerial(const QString& aRoot);

// Every connected volume as a drive, in the system's order.
TDriveList GetConnectedDrives();
// Root of the connected volume holding a path (longest root that is a prefix), or empty.
QString VolumeRootOfPath(const QString& aPath);
// Whether the drive of a path answers a size query.
bool DriveReady(const QString& aPath);
// Roots of the connected drives that are ready.
QStringList GetReadyDrives();
// Roots of the connected USB drives.
QStringList GetUsbDrives();

// Whether a folder has no drive (a network path); such entries are stored under reference -1.
bool IsNetworkPath(const QString& aFolder);
// The drive root of a local folder that no connected volume holds: the root of its file system
// ("/", on Windows its drive letter's root), so that its entries are never without a drive.
QString RootOfUnlistedFolder(const QString& aFolder);

// Lookups in a drive list; -1 when none matches.
int FindDriveBySerial(const TDriveList& aList, quint32 aSerial);
int FindDriveByRoot(const TDriveList& aList, const QString& aRoot);
int FindDriveByOldRoot(const TDriveList& aList, const QString& aOldRoot);
// The drive whose root is the longest prefix of a folder (its Drive, or its OldChar).
int FindDriveOfFolder(const TDriveList& aList, const QString& aFolder, bool aByOldRoot = false);

// Whether the files of remembered drive i are still at their paths (see DriveHoldsFiles).
using TDriveHoldsFiles = std::function<bool(int aIndex)>;

// Matches remembered drives with the connected ones. A drive keeps the connected volume with its
// serial number and its root; a fixed drive whose root holds its files still stays there, bound to
// the volume found there now (a library taken to a new computer, a reinstalled system); otherwise
// it follows its serial number to another root, or is moved away from a root another volume took.
// The result keeps the order of aRemembered.
TDriveList ReattachDrives(const TDriveList& aRemembered, const TDriveList& aConnected,
                          const TDriveHoldsFiles& aHoldsFiles = {});

// A few of a drive's entry paths (in path order) to check whether its files are still there:
// the first, the middle and the last one.
QStringList SampleFilesOfDrive(const QStringList& aPaths);
// Whether any of the paths is an existing file.
bool AnyFileExists(const QStringList& aPaths);

} // namespace sonavo::library
