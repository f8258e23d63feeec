/*
 * Tests reading mounted volumes from a mount table: decoding its escaped fields, parsing its
 * lines, deriving serial numbers, building the volume list, finding the volume of a path, and
 * watching the table for changes. Fixture builds a small sysfs tree and a disk folder with by-uuid
 * and by-label links in a temporary directory. It points a VolumeSystem at them, and its mountInfo
 * function returns the fixed table below, so results don't depend on the machine. VolumeWatcher is
 * driven either by calling check() directly or by polling, and it reports added and removed
 * volumes through volumesChanged.
 */
#include "platform/volume_watcher.h"
#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace sonavo::platform;

namespace {
// A mount table with what a desktop shows: system file systems, a btrfs sub-volume, a USB stick with
// a blank in its name, a CD, a network share, an encrypted volume on a USB disk, an image, a mount
// point mounted over, a bind mount of a folder with a tab in its name, and lines to skip.
const QByteArray mountInfo = R"(1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw
20 1 0:20 / /proc rw - proc proc rw
21 1 0:21 / /sys rw - sysfs sysfs rw
22 1 0:5 / /dev rw - devtmpfs udev rw
23 1 0:25 / /run rw - tmpfs tmpfs rw
24 23 0:26 / /run/user/1000 rw - tmpfs tmpfs rw
25 1 0:27 / /tmp rw - tmpfs tmpfs rw
26 1 0:50 /@home /home rw - btrfs /dev/sda2 rw
30 1 8:17 / /media/u/My\040Stick rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw
31 1 11:0 / /media/u/AUDIO_CD ro - iso9660 /dev/sr0 ro
32 1 0:60 / /mnt/music rw - nfs4 server:/export/music rw
33 1 253:0 / /media/u/secret rw - ext4 /dev/mapper/luks-x rw
34 1 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro
35 1 0:71 / /mnt/stack rw - ext4 /dev/sda1 rw
36 35 0:72 / /mnt/stack rw - tmpfs tmpfs rw
37 1 8:1 /srv/tab\011x /mnt/tab\011x rw - ext4 /dev/sda1 rw
garbage line
38 1 8:1 / /mnt/nodash rw ext4 /dev/sda1 rw
39 1 x:1 / /mnt/badnumbers rw - ext4 /dev/sda1 rw
)";

// sysfs and udev links for the devices of the table above.
struct Fixture
{
    // Declared before system, so system is destroyed first and the folder exists as long as the
    // paths stored in system.
    QTemporaryDir dir;
    VolumeSystem system;

