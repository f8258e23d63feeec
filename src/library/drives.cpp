/*
 * Turns the volumes a replaceable source reports into TDrive records, writes and reads those
 * records as bytes, and finds which drive or volume holds a path. Every query goes through
 * VolumeSource, so one installed test source changes them all. A kind 5 volume, or one that cannot
 * be queried, is named Unknown and gets FallbackSerial of its root. ReattachDrives pairs
 * remembered drives with connected ones and keeps each drive's earlier root in OldChar, from which
 * callers move paths.
 */
#include "library/drives.h"

#include "library/audiofile.h"
#include "library/bytestream.h"

#include "platform/volumes.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace sonavo::library {

namespace {

// Null means the platform's own source.
std::atomic<TVolumeSource*> gVolumeSource{nullptr};

const QString kUnknown = QStringLiteral("Unknown");

// The prefix counts bytes, not characters: 'ab' is written as 4 and two code units.
void writeUtf16(ByteWriter& w, const QString& s)
{
    w.WriteI32(static_cast<qint32>(s.size() * 2));
    for (QChar c : s)
        w.WriteU16(c.unicode());
}

// Each byte pair becomes one code unit, first byte low; n is bytes / 2, so a count of 5 yields two
// characters and leaves the fifth byte unused.
bool readUtf16(ByteReader& r, QString& out)
{
    qint32 bytes = 0;
    const char* data = nullptr;
    if (!r.ReadI32(bytes) || !r.ReadSpan(bytes, data)) return false;
    const qsizetype n = bytes / 2;
    out = QString(n, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < n; ++i)
        d[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                           (static_cast<unsigned char>(data[2 * i + 1]) << 8)));
    return true;
}

} // namespace

TVolumeSource& PlatformVolumeSource(); // platformvolumes.cpp

void SetVolumeSource(TVolumeSource* aSource)
{
    gVolumeSource.store(aSource);
}

TVolumeSource& VolumeSource()
{
    // Loaded once, so a concurrent SetVolumeSource(nullptr) cannot leave a null reference.
    TVolumeSource* s = gVolumeSource.load();
    return s ? *s : PlatformVolumeSource();
}

// Kinds outside 0 to 6 give the first text. ReattachDrives compares stored Typ texts with these,
// so renaming one changes which drives count as fixed.
QString DriveTypeText(int aKind)
{
    static const char* const names[] = {"Unknown",          "No root", "Removable drive", "Harddisk",
                                        "Shared directory", "CDROM",   "RAMDisk"};
    return QString::fromLatin1(aKind >= 0 && aKind <= 6 ? names[aKind] : names[0]);
}

quint32 FallbackSerial(const QString& aRoot)
{
    if (aRoot.isEmpty()) return 0;
#ifdef Q_OS_WIN
    // So 'E:\' gives 69, the code of 'E'.
    return aRoot[0].unicode();
#else
    return platform::serialFromText(aRoot);
#endif
}

// A root that no volume lists still becomes Drive, with the kind 0 text, the name Unknown and the
// fallback serial; kind 5 takes that path even when it is queryable. ID and OldChar are untouched.
void TDrive::GetInfo(const QString& s)
{
    if (s.isEmpty()) return;
    const QList<TVolumeInfo> volumes = VolumeSource().Volumes();
    const TVolumeInfo* volume = nullptr;
    for (const TVolumeInfo& v : volumes)
        if (v.Root == s) {
            volume = &v;
            break;
        }
    Typ = DriveTypeText(volume ? volume->Kind : 0);
    Drive = s;
    if (volume && volume->Kind != 5 && volume->Queryable) {
        Name = volume->Label;
        SerialNr = volume->Serial;
    } else {
        Name = kUnknown;
        SerialNr = FallbackSerial(s);
    }
}

void TDrive::Assign(const TDrive& a)
{
    Drive = a.Drive;
    Name = a.Name;
    Typ = a.Typ;
    SerialNr = a.SerialNr;
    ID = a.ID;
}

