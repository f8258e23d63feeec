/*
 * Turns the kernel's mount table into the list of volumes a user would see, each with kind,
 * device, label, UUID, USB flag and a 32-bit serial. parseMountInfo splits the text into entries,
 * isUserVolume drops pseudo, system and single-file mounts, and volumeOfMount looks each remaining
 * mount up in sysfs and in the udev by-uuid and by-label link folders under the VolumeSystem's
 * roots. volumeOfPath then maps a path to the volume with the longest matching root, and
 * rootVolumeByStat builds the root volume from stat and statfs instead of the table.
 */
#include "platform/volumes.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace sonavo::platform {

namespace {
// File system types that never count as user volumes.
const std::set<QString> pseudoTypes = {
    QStringLiteral("proc"),        QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
    QStringLiteral("devpts"),      QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
    QStringLiteral("securityfs"),  QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
    QStringLiteral("pstore"),      QStringLiteral("bpf"),         QStringLiteral("configfs"),
    QStringLiteral("fusectl"),     QStringLiteral("mqueue"),      QStringLiteral("hugetlbfs"),
    QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
    QStringLiteral("rpc_pipefs"),  QStringLiteral("nsfs"),        QStringLiteral("selinuxfs"),
    QStringLiteral("nfsd"),        QStringLiteral("squashfs"),    QStringLiteral("fuse.gvfsd-fuse"),
    QStringLiteral("fuse.portal"), QStringLiteral("fuse.lxcfs"),
};

// Types classed as VolumeKind::Network; for these the serial hashes the source rather than the
// mount point.
const std::set<QString> networkTypes = {
    QStringLiteral("nfs"),
    QStringLiteral("nfs4"),
    QStringLiteral("cifs"),
    QStringLiteral("smb3"),
    QStringLiteral("smbfs"),
    QStringLiteral("ncpfs"),
    QStringLiteral("afs"),
    QStringLiteral("9p"),
    QStringLiteral("ceph"),
    QStringLiteral("glusterfs"),
    QStringLiteral("lustre"),
    QStringLiteral("davfs"),
    QStringLiteral("fuse.sshfs"),
    QStringLiteral("fuse.rclone"),
    QStringLiteral("fuse.s3fs"),
    QStringLiteral("fuse.davfs"),
    QStringLiteral("fuse.glusterfs"),
};

// True for the folder itself or anything inside it; "/device" is not below "/dev".
bool below(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isRamType(const QString& type)
{
    return type == QLatin1String("tmpfs") || type == QLatin1String("ramfs");
}

// At most 256 bytes, trimmed; empty when the file cannot be opened.
QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

// udev writes unsafe bytes of labels in link names as \xHH.
QString decodeUdevName(const QString& name)
{
    // Works on UTF-8 bytes, so escaped bytes can join into one multi-byte character; "\x20"
    // becomes a space. An escape without two valid hex digits is copied unchanged.
    QByteArray bytes = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bool ok = false;
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes[i]);
    }
    return QString::fromUtf8(out);
}

// Block device name -> link name, from a folder of udev links (by-uuid, by-label).
std::map<QString, QString> deviceLinks(const QString& folder)
{
    std::map<QString, QString> result;
    const QDir dir(folder);
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (!link.isSymLink()) continue;
        const QString device = QFileInfo(link.symLinkTarget()).fileName();
        // Keyed by the link target's file name, such as "sda1"; emplace keeps the first link found
        // for a device.
        if (!device.isEmpty()) result.emplace(device, decodeUdevName(link.fileName()));
    }
    return result;
}

struct BlockDevice
{
    QString name;
    QString sysPath; // canonical sysfs folder of the device
};