    Fixture()
    {
        const QString sys = dir.path() + QStringLiteral("/sys");
        // sda is an ATA disk, sdb a stick and sdc a disk, both under usb2, sr0 the CD drive, and
        // dm-0 the mapped encrypted volume.
        const QString ata = sys + QStringLiteral("/devices/pci0/ata1/host0/block/sda");
        const QString usb = sys + QStringLiteral("/devices/pci0/usb2");
        const QString stick = usb + QStringLiteral("/2-1/host6/block/sdb");
        const QString usbDisk = usb + QStringLiteral("/2-2/host7/block/sdc");
        const QString cd = sys + QStringLiteral("/devices/pci0/ata2/host1/block/sr0");
        const QString dm = sys + QStringLiteral("/devices/virtual/block/dm-0");
        for (const QString& d : {ata + "/sda1", ata + "/sda2", stick + "/sdb1", usbDisk + "/sdc1", cd,
                                 dm + "/slaves", sys + "/bus/usb", sys + "/dev/block", sys + "/class/block"})
            QDir().mkpath(d);
        // The removable flag sits on the whole disk; the USB disk says 0 even though it hangs off
        // USB.
        file(ata + "/removable", "0");
        file(stick + "/removable", "1");
        file(usbDisk + "/removable", "0");
        file(cd + "/removable", "1");
        for (const QString& part : {ata + "/sda1", ata + "/sda2", stick + "/sdb1", usbDisk + "/sdc1"})
            file(part + "/partition", "1");
        // The subsystem link of usb2 and the dm-0 slave link to sdc1 are what tie the stick and
        // the encrypted volume to the USB controller in this tree.
        QFile::link(sys + "/bus/usb", usb + "/subsystem");
        QFile::link(usbDisk + "/sdc1", dm + "/slaves/sdc1");
        // Device numbers from the table reach the device folders through dev/block/<major:minor>,
        // and class/block gets a link by device name. sdc has no number because only its mapped
        // volume dm-0 is mounted.
        const std::pair<const char*, QString> devices[] = {{"8:1", ata + "/sda1"},
                                                           {"8:2", ata + "/sda2"},
                                                           {"8:17", stick + "/sdb1"},
                                                           {"11:0", cd},
                                                           {"253:0", dm}};
        for (const auto& [number, target] : devices) {
            QFile::link(target, sys + "/dev/block/" + number);
            QFile::link(target, sys + "/class/block/" + QFileInfo(target).fileName());
        }
        const QString disk = dir.path() + QStringLiteral("/disk");
        QDir().mkpath(disk + "/by-uuid");
        QDir().mkpath(disk + "/by-label");
        // Link names carry the UUID or the label; the relative targets are not created here. The
        // label escapes its blank the way udev does, and the volume label comes out as My Stick.
        const std::pair<const char*, const char*> links[] = {
            {"by-uuid/6f1c0d2a-93b4-4e57-a8c1-2d3e4f5a6b7c", "../../sda1"},
            {"by-uuid/0123456789ABCDEF", "../../sda2"},
            {"by-uuid/1A2B-3C4D", "../../sdb1"},
            {"by-label/My\\x20Stick", "../../sdb1"},
            {"by-uuid/2020-01-01-12-00-00-00", "../../sr0"},
            {"by-label/AUDIO_CD", "../../sr0"},
            {"by-uuid/deadbeef-0000-0000-0000-000000000001", "../../dm-0"},
        };
        for (const auto& [name, target] : links)
            QFile::link(QLatin1String(target), disk + "/" + QLatin1String(name));
        // The table is served from memory instead of a file.
        system.mountInfo = [] { return std::optional<QByteArray>(mountInfo); };
        system.sysRoot = sys;
        system.devDiskRoot = disk;
    }

    // sysfs attribute files end in a newline, so each one gets one.
    static void file(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content + "\n");
    }
};
} // namespace

TEST(Volumes, MountFieldEscapesAreDecoded)
{
    // An escape is a backslash and three octal digits, so 040 is a blank and 134 a backslash. 999
    // is not octal, and 400 octal is 256, more than one byte, so both stay as written; an escape
    // cut short also stays.
    const std::pair<QByteArray, QString> cases[] = {
        {"/media/u/My\\040Stick", QStringLiteral("/media/u/My Stick")},
        {"a\\011b\\012c\\134d", QStringLiteral("a\tb\nc\\d")},
        {"\\303\\274ber", QStringLiteral("über")}, // escaped UTF-8 bytes
        {"über", QStringLiteral("über")},
        {"end\\04", QStringLiteral("end\\04")}, // too short: kept as it is
        {"\\999\\400", QStringLiteral("\\999\\400")},
        {"", QString()},
    };
    for (const auto& [field, text] : cases)
        EXPECT_EQ(decodeMountField(field), text) << field.toStdString();
}

