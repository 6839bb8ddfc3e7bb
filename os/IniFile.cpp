#include "os/IniFile.h"

#include "os/AnsiCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <mutex>
#include <optional>

namespace os {
namespace {

std::recursive_mutex &iniLock()
{
    static std::recursive_mutex lock;
    return lock;
}

struct Lines
{
    QStringList List;
    QString Eol = QStringLiteral("\n");
    bool Utf8Bom = false;
};

Lines load(const QString &aFile, IniFile::Encoding aEncoding)
{
    Lines l;
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return l;
    QByteArray data = f.readAll();
    l.Utf8Bom = data.startsWith("\xEF\xBB\xBF");
    if (l.Utf8Bom)
        data.remove(0, 3);
    if (data.contains("\r\n"))
        l.Eol = QStringLiteral("\r\n");
    // A file with a UTF-8 mark stays UTF-8, so no character is lost to the code page.
    QString text = aEncoding == IniFile::Encoding::Ansi && !l.Utf8Bom ? AnsiDecode(data) : QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    l.List = text.split(QLatin1Char('\n'));
    if (!l.List.isEmpty() && l.List.last().isEmpty())
        l.List.removeLast();
    return l;
}

bool save(const QString &aFile, const Lines &aLines, IniFile::Encoding aEncoding)
{
    QSaveFile f(aFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &line : aLines.List)
        text += line + aLines.Eol;
    QByteArray data;
    if (aEncoding == IniFile::Encoding::Ansi && !aLines.Utf8Bom)
        data = AnsiEncode(text);
    else
        data = (aLines.Utf8Bom && aEncoding == IniFile::Encoding::Ansi ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
               text.toUtf8();
    if (f.write(data) < 0)
        return false;
    return f.commit();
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
    if (found >= 0)
        l.List[found] = line;
    else if (header >= 0)
        l.List.insert(end, line);
    else {
        l.List << QLatin1Char('[') + section + QLatin1Char(']') << line;
    }
    return save(FFileName, l, FEncoding);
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
    l.List.removeAt(found);
    return save(FFileName, l, FEncoding);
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
    l.List.erase(l.List.begin() + header, l.List.begin() + stop);
    return save(FFileName, l, FEncoding);
}

} // namespace os
