#include "os/ShellLink.h"

#include "os/Drives.h"
#include "os/Log.h"
#include "os/Paths.h"
#include "os/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace os {
namespace {

std::atomic<int> gNotifies{0};

QString oneLine(QString aText)
{
    aText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    aText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return aText;
}

// A string value of a desktop entry: the escapes its format knows, so that a line break stays
// inside its value.
QString entryText(const QString &aText)
{
    QString r;
    for (const QChar c : aText) {
        if (c == QLatin1Char('\\'))
            r += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            r += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            r += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            r += QStringLiteral("\\t");
        else
            r += c;
    }
    return r;
}

// One argument of an Exec line, quoted by the rules of the format, before the string escapes.
QString execArg(const QString &aArg)
{
    QString r = aArg;
    r.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    bool quote = r.isEmpty();
    for (const QChar c : r)
        quote = quote || reserved.contains(c);
    if (!quote)
        return r;
    QString q = QStringLiteral("\"");
    for (const QChar c : r) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    return q + QLatin1Char('"');
}

// The program of an Exec line. GLib looks the program up before it turns "%%" into "%", so it
// refuses an entry whose program path holds a '%'; such a program is started through env, which
// GLib finds and which gets the path with its '%' back. env would take a path holding '=' for a
// variable.
bool programExec(const QString &aProgram, QString &aExec, QString &aErro)
{
    if (!aProgram.contains(QLatin1Char('%'))) {
        aExec = execArg(aProgram);
        return true;
    }
    if (aProgram.contains(QLatin1Char('='))) {
        aErro = QStringLiteral("a desktop entry cannot start a program whose path holds both '%' and '=': ") + aProgram;
        return false;
    }
    aExec = QStringLiteral("env ") + execArg(aProgram);
    return true;
}

bool isWebAddress(const QString &aTarget)
{
    const QString t = aTarget.trimmed().toLower();
    return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

// A program is run itself; a document or a folder goes to the desktop's opener, as ShellOpen does.
// A target not there yet counts as a program unless its name says it is a document.
bool isProgram(const QString &aLocal)
{
    const QFileInfo fi(aLocal);
    if (fi.isDir())
        return false;
    if (fi.isFile())
        return fi.isExecutable();
    static const QStringList programs = {
        QString(),           QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("sh")};
    return programs.contains(fi.suffix().toLower());
}

// Desktops show a picture file as an icon; a program file (the Windows habit of naming the target
// as its own icon) is none.
QString iconOf(const ShellLink &aLink, const QString &aTarget)
{
    const QString icon = LocalPath(aLink.IconFile);
    if (icon.isEmpty())
        return QString();
    const QFileInfo fi(icon);
    static const QStringList pictures = {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                         QStringLiteral("xpm"), QStringLiteral("ico")};
    if (!fi.isFile() || !pictures.contains(fi.suffix().toLower()))
        return QString();
    if (!aTarget.isEmpty() && fi.canonicalFilePath() == QFileInfo(aTarget).canonicalFilePath())
        return QString();
    return fi.absoluteFilePath();
}

} // namespace

namespace {

// The folder the session names for a place (a variable, the desktop of the user's folders), then
// the one under the home folder.
QStringList entryDirs(DesktopPlace aPlace)
{
    if (aPlace == DesktopPlace::Desktop) {
        bool named = false;
        QString d = UserFolder("XDG_DESKTOP_DIR", QString(), &named);
        if (!named) {
            // The user's folders are named in the configuration folder, which Qt takes from the
            // variables: root reads another account's list of them no more than it writes into
            // their folders.
            const QString config = UserFolder("XDG_CONFIG_HOME", QStringLiteral(".config/"));
            const QString qtConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            d = ::geteuid() != 0 || (QDir::cleanPath(config) == QDir::cleanPath(qtConfig) &&
                                     QDir::cleanPath(HomeDir()) == QDir::cleanPath(QDir::homePath()) &&
                                     WhyNotTrustedFolder(config).isEmpty())
                    ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/')
                    : QString();
        }
        return {d, HomeDir() + QStringLiteral("Desktop/")};
    }
    return {UserFolder("XDG_DATA_HOME", QStringLiteral(".local/share/")) + QStringLiteral("applications/")};
}

// Root keeps another account's HOME and XDG_* variables under sudo -E or su -m: that account could
// put links to root's own files at the entries' names or swap the folders. Root writes an entry
// only in a folder no other account can change: the first of aDirs that is one, else none (aWhy
// says why). Any other user writes in the first folder named.
QString trustedEntryDir(const QStringList &aDirs, QString &aWhy)
{
    aWhy.clear();
    for (const QString &dir : aDirs) {
        if (dir.isEmpty())
            continue;
        if (::geteuid() != 0)
            return dir;
        const QString why = WhyNotTrustedFolder(dir);
        if (why.isEmpty())
            return dir;
        aWhy += (aWhy.isEmpty() ? QString() : QStringLiteral("; ")) + dir + QStringLiteral(": ") + why;
    }
    return QString();
}

QString entryDir(DesktopPlace aPlace, QString &aWhy)
{
    return trustedEntryDir(entryDirs(aPlace), aWhy);
}

QString autoStartDir(QString &aWhy)
{
    return trustedEntryDir({UserFolder("XDG_CONFIG_HOME", QStringLiteral(".config/")) + QStringLiteral("autostart/")},
                           aWhy);
}

} // namespace

QString DesktopEntryDir(DesktopPlace aPlace)
{
    QString why;
    return entryDir(aPlace, why);
}

namespace {

// A shortcut's name as one file name: its folders joined by "-"; empty when nothing is left.
QString entryFileName(const QString &aName)
{
    // A '-' or '_' of a part is marked by a '_', so that "Kavo/E2E" and "Kavo-E2E" get files of
    // their own; a name with neither keeps the file it always had.
    QStringList parts;
    for (const QString &p : QString(aName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        if (!p.isEmpty() && p != QLatin1String(".") && p != QLatin1String(".."))
            parts << QString(p)
                         .replace(QLatin1Char('_'), QStringLiteral("__"))
                         .replace(QLatin1Char('-'), QStringLiteral("_-"));
    return parts.join(QLatin1Char('-'));
}

QString entryStart(const QString &aName, const QString &aComment)
{
    QString text = QStringLiteral("[Desktop Entry]\nVersion=1.0\n");
    text += QStringLiteral("Name=") + entryText(aName) + QLatin1Char('\n');
    // A comment that repeats the name is one the desktop's rules warn of.
    if (!aComment.isEmpty() && aComment != aName)
        text += QStringLiteral("Comment=") + entryText(aComment) + QLatin1Char('\n');
    return text;
}

// The Exec value that runs the program aLocal with aArgs, each argument quoted by the format's rules.
bool programArgsExec(const QString &aLocal, const QStringList &aArgs, QString &aExec, QString &aErro)
{
    if (!programExec(aLocal, aExec, aErro))
        return false;
    for (const QString &a : aArgs)
        aExec += QLatin1Char(' ') + execArg(a);
    return true;
}

// A place refused: nothing is written, and the log says why.
bool refused(const QString &aWhy, QString &aErro)
{
    aErro = QStringLiteral("no entry is written: no folder for it that other accounts cannot change (") + aWhy +
            QLatin1Char(')');
    LogError(aErro);
    return false;
}

// The entry is a new file of ours at its name: a link standing there is replaced, never written
// through. aExec: the owner may run it.
bool writeEntry(const QString &aFile, const QString &aText, bool aExec, QString &aErro)
{
    const QString dir = QFileInfo(aFile).absolutePath();
    QDir().mkpath(dir);
    // What was missing was made just now: another account may have been first.
    if (::geteuid() == 0) {
        const QString why = WhyNotTrustedFolder(dir);
        if (!why.isEmpty())
            return refused(dir + QStringLiteral(": ") + why, aErro);
    }
    if (!ReplaceFile(aFile, aText.toUtf8(), (0666 & ~CurrentUmask()) | (aExec ? 0100 : 0))) {
        aErro = aFile + QStringLiteral(": ") + qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

namespace {

QString desktopEntryFile(DesktopPlace aPlace, const QString &aName, QString &aWhy)
{
    const QString name = entryFileName(aName);
    const QString dir = name.isEmpty() ? QString() : entryDir(aPlace, aWhy);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("mirnel-") + name + QStringLiteral(".desktop");
}

} // namespace

QString DesktopEntryFile(DesktopPlace aPlace, const QString &aName)
{
    QString why;
    return desktopEntryFile(aPlace, aName, why);
}

bool SaveDesktopEntry(DesktopPlace aPlace, const QString &aName, const ShellLink &aLink, QString &aErro)
{
    if (entryFileName(aName).isEmpty()) {
        aErro = QStringLiteral("empty shortcut name");
        return false;
    }
    QString why;
    const QString file = desktopEntryFile(aPlace, aName, why);
    if (file.isEmpty())
        return refused(why, aErro);
    const QString target = isWebAddress(aLink.Target) ? QString() : LocalPath(aLink.Target);
    QString name = aName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString text = entryStart(name, aLink.Description);
    // Link entries (Type=Link) are refused by launchers that start applications only: a web address
    // goes to the opener like a document.
    QString exec;
    if (isWebAddress(aLink.Target)) {
        exec = QStringLiteral("xdg-open ") + execArg(aLink.Target.trimmed());
    } else if (isProgram(target)) {
        if (!programArgsExec(target, SplitCommandLine(aLink.Arguments), exec, aErro))
            return false;
    } else {
        exec = QStringLiteral("xdg-open ") + execArg(target);
    }
    text += QStringLiteral("Type=Application\nExec=") + entryText(exec) + QLatin1Char('\n');
    const QString dir = isWebAddress(aLink.Target) ? QString() : LocalPath(aLink.WorkingDir);
    if (!dir.isEmpty())
        text += QStringLiteral("Path=") + entryText(dir) + QLatin1Char('\n');
    const QString icon = iconOf(aLink, target);
    if (!icon.isEmpty())
        text += QStringLiteral("Icon=") + entryText(icon) + QLatin1Char('\n');
    // Desktops run only entries on the desktop that are marked executable.
    return writeEntry(file, text, aPlace == DesktopPlace::Desktop, aErro);
}

bool RemoveDesktopEntry(DesktopPlace aPlace, const QString &aName)
{
    const QString file = DesktopEntryFile(aPlace, aName);
    return file.isEmpty() || !QFileInfo::exists(file) || QFile::remove(file);
}

namespace {

QString autoStartEntryFile(const QString &aName, QString &aWhy)
{
    const QString name = entryFileName(aName);
    const QString dir = name.isEmpty() ? QString() : autoStartDir(aWhy);
    return dir.isEmpty() ? QString() : dir + name + QStringLiteral(".desktop");
}

} // namespace

QString AutoStartEntryFile(const QString &aName)
{
    QString why;
    return autoStartEntryFile(aName, why);
}

bool SaveAutoStartEntry(const QString &aName, const QString &aTitle, const QString &aProgram, const QStringList &aArgs,
                        QString &aErro)
{
    if (entryFileName(aName).isEmpty()) {
        aErro = QStringLiteral("empty autostart name");
        return false;
    }
    QString why;
    const QString file = autoStartEntryFile(aName, why);
    if (file.isEmpty())
        return refused(why, aErro);
    QString exec;
    if (!programArgsExec(aProgram, aArgs, exec, aErro))
        return false;
    return writeEntry(file,
                      entryStart(aTitle.isEmpty() ? entryFileName(aName) : aTitle, QString()) +
                          QStringLiteral("Type=Application\nExec=") + entryText(exec) +
                          QStringLiteral("\nX-GNOME-Autostart-enabled=true\n"),
                      false, aErro);
}

bool RemoveAutoStartEntry(const QString &aName, QString &aErro)
{
    const QString file = AutoStartEntryFile(aName);
    QFile f(file);
    if (file.isEmpty() || !QFileInfo(file).isSymLink() && !f.exists() || f.remove())
        return true;
    aErro = f.errorString();
    return false;
}

bool SaveShellLink(const QString &aFile, const ShellLink &aLink, QString &aErro)
{
    QString text = QStringLiteral("[ShellLink]\n");
    text += QStringLiteral("Target=") + oneLine(aLink.Target) + QLatin1Char('\n');
    text += QStringLiteral("Arguments=") + oneLine(aLink.Arguments) + QLatin1Char('\n');
    text += QStringLiteral("WorkingDir=") + oneLine(aLink.WorkingDir) + QLatin1Char('\n');
    text += QStringLiteral("Description=") + oneLine(aLink.Description) + QLatin1Char('\n');
    text += QStringLiteral("IconFile=") + oneLine(aLink.IconFile) + QLatin1Char('\n');
    text += QStringLiteral("IconIndex=") + QString::number(aLink.IconIndex) + QLatin1Char('\n');
    // As the desktop entries: a link at the name is replaced, never written through.
    if (!ReplaceFile(aFile, text.toUtf8(), ExistingFileMode(aFile, 0666 & ~CurrentUmask()))) {
        aErro = aFile + QStringLiteral(": ") + qt_error_string(errno);
        return false;
    }
    return true;
}

bool LoadShellLink(const QString &aFile, ShellLink &aLink)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (lines.value(0).trimmed() != QLatin1String("[ShellLink]"))
        return false;
    aLink = ShellLink();
    for (const QString &l : lines) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = l.left(eq), v = l.mid(eq + 1);
        if (k == QLatin1String("Target"))
            aLink.Target = v;
        else if (k == QLatin1String("Arguments"))
            aLink.Arguments = v;
        else if (k == QLatin1String("WorkingDir"))
            aLink.WorkingDir = v;
        else if (k == QLatin1String("Description"))
            aLink.Description = v;
        else if (k == QLatin1String("IconFile"))
            aLink.IconFile = v;
        else if (k == QLatin1String("IconIndex"))
            aLink.IconIndex = v.toInt();
    }
    return true;
}

namespace {

// The arguments of an Exec value as the format reads them: its string escapes, then its quoting
// ("..." with \", \`, \$ and \\ inside), then "%%" for '%'.
QStringList execArgs(const QString &aValue)
{
    QString text;
    for (int i = 0; i < aValue.size(); ++i) {
        const QChar c = aValue.at(i);
        if (c != QLatin1Char('\\') || i + 1 == aValue.size()) {
            text += c;
            continue;
        }
        const QChar e = aValue.at(++i);
        text += e == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                : e == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                : e == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                : e == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                        : e;
    }
    QStringList args;
    QString arg;
    bool inArg = false, quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < text.size())
                arg += text.at(++i);
            else
                arg += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else {
            inArg = true;
            if (c == QLatin1Char('"'))
                quoted = true;
            else
                arg += c;
        }
    }
    if (inArg)
        args << arg;
    for (QString &a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

// The program an entry file starts: its Exec's first word, or what env is given to start.
QString entryProgram(const QString &aFile)
{
    QFile f(aFile);
    if (QFileInfo(aFile).isSymLink() || !f.open(QIODevice::ReadOnly))
        return QString();
    bool inMain = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith('['))
            inMain = line.trimmed() == "[Desktop Entry]";
        else if (inMain && line.startsWith("Exec=")) {
            QStringList args = execArgs(QString::fromUtf8(line.mid(5)));
            if (!args.isEmpty() && QFileInfo(args.first()).fileName() == QLatin1String("env")) {
                args.removeFirst();
                while (!args.isEmpty() &&
                       (args.first().startsWith(QLatin1Char('-')) || args.first().contains(QLatin1Char('='))))
                    args.removeFirst();
            }
            return args.value(0);
        }
    }
    return QString();
}

// A file as the system reaches it: links and ".." of its folder resolved (the file itself may be gone).
QString reachedPath(const QString &aPath)
{
    if (!QDir::isAbsolutePath(aPath))
        return QString();
    const QFileInfo fi(QDir::cleanPath(aPath));
    const QString folder = QFileInfo(fi.path()).canonicalFilePath();
    return folder.isEmpty() ? fi.filePath() : QDir::cleanPath(folder + QLatin1Char('/') + fi.fileName());
}

} // namespace

QStringList AutoStartEntriesOf(const QString &aProgram)
{
    const QString one = AutoStartEntryFile(QStringLiteral("x"));
    const QString program = reachedPath(aProgram);
    QStringList found;
    if (one.isEmpty() || program.isEmpty())
        return found;
    const QDir dir(QFileInfo(one).path());
    for (const QString &name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden)) {
        const QString file = dir.filePath(name);
        if (reachedPath(entryProgram(file)) == program)
            found << file;
    }
    return found;
}

void ShellNotifyAssocChanged()
{
    ++gNotifies;
}

int ShellNotifyCount()
{
    return gNotifies.load();
}

} // namespace os
