#include "os/Fonts.h"

#include "os/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    QFile f(listFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeList(const QStringList &aList)
{
    QSaveFile f(listFile());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString &s : aList)
        f.write((s + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

bool isFontFile(const QFileInfo &aInfo)
{
    static const QStringList ext = {QStringLiteral("ttf"), QStringLiteral("ttc"), QStringLiteral("otf"),
                                    QStringLiteral("fon"), QStringLiteral("fnt")};
    return aInfo.isFile() && aInfo.isReadable() && aInfo.size() > 0 && ext.contains(aInfo.suffix().toLower());
}

} // namespace

int AddFontResource(const QString &aFile)
{
    const QFileInfo info(FromWindowsPath(aFile));
    if (!isFontFile(info))
        return 0;
    std::lock_guard<std::mutex> g(gLock);
    QStringList list = readList();
    list << info.absoluteFilePath();
    return writeList(list) ? 1 : 0;
}

bool RemoveFontResource(const QString &aFile)
{
    const QString path = QFileInfo(FromWindowsPath(aFile)).absoluteFilePath();
    std::lock_guard<std::mutex> g(gLock);
    QStringList list = readList();
    const int i = list.indexOf(path);
    if (i < 0)
        return false;
    list.removeAt(i);
    return writeList(list);
}

QStringList SessionFonts()
{
    std::lock_guard<std::mutex> g(gLock);
    return readList();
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