BlockDevice blockDevice(const MountEntry& m, const VolumeSystem& system)
{
    // A nonzero major is looked up through /dev/block/<major>:<minor> below sysRoot, whose
    // canonical target is the device's sysfs folder.
    if (m.major != 0) {
        const QString link = system.sysRoot + QStringLiteral("/dev/block/%1:%2").arg(m.major).arg(m.minor);
        const QString target = QFileInfo(link).canonicalFilePath();
        if (!target.isEmpty()) return {QFileInfo(target).fileName(), target};
    }
    // Some file systems (btrfs, fuseblk) show an anonymous device number: use the source.
    if (m.source.startsWith(QLatin1String("/dev/"))) {
        // Resolves links such as a mapper name to the real device before looking in /class/block;
        // a missing sysfs folder leaves sysPath empty.
        QString real = QFileInfo(m.source).canonicalFilePath();
        const QString name = QFileInfo(real.isEmpty() ? m.source : real).fileName();
        const QString target =
            QFileInfo(system.sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
        return {name, target};
    }
    return {};
}

// The whole disk of a partition's sysfs folder.
QString diskFolder(const QString& deviceFolder)
{
    // A partition's sysfs folder holds a "partition" file and sits inside the folder of its disk.
    if (QFileInfo::exists(deviceFolder + QStringLiteral("/partition")))
        return QFileInfo(deviceFolder).absolutePath();
    return deviceFolder;
}

bool belowUsb(const QString& deviceFolder, const VolumeSystem& system, int depth = 0)
{
    // depth bounds the recursion through slaves/ to a few levels.
    if (deviceFolder.isEmpty() || depth > 4) return false;
    const QString top = QFileInfo(system.sysRoot).canonicalFilePath();
    // Only folders inside the canonical sysfs root are followed, so the upward walk ends at it.
    if (top.isEmpty() || !deviceFolder.startsWith(top + QLatin1Char('/'))) return false;
    // Climbs one parent at a time until the sysfs root; a subsystem link named "usb" on any
    // ancestor marks the device as USB.
    for (QString dir = deviceFolder; dir.size() > top.size(); dir = QFileInfo(dir).absolutePath()) {
        const QFileInfo subsystem(dir + QStringLiteral("/subsystem"));
        if (subsystem.isSymLink() && QFileInfo(subsystem.symLinkTarget()).fileName() == QLatin1String("usb"))
            return true;
    }
    // Mapped devices (encrypted sticks, LVM) sit on top of the devices in slaves/.
    const QDir slaves(deviceFolder + QStringLiteral("/slaves"));
    for (const QFileInfo& slave :
         slaves.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (belowUsb(slave.canonicalFilePath(), system, depth + 1)) return true;
    return false;
}

VolumeKind kindOf(const MountEntry& m, const BlockDevice& device)
{
    // Checks in a fixed order: network type, then RAM file systems or zram/ram devices, then sysfs
    // attributes; a device with no sysfs folder is CdRom only by its "sr" name, else Fixed.
    if (networkTypes.count(m.fsType)) return VolumeKind::Network;
    if (isRamType(m.fsType) || device.name.startsWith(QLatin1String("zram")) ||
        device.name.startsWith(QLatin1String("ram")))
        return VolumeKind::RamDisk;
    if (device.sysPath.isEmpty())
        return device.name.startsWith(QLatin1String("sr")) ? VolumeKind::CdRom : VolumeKind::Fixed;
    const QString disk = diskFolder(device.sysPath);
    // device/type and removable are read from the whole disk's folder, so a partition gets the
    // kind of its disk.
    if (device.name.startsWith(QLatin1String("sr")) ||
        readSmallFile(disk + QStringLiteral("/device/type")) == QLatin1String("5"))
        return VolumeKind::CdRom;
    if (readSmallFile(disk + QStringLiteral("/removable")) == QLatin1String("1"))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}
} // namespace

QString volumeKindName(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::NoRoot:
        return QStringLiteral("noroot");
    case VolumeKind::Removable:
        return QStringLiteral("removable");
    case VolumeKind::Fixed:
        return QStringLiteral("fixed");
    case VolumeKind::Network:
        return QStringLiteral("network");
    case VolumeKind::CdRom:
        return QStringLiteral("cdrom");
    case VolumeKind::RamDisk:
        return QStringLiteral("ram");
    case VolumeKind::Unknown:
        break;
    }
    // Reached for Unknown and for any value the switch does not list.
    return QStringLiteral("unknown");
}

