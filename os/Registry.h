#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace os {

// A file-backed stand-in for the registry: one INI file per root (keys are sections, values are
// "name=type:data" lines, "@" is the default value). Key paths use "\" and are case-insensitive.
enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };
enum class RegView { Default, View32, View64 };
enum class RegType { String, ExpandString, DWord, QWord };

struct RegValue
{
    RegType Type = RegType::String;
    QString Data; // decimal text for the number types
};

class Registry
{
public:
    // Folder of the root files; by default HKEY_LOCAL_MACHINE lives in the installer root's
    // "registry/" (os/Drives.h), the other roots in the user's configuration folder + "registry/".
    static void SetStoreDir(const QString &aDir);
    // Fault injection: a root that refuses write access, as a machine root does for a plain user.
    static void SetWritable(RegRoot aRoot, bool aWritable);
    static bool Writable(RegRoot aRoot);

    static bool KeyExists(RegRoot aRoot, const QString &aKey, RegView aView = RegView::Default);
    static bool CreateKey(RegRoot aRoot, const QString &aKey, RegView aView = RegView::Default);
    static bool DeleteKey(RegRoot aRoot, const QString &aKey, RegView aView = RegView::Default); // with subkeys
    static QStringList SubKeys(RegRoot aRoot, const QString &aKey, RegView aView = RegView::Default);

    static std::optional<RegValue> ReadValue(RegRoot aRoot, const QString &aKey, const QString &aName,
                                             RegView aView = RegView::Default);
    // The key must exist; false otherwise or when the root refuses writes.
    static bool WriteValue(RegRoot aRoot, const QString &aKey, const QString &aName, const RegValue &aValue,
                           RegView aView = RegView::Default);
    static bool DeleteValue(RegRoot aRoot, const QString &aKey, const QString &aName, RegView aView = RegView::Default);
};

} // namespace os