TEST(Volumes, MountInfoLinesAreParsed)
{
    const auto mounts = parseMountInfo(mountInfo);
    ASSERT_EQ(mounts.size(), 16u); // the three bad lines are skipped
    // Index 8 is the ninth good line, id 30. The mount's own options are rw,nosuid; the shared and
    // master tags between them and the dash are not included.
    const MountEntry& stick = mounts[8];
    EXPECT_EQ(stick.id, 30);
    EXPECT_EQ(stick.major, 8u);
    EXPECT_EQ(stick.minor, 17u);
    EXPECT_EQ(stick.mountPoint, QStringLiteral("/media/u/My Stick"));
    EXPECT_EQ(stick.fsType, QStringLiteral("vfat"));
    EXPECT_EQ(stick.source, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(stick.options, QStringLiteral("rw,nosuid"));
    // The root field is the folder inside the file system that is mounted, here the btrfs
    // sub-volume.
    EXPECT_EQ(mounts[7].root, QStringLiteral("/@home"));
    EXPECT_TRUE(parseMountInfo("").empty());
    EXPECT_TRUE(parseMountInfo("1 0 8:1 / /a\\000b rw - ext4 /dev/sda1 rw\n").empty()); // no file has a NUL
}

TEST(Volumes, SerialNumbersDerivedFromUuids)
{
    // Dashes are dropped and the hex digits read. Eight digits are the serial itself, in either
    // case, and sixteen give the low eight. Thirty-two give the XOR of four eight-digit words:
    // 6f1c0d2a ^ 93b44e57 ^ a8c12d3e ^ 4f5a6b7c = 1b33053f. ABC, three digits, is read as 0xABC.
    const std::pair<QString, quint32> cases[] = {
        {QStringLiteral("1A2B-3C4D"), 0x1A2B3C4Du}, // FAT: the serial itself
        {QStringLiteral("1a2b-3c4d"), 0x1A2B3C4Du},
        {QStringLiteral("0123456789ABCDEF"), 0x89ABCDEFu},                     // NTFS: the low half
        {QStringLiteral("6f1c0d2a-93b4-4e57-a8c1-2d3e4f5a6b7c"), 0x1B33053Fu}, // XOR of the four words
        {QStringLiteral("ABC"), 0xABCu},
        {QStringLiteral("not-hex!"), 1880090769u}, // FNV-1a of the text
        {QString(), 2166136261u},
    };
    for (const auto& [uuid, serial] : cases)
        EXPECT_EQ(serialFromUuid(uuid), serial) << uuid.toStdString();
    // With no UUID for tmpfs in the fixture, this hash of the root is the serial the /tmp/ volume
    // gets below.
    EXPECT_EQ(serialFromText(QStringLiteral("/tmp/")), 1542469692u);
}

TEST(Volumes, VolumesOfAMountTable)
{
    Fixture f;
    const auto volumes = connectedVolumes(f.system);
    ASSERT_TRUE(volumes.has_value());
    struct Expected
    {
        QString root;
        VolumeKind kind;
        quint32 serial;
        QString label;
        bool usb;
        QString device;
    };
    // Seven of the sixteen parsed mounts are left out: /proc, /sys, /dev, /run, /run/user/1000,
    // the squashfs image, and the ext4 mount at /mnt/stack that the tmpfs line covers. /tmp stays
    // as a RAM disk. The rest keep table order, and every root ends in a slash.
    const Expected expected[] = {
        {"/", VolumeKind::Fixed, 0x1B33053Fu, "", false, "sda1"},
        {"/tmp/", VolumeKind::RamDisk, 1542469692u, "", false, ""},
        {"/home/", VolumeKind::Fixed, 0x89ABCDEFu, "", false, "sda2"},
        {"/media/u/My Stick/", VolumeKind::Removable, 0x1A2B3C4Du, "My Stick", true, "sdb1"},
        {"/media/u/AUDIO_CD/", VolumeKind::CdRom, 0x12000000u, "AUDIO_CD", false, "sr0"},
        {"/mnt/music/", VolumeKind::Network, 3893854367u, "", false, ""},
        {"/media/u/secret/", VolumeKind::Fixed, 0xDEADBEEEu, "", true, "dm-0"},
        {"/mnt/stack/", VolumeKind::RamDisk, 654482137u, "", false, ""},
        {"/mnt/tab\tx/", VolumeKind::Fixed, 0x1B33053Fu, "", false, "sda1"},
    };
    ASSERT_EQ(volumes->size(), std::size(expected));
    for (std::size_t i = 0; i < volumes->size(); ++i) {
        const Volume& v = (*volumes)[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.root.toStdString());
        EXPECT_EQ(v.root, e.root);
        EXPECT_EQ(volumeKindName(v.kind), volumeKindName(e.kind));
        // The CD's UUID 2020-01-01-12-00-00-00 has sixteen digits, so its serial is the low half,
        // 12000000. dm-0's deadbeef-0000-0000-0000-000000000001 XORs to deadbeee.
        EXPECT_EQ(v.serial, e.serial);
        EXPECT_EQ(v.label, e.label);
        // The encrypted volume counts as USB through dm-0's slave, while its kind stays Fixed
        // because that disk's removable flag is 0.
        EXPECT_EQ(v.usb, e.usb);
        EXPECT_EQ(v.device, e.device);
    }
    // usbVolumeRoots keeps the roots of the USB volumes in list order.
    EXPECT_EQ(usbVolumeRoots(*volumes), (QStringList{"/media/u/My Stick/", "/media/u/secret/"}));
    EXPECT_EQ((*volumes)[0].driveName(), QStringLiteral("Unknown"));
    EXPECT_EQ(volumeKindText((*volumes)[3].kind), QStringLiteral("Removable drive"));
    EXPECT_EQ(volumeKindText(VolumeKind::Fixed), QStringLiteral("Harddisk"));
    // The same table read again gives the same serial numbers.
    EXPECT_EQ(*connectedVolumes(f.system), *volumes);
}

TEST(Volumes, VolumeOfAPathIsTheLongestRoot)
{
    Fixture f;
    const auto volumes = *connectedVolumes(f.system);
    // Paths are cleaned first, so .. segments are resolved. A root matches the path itself or any
    // folder below it, and the longest matching root wins.
    const std::pair<QString, QString> cases[] = {
        {"/media/u/My Stick/Musik/a.mp3", "/media/u/My Stick/"},
        {"/media/u/My Stick", "/media/u/My Stick/"},
        {"/media/u/My Sticks/a.mp3", "/"}, // whole folder names only
        {"/tmp/../media/u/My Stick/a.mp3", "/media/u/My Stick/"},
        {"/home/u/a.mp3", "/home/"},
        {"/TMP/a.mp3", "/"}, // case matters here
    };
    for (const auto& [path, root] : cases) {
        const auto v = volumeOfPath(path, volumes);
        ASSERT_TRUE(v.has_value()) << path.toStdString();
        EXPECT_EQ(v->root, root) << path.toStdString();
    }
    // An empty path, or no volumes at all, gives no volume.
    EXPECT_FALSE(volumeOfPath(QString(), volumes));
    EXPECT_FALSE(volumeOfPath(QStringLiteral("/a"), {}));
    // Roots are cleaned like the paths looked up in them.
    const auto odd = volumesFromMountInfo("1 0 0:1 / //media//x/ rw - ext4 /dev/sdz1 rw\n", f.system);
    // 0:1 has no entry in the sysfs tree, and the mount is listed anyway.
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].root, QStringLiteral("/media/x/"));
    EXPECT_EQ(volumeOfPath(QStringLiteral("/media/x/a.mp3"), odd)->root, QStringLiteral("/media/x/"));
}