void TDrive::SaveToStream(ByteWriter& w) const
{
    w.WriteI32(ID);
    w.WriteU32(SerialNr);
    writeUtf16(w, Drive);
    writeUtf16(w, Typ);
    writeUtf16(w, Name);
}

// Stops at the first failed read; fields read before it keep their new values.
bool TDrive::LoadFromStream(ByteReader& r)
{
    return r.ReadI32(ID) && r.ReadU32(SerialNr) && readUtf16(r, Drive) && readUtf16(r, Typ) &&
           readUtf16(r, Name);
}

TDriveList GetConnectedDrives()
{
    TDriveList result;
    const QList<TVolumeInfo> volumes = VolumeSource().Volumes();
    result.reserve(volumes.size());
    for (const TVolumeInfo& v : volumes) {
        TDrive d;
        d.Typ = DriveTypeText(v.Kind);
        d.Drive = v.Root;
        d.Name = (v.Kind != 5 && v.Queryable) ? v.Label : kUnknown;
        d.SerialNr = (v.Kind != 5 && v.Queryable) ? v.Serial : FallbackSerial(v.Root);
        result.append(d);
    }
    return result;
}

// With roots '/' and '/media/usb/', the path '/media/usb/a.mp3' gives '/media/usb/', the longer
// one.
QString VolumeRootOfPath(const QString& aPath)
{
    QString best;
    for (const TVolumeInfo& v : VolumeSource().Volumes())
        if (!v.Root.isEmpty() && aPath.startsWith(v.Root) && v.Root.size() > best.size()) best = v.Root;
    return best;
}

bool DriveReady(const QString& aPath)
{
    const QString root = VolumeRootOfPath(aPath);
    return !root.isEmpty() && VolumeSource().IsReady(root);
}

QStringList GetReadyDrives()
{
    QStringList result;
    TVolumeSource& source = VolumeSource();
    for (const TVolumeInfo& v : source.Volumes())
        if (source.IsReady(v.Root)) result.append(v.Root);
    return result;
}

QStringList GetUsbDrives()
{
    QStringList result;
    TVolumeSource& source = VolumeSource();
    for (const TVolumeInfo& v : source.Volumes())
        if (source.IsUsb(v.Root)) result.append(v.Root);
    return result;
}

bool IsNetworkPath(const QString& aFolder)
{
#ifdef Q_OS_WIN
    // Any folder starting with a backslash, such as '\\host\share\', counts as network.
    return aFolder.startsWith(u'\\');
#else
    // Only absolute local paths have a volume; "//host/share" style and relative texts do not.
    return !aFolder.startsWith(u'/') || aFolder.startsWith(QStringLiteral("//"));
#endif
}

QString RootOfUnlistedFolder(const QString& aFolder)
{
#ifdef Q_OS_WIN
    return aFolder.left(3);
#else
    Q_UNUSED(aFolder);
    return QStringLiteral("/");
#endif
}

int FindDriveBySerial(const TDriveList& aList, quint32 aSerial)
{
    // The first match in list order wins.
    for (int i = 0; i < aList.size(); ++i)
        if (aList[i].SerialNr == aSerial) return i;
    return -1;
}

int FindDriveByRoot(const TDriveList& aList, const QString& aRoot)
{
    // An empty aRoot never matches, since drives without a root are skipped.
    for (int i = 0; i < aList.size(); ++i)
        if (!aList[i].Drive.isEmpty() && aList[i].Drive == aRoot) return i;
    return -1;
}

int FindDriveByOldRoot(const TDriveList& aList, const QString& aOldRoot)
{
    for (int i = 0; i < aList.size(); ++i)
        if (aList[i].OldChar == aOldRoot) return i;
    return -1;
}

