// What an installation leaves outside its files: the uninstall entry with its mirror, the
// shortcuts, the configuration items.
#include "installer/AppUtil.h"

#include "installer/Alglibrary.h"
#include "installer/kvFieldHelpers.h"
#include "installer/kvLangUtil.h"
#include "os/Drives.h"
#include "os/Registry.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace mirnel {

namespace {

// The TkvLib registry calls take the root as text, unlike os::Registry with its enum.
const QString KMachine = QStringLiteral("HKEY_LOCAL_MACHINE");

// A missing value and an empty one both come back as an empty string, so callers test only
// isEmpty().
QString regString(const QString &aKey, const QString &aName, os::RegView aView)
{
    const auto v = os::Registry::ReadValue(os::RegRoot::LocalMachine, aKey, aName, aView);
    return v ? v->Data : QString();
}

// A version field as the head of the text reads an absent field.
// The path of an existing file as it is named on disk: a configuration written for Windows may
// spell a name in another letter case, which a Linux folder does not forgive. Each part that does
// not exist as written takes the one entry of its folder that matches it without regard to case;
// the path stays as it is when there is none or more than one.
QString onDiskName(const QString &aPath)
{
    if (QFileInfo::exists(os::LocalPath(aPath)))
        return aPath;
    const QStringList parts = aPath.split(QLatin1Char('\\'));
    if (parts.size() < 2)
        return aPath;
    // "C:\Data\app.ini" splits into "C:", "Data" and "app.ini"; the first part is taken as written
    // and matching starts at the second.
    QString path = parts.first();
    for (int i = 1; i < parts.size(); ++i) {
        QString part = parts.at(i);
        const QString local = os::LocalPath(path + QLatin1Char('\\') + part);
        // Empty parts, from a doubled or trailing backslash, are carried over unmatched so that
        // joining restores the same separators.
        if (!part.isEmpty() && !local.isEmpty() && !QFileInfo::exists(local)) {
            // The part is escaped and anchored, so a dot or bracket in a file name matches only
            // itself and "app" does not match "app.ini".
            const QStringList matches =
                QDir(os::LocalPath(path + QLatin1Char('\\')))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(part) + QLatin1Char('$'),
                                               QRegularExpression::CaseInsensitiveOption));
            if (matches.size() != 1)
                return aPath;
            part = matches.first();
        }
        path += QLatin1Char('\\') + part;
    }
    return path;
}

// Reads the dotted field at aIndex, counted from 0, by cutting one field off the head per pass:
// "2.5.1" with index 1 reads "2", is left with "5.1" and then reads "5". When no dot is left the
// text stays as it is, so a higher index reads the last field again. aDefault is the answer for a
// field that is not a number.
int versionPart(const QString &aVersion, int aIndex, int aDefault)
{
    QString rest = aVersion;
    QString part;
    for (int i = 0; i <= aIndex; ++i) {
        part = TkvLib::GetTagStr(rest, QString(), QStringLiteral("."));
        const int dot = rest.indexOf(QLatin1Char('.'));
        rest = dot < 0 ? rest : rest.mid(dot + 1);
    }
    int v = 0;
    return StrToIntValue(part, v) ? v : aDefault;
}

} // namespace

// Joins items so that CommaTextToList can split them again. An item that is empty or holds a
// blank, control character, comma or quote is wrapped in quotes, with inner quotes doubled: the
// items [a b] and [c] become "a b",c. An empty item is written as "" to tell it from an empty
// list, which gives empty text.
QString CommaText(const QStringList &aItems)
{
    QStringList out;
    for (const QString &item : aItems) {
        bool quote = item.isEmpty();
        for (const QChar c : item)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        out << (quote ? QLatin1Char('"') + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                            QLatin1Char('"')
                      : item);
    }
    return out.join(QLatin1Char(','));
}