TEST(Volumes, ReadyWhenTheSizeCanBeRead)
{
    QTemporaryDir dir;
    EXPECT_TRUE(volumeReady(dir.path() + QLatin1Char('/')));
    EXPECT_FALSE(volumeReady(dir.path() + QStringLiteral("/gone/")));
    EXPECT_FALSE(volumeReady(QString()));
}

TEST(Volumes, UnreadableMountTableIsReported)
{
    VolumeSystem system;
    // With no mountInfo function set, the table is read from mountInfoPath. A file that can't be
    // read gives no list at all rather than an empty one.
    system.mountInfoPath = QStringLiteral("/no/such/mountinfo");
    EXPECT_FALSE(connectedVolumes(system).has_value());
}

TEST(VolumeWatcher, ReportsChangesOnlyWhenVolumesChange)
{
    Fixture f;
    // The table text and a readable flag are shared with the lambda, so each step can change what
    // the next check() sees.
    auto text = std::make_shared<QByteArray>(mountInfo);
    auto readable = std::make_shared<bool>(true);
    f.system.mountInfo = [text, readable] { return *readable ? std::optional(*text) : std::nullopt; };
    VolumeWatcher watcher(f.system);
    watcher.start();
    // start() reads the table once and finds the nine volumes of VolumesOfAMountTable.
    EXPECT_EQ(watcher.volumes().size(), 9u);
    // The spy is created after start(), so the first load doesn't count as a change.
    QSignalSpy spy(&watcher, &VolumeWatcher::volumesChanged);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        QStringList added, removed;
    };
    const QByteArray stickLine =
        R"(30 1 8:17 / /media/u/My\040Stick rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw)";
    // The steps run in order on one table. The stick comes back under a new root and shows as
    // added. A change to options alone, an unreadable table and its return send no signal. If an
    // unreadable table emptied the list, its return would report all nine volumes as added.
    const Step steps[] = {
        {"nothing", [] {}, {}, {}},
        {"stick removed", [&] { text->replace(stickLine + "\n", ""); }, {}, {"/media/u/My Stick/"}},
        {"stick back elsewhere",
         [&] { text->append("40 1 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"); },
         {"/media/u/STICK/"},
         {}},
        {"only options changed", [&] { text->replace("ro - iso9660", "ro,noatime - iso9660"); }, {}, {}},
        {"table unreadable for a moment", [&] { *readable = false; }, {}, {}},
        {"table back", [&] { *readable = true; }, {}, {}},
    };
    for (const Step& step : steps) {
        step.change();
        watcher.check();
        if (step.added.isEmpty() && step.removed.isEmpty()) {
            EXPECT_EQ(spy.count(), 0) << step.name;
            continue;
        }
        ASSERT_EQ(spy.count(), 1) << step.name;
        // The first argument lists the added volumes, the second the removed ones.
        const auto args = spy.takeFirst();
        QStringList added, removed;
        for (const Volume& v : args[0].value<QList<Volume>>())
            added << v.root;
        for (const Volume& v : args[1].value<QList<Volume>>())
            removed << v.root;
        EXPECT_EQ(added, step.added) << step.name;
        EXPECT_EQ(removed, step.removed) << step.name;
    }
}