QString volumeKindText(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::NoRoot:
        return QStringLiteral("No root");
    case VolumeKind::Removable:
        return QStringLiteral("Removable drive");
    case VolumeKind::Fixed:
        return QStringLiteral("Harddisk");
    case VolumeKind::Network:
        return QStringLiteral("Shared directory");
    case VolumeKind::CdRom:
        return QStringLiteral("CDROM");
    case VolumeKind::RamDisk:
        return QStringLiteral("RAMDisk");
    case VolumeKind::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// Undoes the kernel's three-digit octal escapes, whose first digit 0 to 3 keeps the byte in range:
// "\040" becomes 32, a space. Other backslashes are kept.
QString decodeMountField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.append(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

std::vector<MountEntry> parseMountInfo(QByteArrayView text)
{
    std::vector<MountEntry> result;
    // fromRawData wraps the caller's bytes without copying; the split copies each line out.
    const QList<QByteArray> lines = QByteArray::fromRawData(text.data(), text.size()).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        qsizetype dash = -1;
        // The separator is searched from field 6, after the six fixed fields, since optional
        // fields may come before it.
        for (qsizetype i = 6; i < f.size(); ++i)
            if (f[i] == "-") {
                dash = i;
                break;
            }
        // Lines with no separator or fewer than two fields after it, such as the empty text after
        // the last newline, are skipped.
        if (dash < 0 || dash + 2 >= f.size()) continue;
        MountEntry m;
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
        m.id = f[0].toInt(&ok1);
        m.parentId = f[1].toInt(&ok2);
        const QList<QByteArray> numbers = f[2].split(':');
        if (numbers.size() != 2) continue;
        m.major = numbers[0].toUInt(&ok3);
        m.minor = numbers[1].toUInt(&ok4);
        // Unparsable numbers or a mount point not starting with '/' drop the line.
        if (!ok1 || !ok2 || !ok3 || !ok4 || f[4].isEmpty() || f[4][0] != '/') continue;
        m.root = decodeMountField(f[3]);
        m.mountPoint = decodeMountField(f[4]);
        m.options = decodeMountField(f[5]);
        m.fsType = decodeMountField(f[dash + 1]);
        m.source = decodeMountField(f[dash + 2]);
        // Super options may be missing; they then stay empty.
        if (dash + 3 < f.size()) m.superOptions = decodeMountField(f[dash + 3]);
        // The kernel never writes a NUL; a path with one could name no file.
        if (m.root.contains(QChar(0)) || m.mountPoint.contains(QChar(0)) || m.source.contains(QChar(0)))
            continue;
        result.push_back(std::move(m));
    }
    return result;
}

bool isUserVolume(const MountEntry& m)
{
    if (pseudoTypes.count(m.fsType)) return false;
    const QString& at = m.mountPoint;
    if (below(at, QStringLiteral("/proc")) || below(at, QStringLiteral("/sys")) ||
        below(at, QStringLiteral("/dev")))
        return false;
    // An overlay counts only when mounted at "/".
    if (m.fsType == QLatin1String("overlay")) return at == QLatin1String("/");
    // tmpfs or ramfs below /run is hidden; elsewhere, such as /tmp, it is kept.
    if (isRamType(m.fsType) && below(at, QStringLiteral("/run"))) return false;
    // A bind mount of a single file (as containers do for /etc/hosts) is no volume.
    if (m.root != QLatin1String("/")) {
        const QFileInfo info(at);
        // Checked only for bind mounts of a subpath; a mount point that does not exist is kept.
        if (info.exists() && !info.isDir()) return false;
    }
    return true;
}

quint32 serialFromText(const QString& text)
{
    // Each UTF-8 byte is xored in, then the hash is multiplied by a fixed constant with 32-bit
    // wraparound, so equal text gives equal serials across runs.
    quint32 hash = 2166136261u;
    for (const char c : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

quint32 serialFromUuid(const QString& uuid)
{
    QString hex = uuid;
    hex.remove(QLatin1Char('-'));
    bool allHex = !hex.isEmpty();
    for (const QChar c : hex)
        allHex = allHex && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                            (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')));
    // An empty or non-hex UUID is hashed as text instead.
    if (!allHex) return serialFromText(uuid);
    // With the dashes removed, a 16-digit UUID keeps its last 8 digits; other lengths xor 8-digit
    // groups counted from the right: "1234-ABCD" gives 0x1234ABCD, a 32-digit UUID the xor of its
    // four groups.
    if (hex.size() == 16) hex = hex.right(8);
    quint32 serial = 0;
    for (qsizetype end = hex.size(); end > 0; end -= 8) {
        const qsizetype start = std::max<qsizetype>(0, end - 8);
        serial ^= hex.mid(start, end - start).toUInt(nullptr, 16);
    }
    return serial;
}

quint32 driveSerialOf(quint32 serial, const QString& fsRoot)
{
    // For a bind mount of a subfolder the serial is xored with the hash of that folder, so two
    // folders of one file system differ; the whole file system keeps its own serial.
    if (fsRoot.isEmpty() || fsRoot == QLatin1String("/")) return serial;
    return serial ^ serialFromText(fsRoot);
}

std::optional<QByteArray> VolumeSystem::readMountInfo() const
{
    // An injected reader replaces the file; nullopt means the table could not be read.
    if (mountInfo) return mountInfo();
    QFile file(mountInfoPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

namespace {

using DeviceLinks = std::map<QString, QString>;

Volume volumeOfMount(const MountEntry& m, const VolumeSystem& system, const DeviceLinks& uuids,
                     const DeviceLinks& labels)
{
    Volume v;
    v.root = withTrailingSlash(QDir::cleanPath(m.mountPoint)); // as volumeOfPath sees paths
    v.fsType = m.fsType;
    // An empty mount root counts as the whole file system.
    v.fsRoot = m.root.isEmpty() ? QStringLiteral("/") : m.root;
    v.source = m.source;
    const BlockDevice device = blockDevice(m, system);
    v.device = device.name;
    v.kind = kindOf(m, device);
    // The UUID and label lookups and USB detection are skipped for mounts with no block device.
    if (!device.name.isEmpty()) {
        if (const auto it = uuids.find(device.name); it != uuids.end()) v.uuid = it->second;
        if (const auto it = labels.find(device.name); it != labels.end()) v.label = it->second;
        v.usb = belowUsb(device.sysPath, system);
    }
    v.serialFromUuid = !v.uuid.isEmpty();
    // A UUID gives a serial tied to the file system wherever it is mounted; without one, network
    // volumes hash their source and the rest their mount point.
    if (v.serialFromUuid)
        v.serial = serialFromUuid(v.uuid);
    else
        v.serial = serialFromText(v.kind == VolumeKind::Network ? v.source : v.root);
    return v;
}

// The mount table's type name of a file system statfs reports, for the kinds that matter here.
QString fsTypeOfMagic(unsigned long magic)
{
    static const std::map<unsigned long, const char*> names = {
        {0xEF53, "ext4"},      {0x9123683E, "btrfs"},   {0x58465342, "xfs"},      {0x01021994, "tmpfs"},
        {0x858458F6, "ramfs"}, {0x794C7630, "overlay"}, {0x6969, "nfs"},          {0xFF534D42, "cifs"},
        {0xFE534D42, "smb3"},  {0x01021997, "9p"},      {0x4D44, "vfat"},         {0x2011BAB0, "exfat"},
        {0x5346544E, "ntfs"},  {0x65735546, "fuse"},    {0x73717368, "squashfs"}, {0x2FC12FC1, "zfs"},
        {0xF2F52010, "f2fs"},  {0x3153464A, "jfs"},
    };
    // Any magic not listed gives an empty type.
    const auto it = names.find(magic);
    return it == names.end() ? QString() : QString::fromLatin1(it->second);
}

} // namespace

std::vector<Volume> volumesFromMountInfo(QByteArrayView mountInfo, const VolumeSystem& system)
{
    // The udev link folders are read once per call and shared by every mount.
    const auto uuids = deviceLinks(system.devDiskRoot + QStringLiteral("/by-uuid"));
    const auto labels = deviceLinks(system.devDiskRoot + QStringLiteral("/by-label"));
    std::vector<Volume> volumes;
    for (const MountEntry& m : parseMountInfo(mountInfo)) {
        if (!isUserVolume(m)) continue;
        Volume v = volumeOfMount(m, system, uuids, labels);
        // A later mount on the same point hides the earlier one.
        std::erase_if(volumes, [&](const Volume& old) { return old.root == v.root; });
        volumes.push_back(std::move(v));
    }
    return volumes;
}

Volume rootVolumeByStat(const VolumeSystem& system)
{
    MountEntry m;
    m.root = QStringLiteral("/");
    m.mountPoint = QStringLiteral("/");
    struct stat st
    {
    };
    // When stat fails the device numbers are not set, and with an empty source blockDevice has no
    // /dev path to fall back on.
    if (::stat("/", &st) == 0) {
        m.major = ::major(st.st_dev);
        m.minor = ::minor(st.st_dev);
    }
    struct statfs fs
    {
    };
    // A failing statfs or an unlisted file system leaves the type empty.
    if (::statfs("/", &fs) == 0) m.fsType = fsTypeOfMagic(static_cast<unsigned long>(fs.f_type));
    const auto uuids = deviceLinks(system.devDiskRoot + QStringLiteral("/by-uuid"));
    const auto labels = deviceLinks(system.devDiskRoot + QStringLiteral("/by-label"));
    return volumeOfMount(m, system, uuids, labels);
}

std::optional<std::vector<Volume>> connectedVolumes(const VolumeSystem& system)
{
    const auto text = system.readMountInfo();
    // nullopt, unlike an empty list, means the table could not be read.
    if (!text) return std::nullopt;
    return volumesFromMountInfo(*text, system);
}

std::optional<Volume> volumeOfPath(const QString& path, const std::vector<Volume>& volumes)
{
    if (path.isEmpty()) return std::nullopt;
    // Made absolute against the current directory, cleaned and given a trailing slash, so
    // "/mnt/usb" matches the root "/mnt/usb/".
    const QString full = withTrailingSlash(QDir::cleanPath(QDir(path).absolutePath()));
    const Volume* best = nullptr;
    for (const Volume& v : volumes)
        if (full.startsWith(v.root) && (!best || v.root.size() > best->root.size())) best = &v;
    if (!best) return std::nullopt;
    return *best;
}

bool volumeReady(const QString& root)
{
    if (root.isEmpty()) return false;
    struct statvfs st
    {
    };
    // Ready only means statvfs on the root succeeds; free space is not checked.
    return ::statvfs(QFile::encodeName(root).constData(), &st) == 0;
}

QStringList usbVolumeRoots(const std::vector<Volume>& volumes)
{
    QStringList roots;
    for (const Volume& v : volumes)
        if (v.usb) roots.append(v.root);
    return roots;
}

} // namespace sonavo::platform
