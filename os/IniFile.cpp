#include "os/IniFile.h"

#include "os/AnsiCodePage.h"
#include "os/Log.h"
#include "os/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace os {
namespace {

std::recursive_mutex &iniLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The file as raw lines: a write replaces, adds or removes whole lines and copies every other line
// byte for byte, whatever bytes it holds and whichever line end it has. Text is only decoded to
// find names and values.
struct Lines
{
    QStringList List;      // decoded, for reading
    QList<QByteArray> Raw; // each line's bytes with its own line end (the last may have none)
    QByteArray Eol = "\n"; // for new lines: CR LF when the file already uses it
    bool Utf8Bom = false;
    IniFile::Encoding Enc = IniFile::Encoding::Utf8;

    QString Decode(const QByteArray &aLine) const
    {
        return Enc == IniFile::Encoding::Ansi && !Utf8Bom ? AnsiDecode(aLine) : QString::fromUtf8(aLine);
    }
    QByteArray Encode(const QString &aLine) const
    {
        return Enc == IniFile::Encoding::Ansi && !Utf8Bom ? AnsiEncode(aLine) : aLine.toUtf8();
    }
    void Set(int aIndex, const QString &aLine)
    {
        const QByteArray &old = Raw[aIndex];
        const QByteArray end = old.endsWith("\r\n") ? QByteArray("\r\n") : old.endsWith('\n') ? QByteArray("\n") : Eol;
        List[aIndex] = aLine;
        Raw[aIndex] = Encode(aLine) + end;
    }
    void Insert(int aIndex, const QString &aLine)
    {
        // The line before it may be the last one of a file without a final line end.
        if (aIndex > 0 && !Raw[aIndex - 1].endsWith('\n'))
            Raw[aIndex - 1] += Eol;
        List.insert(aIndex, aLine);
        Raw.insert(aIndex, Encode(aLine) + Eol);
    }
    void Remove(int aFrom, int aTo) // [aFrom, aTo)
    {
        List.erase(List.begin() + aFrom, List.begin() + aTo);
        Raw.erase(Raw.begin() + aFrom, Raw.begin() + aTo);
    }
};

Lines load(const QString &aFile, IniFile::Encoding aEncoding)
{
    Lines l;
    l.Enc = aEncoding;
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return l;
    QByteArray data = f.readAll();
    l.Utf8Bom = data.startsWith("\xEF\xBB\xBF");
    if (l.Utf8Bom)
        data.remove(0, 3);
    if (data.contains("\r\n"))
        l.Eol = "\r\n";
    // A line feed byte never occurs inside a character of UTF-8 or of the code page.
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype nl = data.indexOf('\n', from);
        const qsizetype next = nl < 0 ? data.size() : nl + 1;
        QByteArray raw = data.mid(from, next - from);
        QByteArray text = raw;
        if (text.endsWith('\n'))
            text.chop(text.endsWith("\r\n") ? 2 : 1);
        l.List << l.Decode(text);
        l.Raw << raw;
        from = next;
    }
    return l;
}

bool save(const QString &aFile, const Lines &aLines)
{
    QByteArray data = aLines.Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QByteArray &line : aLines.Raw)
        data += line;
    // A new file renamed into place: a link there is replaced, never written through (it may lead
    // into another program's or account's files). The file keeps its mode.
    return ReplaceFile(aFile, data, ExistingFileMode(aFile, 0666 & ~CurrentUmask()));
}