TEST(VolumeWatcher, PollsItsSource)
{
    Fixture f;
    auto text = std::make_shared<QByteArray>(mountInfo);
    f.system.mountInfo = [text] { return std::optional<QByteArray>(*text); };
    VolumeWatcher watcher(f.system);
    // A short poll interval lets the timer notice the appended line without check() being called.
    watcher.setPollInterval(10);
    watcher.start();
    QSignalSpy spy(&watcher, &VolumeWatcher::volumesChanged);
    text->append("41 1 0:80 / /mnt/new rw - ext4 /dev/sdz1 rw\n");
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.first()[0].value<QList<Volume>>().first().root, QStringLiteral("/mnt/new/"));
}

TEST(VolumeWatcher, WatchesTheRealMountTable)
{
    // A default VolumeSystem reads the machine's own mount table, where something is always
    // mounted at /.
    VolumeWatcher watcher;
    watcher.start();
    EXPECT_TRUE(watcher.isActive());
    EXPECT_TRUE(volumeOfPath(QStringLiteral("/"), watcher.volumes()).has_value());
    watcher.stop();
    EXPECT_FALSE(watcher.isActive());
}

TEST(Volumes, DriveSerialsTellSubVolumesAndBindMountsApart)
{
    Fixture f;
    const auto volumes = connectedVolumes(f.system);
    ASSERT_TRUE(volumes.has_value());
    // The map points into the list, which outlives it.
    std::map<QString, const Volume*> byRoot;
    for (const Volume& v : *volumes)
        byRoot[v.root] = &v;
    const Volume& root = *byRoot.at("/");
    const Volume& bound = *byRoot.at("/mnt/tab\tx/");
    const Volume& home = *byRoot.at("/home/");
    // The bind mount shows the root's file system, so the file system serial is the same ...
    EXPECT_EQ(bound.serial, root.serial);
    EXPECT_EQ(bound.fsRoot, QStringLiteral("/srv/tab\tx"));
    EXPECT_EQ(home.fsRoot, QStringLiteral("/@home"));
    // ... but a drive is the mounted folder: whole file systems keep their serial, others differ.
    EXPECT_EQ(root.driveSerial(), root.serial);
    EXPECT_NE(bound.driveSerial(), root.driveSerial());
    EXPECT_NE(home.driveSerial(), home.serial);
    // driveSerialOf keeps the serial for a whole file system, root /, and otherwise XORs in
    // serialFromText of the mounted folder, which is why /@home differs from its file system's
    // serial.
    EXPECT_EQ(driveSerialOf(0x1B33053Fu, QStringLiteral("/")), 0x1B33053Fu);
    EXPECT_EQ(driveSerialOf(0x1B33053Fu, QStringLiteral("/srv/tab\tx")),
              0x1B33053Fu ^ serialFromText(QStringLiteral("/srv/tab\tx")));
}