// Splits at commas and also at blanks outside quotes, so a b,"c,d" yields the three items a, b and
// c,d. An opening quote without its partner takes everything up to the end of the text. Empty or
// blank text yields an empty list.
QStringList CommaTextToList(const QString &aText)
{
    QStringList items;
    int i = 0;
    const int n = int(aText.size());
    const auto blank = [&](int k) {
        return k < n && aText.at(k).unicode() <= ' ';
    };
    while (i < n && blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (aText.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (aText.at(i) == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote inside the item; a single one ends
                    // it.
                    if (i + 1 < n && aText.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += aText.at(i++);
            }
        } else {
            // This may read nothing, as for the text ",a"; the comma is then consumed below, so
            // the loop still moves forward and an empty item is recorded.
            while (i < n && aText.at(i) != QLatin1Char(',') && !blank(i))
                item += aText.at(i++);
        }
        items << item;
        while (blank(i))
            ++i;
        if (i < n && aText.at(i) == QLatin1Char(',')) {
            ++i;
            while (blank(i))
                ++i;
            // A comma at the very end announces one more, empty item: "a," gives two.
            if (i >= n)
                items << QString();
        }
    }
    return items;
}

// --- uninstall entry -----------------------------------------------------------------------------

QString TkvApp::UninstallKey() const
{
    // The key names the id once, whether or not the configuration writes it with braces.
    QString guid = AppGuid;
    guid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") + guid + QLatin1Char('}');
}

QString TkvApp::UninstallDatFile() const
{
    // The path is joined without a separator, so InstallPath must end with a backslash, as it does
    // after a successful ReadInstallLocation().
    return InstallPath + QStringLiteral("Uninstall") + AppId + QStringLiteral(".dat");
}

QString TkvApp::UninstallerFile() const
{
    return InstallPath + QStringLiteral("Uninstall") + AppId + QStringLiteral(".exe");
}

// Either record is enough: the key in the 64-bit view or the .dat mirror on disk.
bool TkvApp::HasEntry() const
{
    return os::Registry::KeyExists(os::RegRoot::LocalMachine, UninstallKey(), os::RegView::View64) ||
           QFileInfo::exists(os::LocalPath(UninstallDatFile()));
}

// Each value goes into the .dat file first and then into the registry. If the key cannot be
// created, the failure is logged and the mirror is still written, and the functions that read the
// location and the items can work from that file.
void TkvApp::WriteUninstallInfo()
{
    const QString key = UninstallKey();
    const QString dat = UninstallDatFile();
    const QString section = QStringLiteral("Uninstall");
    const os::RegRoot root = os::RegRoot::LocalMachine;
    const os::RegView view = os::RegView::View64;
    bool opened = os::Registry::CreateKey(root, key, view);
    if (!opened)
        AppLog(QStringLiteral("写入卸载信息时，打开注册表键失败：") + key);
    const QString uninstaller = UninstallerFile();
    // On Linux this link leads to the running program; the canonical path is the real file behind
    // it.
    const QString source = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QStringList items = Modules;
    const auto str = [&](const QString &aName, const QString &aValue) {
        TkvLib::IniWrite(dat, section, aName, aValue);
        if (opened)
            os::Registry::WriteValue(root, key, aName, {os::RegType::String, aValue}, view);
    };
    const auto num = [&](const QString &aName, int aValue) {
        TkvLib::IniWrite(dat, section, aName, QString::number(aValue));
        if (opened)
            os::Registry::WriteValue(root, key, aName, {os::RegType::DWord, QString::number(aValue)}, view);
    };
    // Fills in a value only when neither the mirror nor the registry has one, so what an earlier
    // installation or the system recorded is kept.
    const auto keepOther = [&](const QString &aName) {
        if (TkvLib::IniRead(dat, section, aName, QString()).isEmpty() && regString(key, aName, view).isEmpty())
            str(aName, QStringLiteral("Microsoft"));
    };
    str(QStringLiteral("ProductGuid"), AppGuid);
    str(QStringLiteral("DisplayIcon"), uninstaller);
    str(QStringLiteral("DisplayName"), AppTitle);
    str(QStringLiteral("DisplayVersion"), AppVersion);
    str(QStringLiteral("Publisher"), AppCompany);
    keepOther(QStringLiteral("RegCompany"));
    keepOther(QStringLiteral("RegOwner"));
    str(QStringLiteral("URLInfoAbout"), AppHomepage);
    num(QStringLiteral("Version"), 0x010A0000);
    num(QStringLiteral("MajorVersion"), versionPart(AppVersion, 0, 1));
    num(QStringLiteral("MinorVersion"), versionPart(AppVersion, 1, 10));
    num(QStringLiteral("NoRepair"), 1);
    num(QStringLiteral("Language"), 2052);
    str(QStringLiteral("InstallDate"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    str(QStringLiteral("InstallLocation"), InstallPath);
    str(QStringLiteral("InstallSource"), source);
    str(QStringLiteral("InstallItems"), CommaText(items));
    str(QStringLiteral("UninstallString"), uninstaller);
}

bool TkvApp::ReadInstallLocation()
{
    const QString key = UninstallKey();
    const os::RegRoot root = os::RegRoot::LocalMachine;
    // The installed uninstaller removes the install it stands in, whatever its records name.
    const bool standAlone = IsStandAloneUninstaller();
    const QString own = standAlone ? os::WindowsSpelling(ProgramPath) : QString();
    // Set before the lookups, because UninstallDatFile() below builds its path from InstallPath.
    if (standAlone && !own.isEmpty())
        InstallPath = own;
    // Cleared on each call, so a mismatch found by an earlier one does not linger.
    ForeignLocation.clear();
    QString path;
    if (os::Registry::KeyExists(root, key, os::RegView::Default)) {
        path = regString(key, QStringLiteral("InstallLocation"), os::RegView::Default);
    } else {
        AppLog(QStringLiteral("读取注册表安装路径时，打开注册表键失败：") + key);
    }
    if (path.isEmpty()) {
        path = regString(key, QStringLiteral("InstallLocation"), os::RegView::View64);
        AppLog(QStringLiteral("读取注册表安装路径时，再次读取：") + key +
               (path.isEmpty() ? QStringLiteral("失败") : QStringLiteral("成功")) + QStringLiteral("：Path=") + path);
    }
    // The mirror lies inside the install folder, so this last resort helps only if InstallPath
    // already points there.
    if (path.isEmpty())
        path = TkvLib::IniRead(UninstallDatFile(), QStringLiteral("Uninstall"), QStringLiteral("InstallLocation"),
                               QString());
    if (standAlone) {
        // Compares real paths where both exist, so a link and its target count as the same folder.
        // A canonical path is empty for a missing folder; then the cleaned spellings are compared
        // instead.
        const auto same = [](const QString &a, const QString &b) {
            const QString la = os::LocalPath(a), lb = os::LocalPath(b);
            const QString ca = QFileInfo(la).canonicalFilePath(), cb = QFileInfo(lb).canonicalFilePath();
            return !la.isEmpty() && !lb.isEmpty() &&
                   (ca.isEmpty() || cb.isEmpty() ? QDir::cleanPath(la) == QDir::cleanPath(lb) : ca == cb);
        };
        // The uninstaller's own folder has no Windows spelling, so there is no folder to work on.
        // ForeignLocation still gets the recorded path, or ProgramPath without one, before the
        // call fails.
        if (own.isEmpty()) {
            ForeignLocation = path.isEmpty() ? ProgramPath : path;
            AppLog(QStringLiteral("卸载程序不在本安装根目录的驱动器中：") + ProgramPath);
            return false;
        }
        if (!path.isEmpty() && !same(path, own)) {
            ForeignLocation = path;
            AppLog(QStringLiteral("安装记录指向另一目录，其中的文件不删除：") + path +
                   QStringLiteral("；卸载程序所在目录：") + InstallPath);
        }
        // From here on the recorded path no longer matters, even when it differs.
        path = InstallPath;
    }
    if (path.isEmpty())
        return false;
    // A recorded folder that no longer exists counts as not found, and InstallPath is not changed
    // to it.
    const QString local = os::LocalPath(path);
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return false;
    // Other paths are formed by appending to InstallPath, so "C:\App" becomes "C:\App\" here.
    QString folder = path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
    folder = TkvLib::ReplaceAll(folder, QStringLiteral("\\\\"), QStringLiteral("\\"));
    InstallPath = folder;
    ExtractPath = InstallPath + QStringLiteral("temp\\");
    // Called only after both paths name the folder that was found.
    RecoverInterruptedRun();
    return true;
}

// The mirror wins over the registry. The current Modules are the answer only when the mirror has
// no items and the key does not exist.
void TkvApp::ReadInstallItems(QString &aText)
{
    aText = CommaText(Modules);
    const QString mirror =
        TkvLib::IniRead(UninstallDatFile(), QStringLiteral("Uninstall"), QStringLiteral("InstallItems"), QString());
    if (!mirror.isEmpty()) {
        aText = mirror;
        return;
    }
    const QString key = UninstallKey();
    if (!os::Registry::KeyExists(os::RegRoot::LocalMachine, key, os::RegView::View64)) {
        AppLog(QStringLiteral("读取注册表安装信息时，打开注册表键失败：") + key);
        return;
    }
    // A key without this value leaves the text empty instead of falling back to Modules;
    // IsModuleInstalled() then counts every module as installed.
    aText = regString(key, QStringLiteral("InstallItems"), os::RegView::View64);
}

// The word "items" as argument stands for the current Modules; other text is stored as given. The
// mirror is written as well as the registry because ReadInstallItems() looks there first.
void TkvApp::UpdateInstallItems(const QString &aItems)
{
    const QString items = aItems == QLatin1String("items") ? CommaText(Modules) : aItems;
    TkvLib::IniWrite(UninstallDatFile(), QStringLiteral("Uninstall"), QStringLiteral("InstallItems"), items);
    const QString key = UninstallKey();
    if (!os::Registry::CreateKey(os::RegRoot::LocalMachine, key, os::RegView::View64) ||
        !os::Registry::WriteValue(os::RegRoot::LocalMachine, key, QStringLiteral("InstallItems"),
                                  {os::RegType::String, items}, os::RegView::View64))
        AppLog(QStringLiteral("保存注册表安装信息时，打开注册表键失败：") + key);
}

bool TkvApp::IsModuleInstalled(const QString &aName)
{
    QString text;
    ReadInstallItems(text);
    const QStringList items = CommaTextToList(text);
    // With nothing recorded, each module is taken as installed; once there is a list, a module
    // missing from it is not.
    if (items.isEmpty())
        return true;
    // The first entry with this name decides, and only setup:1 in it means installed.
    for (const QString &item : items)
        if (detail::KeyOf(item).compare(aName, Qt::CaseInsensitive) == 0)
            return detail::Tag(detail::ValueOf(item), "setup:") == QLatin1String("1");
    return false;
}

void TkvApp::RemoveUninstallInfo()
{
    // The location is blanked before the key is deleted, so a key that outlives the deletion no
    // longer leads to this folder.
    TkvLib::RegWrite(KMachine, UninstallKey(), QString(), QStringLiteral("InstallLocation"));
    TkvLib::RegDeleteKey(KMachine, UninstallKey());
    // ReadInstallLocation() may change InstallPath, so the value is kept here and put back below.
    const QString path = InstallPath;
    // A location can still turn up, for instance from the .dat file, which is not deleted yet;
    // then the entry in the 32-bit branch is removed too.
    if (ReadInstallLocation()) {
        QString guid = AppGuid;
        guid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        TkvLib::RegDeleteKey(KMachine,
                             QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") +
                                 guid + QLatin1Char('}'));
    }
    // Restored before the deletion, because UninstallDatFile() must name the file in the original
    // folder. ExtractPath is rebuilt to match.
    InstallPath = path;
    ExtractPath = InstallPath + QStringLiteral("temp\\");
    TkvLib::DeleteFileRetry(UninstallDatFile(), 10, 100);
}

// --- shortcuts -----------------------------------------------------------------------------------

void TkvApp::MakeShortcuts(const QString &aModule, bool aDesktop)
{
    if (!(aDesktop ? DesktopOption : StartMenuOption))
        return;
    // An empty module name stands for shortcuts that belong to no module; these depend only on the
    // option above.
    if (!aModule.isEmpty() && !ModuleSelected(aModule))
        return;
    QStringList lines;
    // Module "core" reads the section "core_desktop" or "core_startmenu". In each line the key is
    // the target, and the value starts with the shortcut's name, followed by the desc: and
    // icon_file: tags.
    FIni->ReadSectionValues(aModule + (aDesktop ? QStringLiteral("_desktop") : QStringLiteral("_startmenu")), lines);
    for (const QString &line : lines) {
        QString target = ExpandFilePath(TkvLib::GetTagStr(detail::KeyOf(line), QString()));
        if (target.isEmpty())
            continue;
        const bool web = target.toLower().contains(QLatin1String("ttp://"));
        // The spelling on disk is settled before the existence test, which a name in another
        // letter case would fail on Linux.
        if (!web)
            target = onDiskName(target);
        // A program, a document or a folder.
        if (!web && !QFileInfo::exists(os::LocalPath(target)))
            continue;
        const QString value = detail::ValueOf(line);
        const QString name = ExpandAppMacros(TkvLib::GetTagStr(value, QString()));
        const QString desc = ExpandAppMacros(detail::Tag(value, "desc:"));
        QString icon = onDiskName(ExpandFilePath(detail::Tag(value, "icon_file:")));
        // Without an icon file the target serves as its own icon, already in its spelling on disk.
        if (icon.isEmpty())
            icon = target;
        // Under a journal the shortcut is made with the commit: a run killed right after its mark
        // still gets it from the next engine.
        const bool ok =
            FJournal && FJournal->Active()
                ? FJournal->MakeShortcutAtCommit(aDesktop, aDesktop ? QString() : AppTitle, name, target, icon, desc)
            : aDesktop ? TkvLib::CreateDesktopLink(target, name, icon, desc)
                       : TkvLib::CreateStartMenuLink(target, AppTitle, icon, desc, name);
        // A shortcut that fails is only logged; the remaining lines are still handled.
        if (!ok)
            AppLog(QStringLiteral("创建快捷方式失败：") + name + QStringLiteral("->") + target);
    }
}

// Works from the same sections as MakeShortcuts() and expands the names in the same way, so both
// arrive at the same shortcut. Neither the options nor the target's existence is checked, so a
// shortcut is also removed after its program is gone.
void TkvApp::RemoveShortcuts(const QString &aModule, bool aDesktop)
{
    QStringList lines;
    FIni->ReadSectionValues(aModule + (aDesktop ? QStringLiteral("_desktop") : QStringLiteral("_startmenu")), lines);
    for (const QString &line : lines) {
        const QString name = ExpandAppMacros(TkvLib::GetTagStr(detail::ValueOf(line), QString()));
        if (name.isEmpty())
            continue;
        // Under a journal the shortcut goes with the commit: an undone run keeps it.
        if (FJournal && FJournal->Active())
            FJournal->RemoveShortcutAtCommit(aDesktop, aDesktop ? QString() : AppTitle, name);
        else if (aDesktop)
            TkvLib::DeleteDesktopLink(name);
        else
            TkvLib::DeleteStartMenuLink(AppTitle, name);
    }
}

void TkvApp::CreateDesktopShortcuts(const QString &aModule)
{
    MakeShortcuts(aModule, true);
}

void TkvApp::CreateStartMenuShortcuts(const QString &aModule)
{
    MakeShortcuts(aModule, false);
}

void TkvApp::DeleteDesktopShortcuts(const QString &aModule)
{
    RemoveShortcuts(aModule, true);
}

void TkvApp::DeleteStartMenuShortcuts(const QString &aModule)
{
    RemoveShortcuts(aModule, false);
}

// --- configuration items -------------------------------------------------------------------------

int TkvApp::LoadConfigItems()
{
    // Both lists are rebuilt from scratch, which also drops the marks set by NextConfigPage(), so
    // the pages start again from the first.
    ShownConfigItems.clear();
    HiddenConfigItems.clear();
    const auto load = [&](const QString &aModule, const QString &aTitle) {
        QStringList lines;
        FIni->ReadSectionValues(aModule + QStringLiteral("_config"), lines);
        for (const QString &line : lines) {
            // For module core with the title Core, the line port=cfg_show:1 becomes
            // item:core;itemtitle:Core;cfg:port=cfg_show:1. The original value stays behind the
            // equals sign, where the other methods look for its tags.
            const QString entry = QStringLiteral("item:") + aModule + QStringLiteral(";itemtitle:") + aTitle +
                                  QStringLiteral(";cfg:") + detail::KeyOf(line) + QLatin1Char('=') +
                                  detail::ValueOf(line);
            (detail::Tag(detail::ValueOf(line), "cfg_show:") == QLatin1String("1") ? ShownConfigItems
                                                                                   : HiddenConfigItems)
                << entry;
        }
    };
    // Only modules marked setup:1 contribute items.
    for (const QString &line : Modules)
        if (detail::Tag(detail::ValueOf(line), "setup:") == QLatin1String("1"))
            load(detail::KeyOf(line), TkvLib::GetTagStr(detail::ValueOf(line), QString()));
    // The section "_config" holds items of no module; loaded last, they follow those of the
    // modules.
    load(QString(), QString());
    return int(ShownConfigItems.size() + HiddenConfigItems.size());
}

// Hands out the next shown item on each call and returns false once all have had their turn.
// Progress is kept in the list itself: an item handed out stays there with cfg_value_tag:1 and is
// skipped from then on.
bool TkvApp::NextConfigPage(QString &aEntry, QString &aValue)
{
    for (QString &item : ShownConfigItems) {
        if (detail::Tag(detail::ValueOf(item), "cfg_value_tag:") == QLatin1String("1"))
            continue;
        aEntry = detail::KeyOf(item);
        aValue = detail::ValueOf(item);
        item = aEntry + QLatin1Char('=') +
               TkvLib::SetTagStr(aValue, QStringLiteral("cfg_value_tag:"), QStringLiteral("1"));
        return true;
    }
    return false;
}

// aItem is the tagged value part of an entry. Type 0 writes to an INI file and type 2 to the
// registry, where cfg_sect: names the root and cfg_file: the key; other types write nothing.
void TkvApp::WriteConfigItem(const QString &aItem, const QString &aValue)
{
    const QString file = ExpandAppMacros(ExpandFilePath(detail::Tag(aItem, "cfg_file:")));
    const QString section = ExpandAppMacros(detail::Tag(aItem, "cfg_sect:"));
    QString name = ExpandAppMacros(detail::Tag(aItem, "cfg_name:"));
    QString value = ExpandAppMacros(ExpandPathMacros(aValue));
    // Encryption comes after the macros are expanded; the other way round they would be locked
    // inside the cipher text.
    if (detail::Tag(aItem, "value_encrypt:") == QLatin1String("1"))
        value = TKvAlgLib::EncryptString(value, detail::Tag(aItem, "value_encrypt_key:"));
    const QString type = detail::Tag(aItem, "cfg_type:");
    if (type == QLatin1String("0")) {
        // A bare file name such as "app.ini" is placed in ProgramPath; a name with a slash of
        // either kind is used as given.
        const QString path =
            file.contains(QLatin1Char('\\')) || file.contains(QLatin1Char('/')) ? file : ProgramPath + file;
        TkvLib::IniWrite(path, section, name, value);
    } else if (type == QLatin1String("2")) {
        // The registry's default value has no name, so the word "default" is turned into an empty
        // one.
        if (name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
            name.clear();
        TkvLib::RegWrite(section, file, value, name);
    }
}

// The stored value comes first, then aDefault, then the item's own cfg_value:. An empty stored
// value counts as none.
void TkvApp::ReadConfigItem(const QString &aItem, const QString &aDefault, QString &aResult)
{
    const QString file = ExpandFilePath(detail::Tag(aItem, "cfg_file:"));
    const QString section = detail::Tag(aItem, "cfg_sect:");
    QString name = detail::Tag(aItem, "cfg_name:");
    const QString type = detail::Tag(aItem, "cfg_type:");
    aResult.clear();
    if (type == QLatin1String("0")) {
        const QString path =
            file.contains(QLatin1Char('\\')) || file.contains(QLatin1Char('/')) ? file : ProgramPath + file;
        aResult = TkvLib::IniRead(path, section, name, QString());
    } else if (type == QLatin1String("2")) {
        if (name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
            name.clear();
        aResult = TkvLib::RegRead(section, file, name, QString());
    }
    // Empty text is left out because DecryptString() throws on fewer than four bytes. Stored text
    // that is not valid cipher text also throws, and the exception passes on to the caller.
    if (detail::Tag(aItem, "value_encrypt:") == QLatin1String("1") && !aResult.isEmpty())
        aResult = TKvAlgLib::DecryptString(aResult, detail::Tag(aItem, "value_encrypt_key:"));
    if (aResult.isEmpty())
        aResult = aDefault;
    if (aResult.isEmpty())
        aResult = detail::Tag(aItem, "cfg_value:");
    // Path macros are expanded only where the text contains "path>", but application macros in
    // every case, stored values included.
    if (aResult.contains(QLatin1String("path>")))
        aResult = ExpandPathMacros(aResult);
    aResult = ExpandAppMacros(aResult);
}

// Needs LoadConfigItems() first, which fills the list. These items have no page to be edited on,
// so each is written with its preset cfg_value:, whose macros WriteConfigItem() expands.
void TkvApp::WriteHiddenConfigItems()
{
    for (const QString &item : HiddenConfigItems)
        WriteConfigItem(detail::ValueOf(item), detail::Tag(detail::ValueOf(item), "cfg_value:"));
}

} // namespace mirnel
