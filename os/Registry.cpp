/*
 * Keeps each registry root in an INI file of its own, where a section is a full key path and an
 * entry is a value stored as "tag:data". The calls on keys and values normalise the path with
 * keyPath and open the file anew through rootFile, so no key data is held between calls. Changes
 * are refused while the root's bit in gReadOnlyRoots is set. A value can be written only to a key
 * that exists, so CreateKey has to come before WriteValue.
 */
#include "os/Registry.h"

#include "os/Drives.h"
#include "os/IniFile.h"
#include "os/Paths.h"

#include <QDir>
#include <atomic>
#include <mutex>

namespace os {
namespace {

// Guards gStoreDir alone; the read-only bits are atomic and need no lock.
std::mutex gLock;
QString gStoreDir;
// One bit per root, set while it is read-only; at 0 all roots are writable.
std::atomic<unsigned> gReadOnlyRoots{0};

// The machine root is shared by every user of the installer root; the others belong to the user.
QString storeDir(RegRoot aRoot)
{
    QString dir;
    {
        std::lock_guard<std::mutex> g(gLock);
        dir = gStoreDir;
    }
    if (dir.isEmpty())
        dir = (aRoot == RegRoot::LocalMachine ? InstallerRoot() : UserConfigDir()) + QStringLiteral("registry/");
    // Made at every call, so even a read creates the folder.
    QDir().mkpath(dir);
    return dir;
}

IniFile rootFile(RegRoot aRoot)
{
    // Indexed by the number of the root, so the order must follow RegRoot's.
    static const char *const names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                        "HKEY_CURRENT_CONFIG"};
    return IniFile(storeDir(aRoot) + QLatin1String(names[int(aRoot)]) + QStringLiteral(".reg.ini"));
}

// Normalised key path; the 32-bit view of a machine's software key is kept apart, as Windows does.
QString keyPath(RegRoot aRoot, const QString &aKey, RegView aView)
{
    // Empty and blank parts fall out: "/Software//App/" becomes "Software\App", and the root
    // itself is an empty path. In the 32-bit view of the machine root that key becomes
    // "Software\WOW6432Node\App".
    QStringList parts;
    for (const QString &p : QString(aKey).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\')))
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    if (aView == RegView::View32 && aRoot == RegRoot::LocalMachine && !parts.isEmpty() &&
        parts.front().compare(QStringLiteral("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.insert(1, QStringLiteral("WOW6432Node"));
    return parts.join(QLatin1Char('\\'));
}

QString valueKey(const QString &aName)
{
    // A key's unnamed default value needs an entry name in the file, and "@" serves as that.
    return aName.isEmpty() ? QStringLiteral("@") : aName;
}

// These tags are what the files hold, and ReadValue matches against them too; a changed tag would
// no longer match values already stored.
const char *typeTag(RegType t)
{
    switch (t) {
    case RegType::String:
        return "sz";
    case RegType::ExpandString:
        return "expand";
    case RegType::DWord:
        return "dword";
    case RegType::QWord:
        return "qword";
    }
    return "sz";
}

} // namespace

void Registry::SetStoreDir(const QString &aDir)
{
    std::lock_guard<std::mutex> g(gLock);
    // rootFile appends the file name directly, hence the closing slash. An empty folder brings the
    // default places back.
    gStoreDir = aDir.isEmpty() || aDir.endsWith(QLatin1Char('/')) ? aDir : aDir + QLatin1Char('/');
}

void Registry::SetWritable(RegRoot aRoot, bool aWritable)
{
    const unsigned bit = 1u << int(aRoot);
    if (aWritable)
        gReadOnlyRoots &= ~bit;
    else
        gReadOnlyRoots |= bit;
}

bool Registry::Writable(RegRoot aRoot)
{
    return (gReadOnlyRoots.load() & (1u << int(aRoot))) == 0;
}

bool Registry::KeyExists(RegRoot aRoot, const QString &aKey, RegView aView)
{
    const QString path = keyPath(aRoot, aKey, aView);
    // The root has no section of its own and always exists.
    return path.isEmpty() || rootFile(aRoot).SectionExists(path);
}

bool Registry::CreateKey(RegRoot aRoot, const QString &aKey, RegView aView)
{
    if (!Writable(aRoot))
        return false;
    IniFile f = rootFile(aRoot);
    const QString path = keyPath(aRoot, aKey, aView);
    if (path.isEmpty())
        return true;
    // Every parent exists as a key of its own, so that enumeration and deletion see it.
    QStringList parts = path.split(QLatin1Char('\\'));
    // "A\B\C" makes "A", "A\B" and "A\B\C" in turn. The marker entry gives a key without values a
    // section; sections already there are left as they are.
    for (int i = 1; i <= parts.size(); ++i) {
        const QString p = QStringList(parts.mid(0, i)).join(QLatin1Char('\\'));
        if (!f.SectionExists(p) && !f.WriteString(p, QStringLiteral("@@exists"), QStringLiteral("1")))
            return false;
    }
    return true;
}

bool Registry::DeleteKey(RegRoot aRoot, const QString &aKey, RegView aView)
{
    if (!Writable(aRoot))
        return false;
    IniFile f = rootFile(aRoot);
    const QString path = keyPath(aRoot, aKey, aView);
    // An empty path is refused, so a whole root cannot be deleted.
    if (path.isEmpty() || !f.SectionExists(path))
        return false;
    // The closing backslash keeps "App2" out when "App" is deleted. If an erase fails, the
    // sections erased before it stay gone.
    const QString prefix = path + QLatin1Char('\\');
    for (const QString &s : f.ReadSections())
        if (s.compare(path, Qt::CaseInsensitive) == 0 || s.startsWith(prefix, Qt::CaseInsensitive))
            if (!f.EraseSection(s))
                return false;
    return true;
}

QStringList Registry::SubKeys(RegRoot aRoot, const QString &aKey, RegView aView)
{
    const QString path = keyPath(aRoot, aKey, aView);
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('\\');
    QStringList result;
    for (const QString &s : rootFile(aRoot).ReadSections()) {
        if (!s.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Below "Software", the section "Software\App" gives "App", while "Software\App\Data"
        // still holds a backslash and is a deeper level.
        const QString rest = s.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\')))
            result << rest;
    }
    return result;
}

std::optional<RegValue> Registry::ReadValue(RegRoot aRoot, const QString &aKey, const QString &aName, RegView aView)
{
    IniFile f = rootFile(aRoot);
    const QString path = keyPath(aRoot, aKey, aView);
    // Tells a missing value from one that is stored empty.
    if (!f.ValueExists(path, valueKey(aName)))
        return std::nullopt;
    const QString raw = f.ReadString(path, valueKey(aName), QString());
    // Only the first colon splits: "sz:C:\dir" gives the tag "sz" and the data "C:\dir". Without a
    // colon the index is -1 and the whole text becomes the data.
    const int colon = raw.indexOf(QLatin1Char(':'));
    const QString tag = raw.left(colon);
    RegValue v;
    v.Data = raw.mid(colon + 1);
    for (RegType t : {RegType::String, RegType::ExpandString, RegType::DWord, RegType::QWord})
        if (tag == QLatin1String(typeTag(t)))
            v.Type = t;
    return v;
}

bool Registry::WriteValue(RegRoot aRoot, const QString &aKey, const QString &aName, const RegValue &aValue,
                          RegView aView)
{
    if (!Writable(aRoot) || !KeyExists(aRoot, aKey, aView))
        return false;
    // A DWord with the data "1" is stored as "dword:1".
    return rootFile(aRoot).WriteString(keyPath(aRoot, aKey, aView), valueKey(aName),
                                       QLatin1String(typeTag(aValue.Type)) + QLatin1Char(':') + aValue.Data);
}

bool Registry::DeleteValue(RegRoot aRoot, const QString &aKey, const QString &aName, RegView aView)
{
    if (!Writable(aRoot) || !KeyExists(aRoot, aKey, aView))
        return false;
    // The INI file's DeleteKey removes one entry; the registry key and its other values stay.
    return rootFile(aRoot).DeleteKey(keyPath(aRoot, aKey, aView), valueKey(aName));
}

} // namespace os