// Section name of a "[name]" line, nullopt for any other line.
std::optional<QString> sectionOf(const QString &aLine)
{
    const QString t = aLine.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool splitKey(const QString &aLine, QString &aKey, QString &aValue)
{
    const QString t = aLine.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    aKey = t.left(eq).trimmed();
    aValue = t.mid(eq + 1).trimmed();
    if (aValue.size() >= 2) {
        const QChar q = aValue.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && aValue.back() == q)
            aValue = aValue.mid(1, aValue.size() - 2);
    }
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls aVisit(index, key, value) for every key line of the section; returns the index of the
// section's header line (-1 when absent) and, through aEnd, the index after its last key line.
int scanSection(const QStringList &aList, const QString &aSection,
                const std::function<bool(int, const QString &, const QString &)> &aVisit, int *aEnd = nullptr)
{
    int header = -1;
    bool inside = false;
    for (int i = 0; i < aList.size(); ++i) {
        if (auto s = sectionOf(aList[i])) {
            if (inside)
                break;
            inside = sameName(*s, aSection);
            if (inside) {
                header = i;
                if (aEnd)
                    *aEnd = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        QString k, v;
        if (splitKey(aList[i], k, v)) {
            if (aEnd)
                *aEnd = i + 1;
            if (!aVisit(i, k, v))
                break;
        }
    }
    return header;
}

bool hasLineBreak(const QString &aText)
{
    return aText.contains(QLatin1Char('\n')) || aText.contains(QLatin1Char('\r'));
}

// Why a write of these names and value would change the file's structure (add a key or a section,
// or land under another name); empty when it would not.
QString structureFault(const QString &aSection, const QString &aKey, const QString &aValue)
{
    if (hasLineBreak(aSection) || aSection.contains(QLatin1Char(']')))
        return QStringLiteral("section name holds a line break or \"]\"");
    if (hasLineBreak(aKey) || aKey.contains(QLatin1Char('=')) || aKey.startsWith(QLatin1Char('[')) ||
        aKey.startsWith(QLatin1Char(';')))
        return QStringLiteral("key name holds a line break or \"=\", or starts with \"[\" or \";\"");
    if (hasLineBreak(aValue))
        return QStringLiteral("value holds a line break");
    return QString();
}

// A name for a log line, its line breaks shown as escapes.
QString printable(QString aName)
{
    return aName.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

} // namespace

IniFile::IniFile(QString aFileName, Encoding aEncoding)
    : FFileName(std::move(aFileName))
    , FEncoding(aEncoding)
{}

QString IniFile::ReadString(const QString &aSection, const QString &aKey, const QString &aDefault) const
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    QString result = aDefault;
    scanSection(load(FFileName, FEncoding).List, aSection, [&](int, const QString &k, const QString &v) {
        if (!sameName(k, aKey.trimmed()))
            return true;
        result = v;
        return false;
    });
    return result;
}

bool IniFile::ValueExists(const QString &aSection, const QString &aKey) const
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    bool found = false;
    scanSection(load(FFileName, FEncoding).List, aSection, [&](int, const QString &k, const QString &) {
        found = sameName(k, aKey.trimmed());
        return !found;
    });
    return found;
}

bool IniFile::SectionExists(const QString &aSection) const
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    return scanSection(load(FFileName, FEncoding).List, aSection.trimmed(),
                       [](int, const QString &, const QString &) { return false; }) >= 0;
}

QStringList IniFile::ReadSections() const
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    QStringList result;
    for (const QString &line : load(FFileName, FEncoding).List)
        if (auto s = sectionOf(line))
            result << *s;
    return result;
}

QStringList IniFile::ReadSection(const QString &aSection) const
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    QStringList result;
    scanSection(load(FFileName, FEncoding).List, aSection.trimmed(), [&](int, const QString &k, const QString &) {
        result << k;
        return true;
    });
    return result;
}

QList<QPair<QString, QString>> IniFile::ReadSectionPairs(const QString &aSection) const
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    QList<QPair<QString, QString>> result;
    scanSection(load(FFileName, FEncoding).List, aSection.trimmed(), [&](int, const QString &k, const QString &v) {
        result.append({k, v});
        return true;
    });
    return result;
}

bool IniFile::WriteString(const QString &aSection, const QString &aKey, const QString &aValue)
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    const QString section = aSection.trimmed();
    const QString key = aKey.trimmed();
    if (const QString fault = structureFault(section, key, aValue); !fault.isEmpty()) {
        // The value is left out of the line: it may be a secret.
        LogError(QStringLiteral("settings file ") + FFileName + QStringLiteral(": refused to write [") +
                 printable(section) + QStringLiteral("] ") + printable(key) + QStringLiteral(": the ") + fault);
        return false;
    }
    Lines l = load(FFileName, FEncoding);
    const QString line = key + QLatin1Char('=') + aValue;
    int found = -1;
    int end = -1;
    const int header = scanSection(
        l.List, section,
        [&](int i, const QString &k, const QString &) {
            if (!sameName(k, key))
                return true;
            found = i;
            return false;
        },
        &end);
    if (found >= 0) {
        l.Set(found, line);
    } else if (header >= 0) {
        l.Insert(end, line);
    } else {
        l.Insert(int(l.List.size()), QLatin1Char('[') + section + QLatin1Char(']'));
        l.Insert(int(l.List.size()), line);
    }
    return save(FFileName, l);
}

bool IniFile::DeleteKey(const QString &aSection, const QString &aKey)
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    Lines l = load(FFileName, FEncoding);
    int found = -1;
    scanSection(l.List, aSection.trimmed(), [&](int i, const QString &k, const QString &) {
        if (!sameName(k, aKey.trimmed()))
            return true;
        found = i;
        return false;
    });
    if (found < 0)
        return true;
    l.Remove(found, found + 1);
    return save(FFileName, l);
}

bool IniFile::EraseSection(const QString &aSection)
{
    std::lock_guard<std::recursive_mutex> g(iniLock());
    Lines l = load(FFileName, FEncoding);
    int end = -1;
    const int header = scanSection(
        l.List, aSection.trimmed(), [](int, const QString &, const QString &) { return true; }, &end);
    if (header < 0)
        return true;
    // The section runs up to the next header, comments and blank lines included.
    int stop = header + 1;
    while (stop < l.List.size() && !sectionOf(l.List[stop]))
        ++stop;
    l.Remove(header, stop);
    return save(FFileName, l);
}

} // namespace os
