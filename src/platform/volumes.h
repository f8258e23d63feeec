#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Connected volumes: what the program calls drives. A volume is a mounted file system; its root
// (the mount point) takes the place of a drive letter.
namespace sonavo::platform {

// The kinds in the numbering of the Windows drive types the library file stores.
enum class VolumeKind
{
    Unknown = 0,
    NoRoot = 1,
    Removable = 2,
    Fixed = 3,
    Network = 4,
    CdRom = 5,
    RamDisk = 6
};

// Short English name for scripts: "unknown", "noroot", "removable", "fixed", "network", "cdrom", "ram".
QString volumeKindName(VolumeKind kind);
// The drive kind texts of the program's drive records: "Unknown", "No root", "Removable drive",
// "Harddisk", "Shared directory", "CDROM", "RAMDisk".
QString volumeKindText(VolumeKind kind);

// One line of /proc/self/mountinfo, with the octal escapes (\040 for a blank, ...) decoded.
struct MountEntry
{
    int id = 0;
    int parentId = 0;
    quint32 major = 0;
    quint32 minor = 0;
    QString root;       // the folder of the file system that is mounted (not "/" for bind mounts)
    QString mountPoint; // without trailing '/'
    QString options;
    QString fsType;
    QString source;
    QString superOptions;
};

// Malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(QByteArrayView text);
// Decodes the \ooo escapes of a mountinfo field; the bytes are UTF-8.
QString decodeMountField(QByteArrayView field);

// Whether a mount is a volume a user keeps files on. Left out: kernel and pseudo file systems
// (proc, sysfs, cgroup, devpts, debugfs, ...), read-only images (squashfs: snaps), overlay except as
// the root of a container, everything mounted below /proc, /sys and /dev, tmpfs/ramfs below /run
// (tmpfs at /tmp and elsewhere stays, as a RAM disk), and bind mounts of a single file.
bool isUserVolume(const MountEntry& mount);

// A file system's serial for the mount of its folder fsRoot: the serial itself for "/" (so a whole
// file system keeps the number Windows shows), else mixed with serialFromText(fsRoot).
quint32 driveSerialOf(quint32 serial, const QString& fsRoot);

struct Volume
{
    QString root;       // mount point with trailing '/'
    quint32 serial = 0; // see serialFromUuid; serialFromText of the source or root without UUID
    // The folder of the file system mounted at root: "/" for a whole file system, the sub-volume
    // ("/@home") or the bound folder otherwise.
    QString fsRoot = QStringLiteral("/");
    bool serialFromUuid = false;
    QString label; // empty when the file system has none
    VolumeKind kind = VolumeKind::Unknown;
    bool usb = false; // the block device sits below a USB bus
    QString fsType;
    QString source; // the mount source (device or share)
    QString device; // block device name ("sdb1", "dm-0"), empty if none
    QString uuid;   // file system UUID as udev shows it, empty if unknown

    // The label as the drive records show it: "Unknown" when there is none.
    QString driveName() const { return label.isEmpty() ? QStringLiteral("Unknown") : label; }
    // The serial number of the drive records: the file system's serial, told apart for each folder
    // of it that is mounted (btrfs sub-volumes and bind mounts share the file system's UUID).
    quint32 driveSerial() const { return driveSerialOf(serial, fsRoot); }
    bool operator==(const Volume&) const = default;
};

// Serial number of a file system UUID, stable across runs and machines:
// - 8 hex digits ("1A2B-3C4D": FAT, exFAT) are the number itself, the serial Windows shows;
// - 16 hex digits (NTFS, also ISO 9660 dates) give their low 32 bits, the serial Windows shows;
// - other hex UUIDs (ext4, btrfs, xfs: 32 digits) give the XOR of their 32-bit groups, counted from
//   the right; '-' is ignored and case does not matter;
// - anything else gives serialFromText of the text.
quint32 serialFromUuid(const QString& uuid);
// FNV-1a (32 bit) of the UTF-8 bytes: the serial of volumes without UUID (network shares by source,
// others by root).
quint32 serialFromText(const QString& text);

// Where volumes are read from. Tests point it at fixture text and fixture folders.
struct VolumeSystem
{
    std::function<std::optional<QByteArray>()> mountInfo; // empty: read mountInfoPath
    QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
    QString sysRoot = QStringLiteral("/sys");          // sysfs
    QString devDiskRoot = QStringLiteral("/dev/disk"); // udev's by-uuid/ and by-label/ links

    // The mountinfo text; nothing when it cannot be read.
    std::optional<QByteArray> readMountInfo() const;
};

// The connected volumes in mount order. A mount point mounted over again counts once, with the
// file system seen there now. Nothing when the mount table cannot be read.
std::optional<std::vector<Volume>> connectedVolumes(const VolumeSystem& system = {});
// The same from mountinfo text already read.
std::vector<Volume> volumesFromMountInfo(QByteArrayView mountInfo, const VolumeSystem& system = {});

// The root file system as stat and statfs name it: its device (through sysfs and udev, as for a
// mount), its type and kind. For a mount table without "/" (a chroot, proot, some containers), where
// files outside every listed mount still lie on some volume.
Volume rootVolumeByStat(const VolumeSystem& system = {});

// The volume whose root is the longest prefix of `path` (made absolute and cleaned; the comparison
// is by whole folder names and case-sensitive).
std::optional<Volume> volumeOfPath(const QString& path, const std::vector<Volume>& volumes);

// Whether a volume answers: its size can be read (statvfs on `root`).
bool volumeReady(const QString& root);

// Roots of the volumes on a USB bus, in list order.
QStringList usbVolumeRoots(const std::vector<Volume>& volumes);

} // namespace sonavo::platform