int FindDriveOfFolder(const TDriveList& aList, const QString& aFolder, bool aByOldRoot)
{
    int best = -1;
    qsizetype bestLength = 0;
    for (int i = 0; i < aList.size(); ++i) {
        const QString& root = aByOldRoot ? aList[i].OldChar : aList[i].Drive;
        // Only a strictly longer root replaces the best, so a tie keeps the earlier drive;
        // aByOldRoot matches the roots from before reattaching.
        if (!root.isEmpty() && root.size() > bestLength && aFolder.startsWith(root)) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

namespace {

// A root for a remembered drive whose root another volume uses now: the old root with "-1", "-2",
// ... appended, the first that no connected drive, no remembered drive and no other moved drive
// uses (on Windows the first free letter from C upward).
QString freeRoot(const QString& oldRoot, const TDriveList& connected, const TDriveList& remembered,
                 const QStringList& given)
{
    // Roots handed out earlier in this ReattachDrives call count as taken, so two moved drives
    // never share one.
    auto used = [&](const QString& root) {
        return FindDriveByRoot(connected, root) >= 0 || FindDriveByRoot(remembered, root) >= 0 ||
               given.contains(root);
    };
#ifdef Q_OS_WIN
    Q_UNUSED(oldRoot);
    QChar letter = u'C';
    // Z itself is never tested, so it is returned when C to Y are all taken.
    while (letter < u'Z' && used(QString(letter) + QStringLiteral(":\\")))
        letter = QChar(letter.unicode() + 1);
    return QString(letter) + QStringLiteral(":\\");
#else
    QString base = oldRoot;
    // '/media/usb/' leads to '/media/usb-1/', '/media/usb-2/' and so on; '/' leads to '/-1/'.
    while (base.size() > 1 && IsPathDelimiter(base.back()))
        base.chop(1);
    for (int n = 1;; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + u'/';
        if (!used(candidate)) return candidate;
    }
#endif
}

} // namespace

TDriveList ReattachDrives(const TDriveList& aRemembered, const TDriveList& aConnected,
                          const TDriveHoldsFiles& aHoldsFiles)
{
    // Each remembered drive takes the first branch below that applies. Example: remembered
    // '/media/a/' with serial 7, connected serial 7 at '/media/b/', nothing at '/media/a/': the
    // serial branch gives Drive '/media/b/' and OldChar '/media/a/'.
    TDriveList result;
    QStringList given;
    result.reserve(aRemembered.size());
    for (int i = 0; i < aRemembered.size(); ++i) {
        const TDrive& d = aRemembered[i];
        TDrive n;
        int exact = -1;
        for (int c = 0; c < aConnected.size() && exact < 0; ++c)
            if (aConnected[c].SerialNr == d.SerialNr && aConnected[c].Drive == d.Drive) exact = c;
        // A fixed drive whose files remain binds to the volume at its root; aHoldsFiles runs only
        // in that case, and an empty function counts as no.
        const int atRoot = FindDriveByRoot(aConnected, d.Drive);
        // Sticks and discs go by their serial number alone: another one at the same mount point is
        // another medium, even with the same folders.
        const bool fixed = d.Typ != DriveTypeText(2) && d.Typ != DriveTypeText(5);
        if (exact >= 0) {
            n.Assign(aConnected[exact]);
        } else if (atRoot >= 0 && fixed && aHoldsFiles && aHoldsFiles(i)) {
            n.Assign(aConnected[atRoot]);
        } else if (const int bySerial = FindDriveBySerial(aConnected, d.SerialNr); bySerial >= 0) {
            n.Assign(aConnected[bySerial]);
        } else if (atRoot >= 0) {
            // The drive keeps its name, type and serial and only leaves its root; given stops
            // later drives from getting the same one.
            n.Assign(d);
            n.Drive = freeRoot(d.Drive, aConnected, aRemembered, given);
            given.append(n.Drive);
        } else {
            n.Assign(d);
        }
        n.ID = d.ID;
        n.OldChar = d.Drive;
        result.append(n);
    }
    return result;
}

QStringList SampleFilesOfDrive(const QStringList& aPaths)
{
    // From seven paths this picks indexes 0, 3 and 6.
    if (aPaths.size() <= 3) return aPaths;
    return {aPaths.front(), aPaths[aPaths.size() / 2], aPaths.back()};
}

bool AnyFileExists(const QStringList& aPaths)
{
    return std::any_of(aPaths.begin(), aPaths.end(), [](const QString& p) { return QFileInfo(p).isFile(); });
}

} // namespace sonavo::library
