/*
 * Keeps the session's fonts as lines of a text file, one line per add, so the same font can stand
 * there several times. An add checks the file, puts a copy into the user's fonts folder unless it
 * lies there already, then appends a line naming both. A removal takes its line out first and
 * deletes the copy once no other line names it. One lock covers each of these read-change-write
 * rounds; the font-change counter stands apart from the list.
 */
#include "os/Fonts.h"

#include "os/Paths.h"
#include "os/RuntimeFiles.h"

#include "os/Process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <mutex>

namespace os {
namespace {

std::mutex gLock;
std::atomic<int> gBroadcasts{0};

QString listFile()
{
    return RuntimeDir() + QStringLiteral("fonts.list");
}

QStringList readList()
{
    QByteArray data;
    if (!ReadRuntimeFile(listFile(), data))
        return {};
    // writeList ends each line with a line feed, so the split leaves an empty last piece; skipping
    // it keeps it from counting as a font.
    return QString::fromUtf8(data).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeList(const QStringList &aList)
{
    QByteArray data;
    for (const QString &s : aList)
        data += (s + QLatin1Char('\n')).toUtf8();
    return ReplaceRuntimeFile(listFile(), data);
}

bool isFontFile(const QFileInfo &aInfo)
{
    static const QStringList ext = {QStringLiteral("ttf"), QStringLiteral("ttc"), QStringLiteral("otf"),
                                    QStringLiteral("fon"), QStringLiteral("fnt")};
    return aInfo.isFile() && aInfo.isReadable() && aInfo.size() > 0 && ext.contains(aInfo.suffix().toLower());
}

// Each line: the added file, a tab, and the copy made for fontconfig (empty when none was made).
QString sourceOf(const QString &aLine)
{
    return aLine.section(QLatin1Char('\t'), 0, 0);
}

QString copyOf(const QString &aLine)
{
    // Takes all that follows the first tab; a line without a tab gives an empty string, which
    // isOurCopy refuses.
    return aLine.section(QLatin1Char('\t'), 1);
}

// The list lives in a folder others may once have planted: a line can name any file, so only a plain
// file directly inside the fonts folder, where our copies go, is ever deleted.
bool isOurCopy(const QString &aCopy)
{
    const QFileInfo info(aCopy);
    if (aCopy.isEmpty() || !info.isAbsolute() || info.isSymLink() || !info.isFile())
        return false;
    return QFileInfo(QDir::cleanPath(info.absoluteFilePath())).absolutePath() == QDir::cleanPath(UserFontsDir());
}

// Gives an empty array when the file cannot be opened or read.
QByteArray digest(const QString &aFile)
{
    QFile f(aFile);
    QCryptographicHash h(QCryptographicHash::Md5);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

void refreshFontCache()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("fc-cache"));
    QString erro;
    if (!tool.isEmpty())
        StartProcess(tool, {UserFontsDir()}, false, erro);
}

} // namespace

QString UserFontsDir()
{
    return UserFolder("XDG_DATA_HOME", QStringLiteral(".local/share/")) + QStringLiteral("fonts/");
}

int AddFontResource(const QString &aFile)
{
    const QFileInfo info(FromWindowsPath(aFile));
    if (!isFontFile(info))
        return 0;
    const QString source = info.absoluteFilePath();
    const QString fonts = UserFontsDir();
    std::lock_guard<std::mutex> g(gLock);
    QString copy;
    // A font already under the fonts folder gets no copy, so its line ends in the tab and a later
    // removal leaves the file alone.
    if (!source.startsWith(fonts)) {
        copy = fonts + info.fileName();
        // Equal content under the same name is shared, not copied again; with different content
        // "a.b.ttf" becomes "a.b-", eight hex digits of its digest, and ".ttf".
        const QFileInfo existing(copy);
        if (existing.exists() && digest(copy) != digest(source)) {
            // Another font of that name is there already; ours goes beside it.
            copy = fonts + info.completeBaseName() + QLatin1Char('-') +
                   QString::fromLatin1(digest(source).toHex().left(8)) + QLatin1Char('.') + info.suffix();
        }
        QDir().mkpath(fonts);
        if (!QFileInfo::exists(copy) && !QFile::copy(source, copy))
            return 0;
    }
    QStringList list = readList();
    list << source + QLatin1Char('\t') + copy;
    if (!writeList(list))
        return 0;
    refreshFontCache();
    return 1;
}

bool RemoveFontResource(const QString &aFile)
{
    const QString path = QFileInfo(FromWindowsPath(aFile)).absoluteFilePath();
    std::lock_guard<std::mutex> g(gLock);
    QStringList list = readList();
    int i = 0;
    while (i < list.size() && sourceOf(list.at(i)) != path)
        ++i;
    if (i == list.size())
        return false;
    // One matching line goes per call: after two adds, the first removal leaves a line that keeps
    // the copy in use, and the second deletes it.
    const QString copy = copyOf(list.takeAt(i));
    if (!writeList(list))
        return false;
    bool used = false;
    for (const QString &l : list)
        used = used || copyOf(l) == copy;
    if (!used && isOurCopy(copy)) {
        QFile::remove(copy);
        refreshFontCache();
    }
    return true;
}

QStringList SessionFonts()
{
    std::lock_guard<std::mutex> g(gLock);
    QStringList r;
    for (const QString &l : readList())
        r << sourceOf(l);
    return r;
}

void BroadcastFontChange()
{
    ++gBroadcasts;
}

int FontChangeCount()
{
    return gBroadcasts.load();
}

} // namespace os
