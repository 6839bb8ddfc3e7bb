#include "updater/UpdateJournalUtil.h"

#include "updater/KvLibUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace relupa {
namespace {

// A rename is durable only once its folder is on disk too.
void SyncDir(const QString &aDir)
{
    const int fd = ::open(QFile::encodeName(aDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString Clean(const QString &aPath)
{
    return QDir::cleanPath(QFileInfo(aPath).absoluteFilePath());
}

} // namespace

TUpdateJournal::TUpdateJournal(QString aFile)
    : FFile(std::move(aFile))
{}

QString TUpdateJournal::DefaultFile()
{
    return TkvLib::GetCurrPath() + QStringLiteral("Backup/Relupa.journal");
}

bool TUpdateJournal::Contains(const QString &aTarget) const
{
    const QString t = Clean(aTarget);
    for (const TEntry &e : FEntries)
        if (Clean(e.Target) == t)
            return true;
    return false;
}

bool TUpdateJournal::Add(const TEntry &aEntry)
{
    FEntries.push_back(aEntry);
    if (Write())
        return true;
    FEntries.pop_back();
    return false;
}

bool TUpdateJournal::Write() const
{
    QJsonArray list;
    for (const TEntry &e : FEntries)
        list.append(QJsonObject{{QStringLiteral("target"), e.Target}, {QStringLiteral("backup"), e.Backup}});
    const QString dir = QFileInfo(FFile).absolutePath();
    QDir().mkpath(dir);
    QSaveFile f(FFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("targets"), list}}).toJson(QJsonDocument::Compact));
    if (!f.flush() || ::fsync(f.handle()) != 0) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return false;
    SyncDir(dir);
    return true;
}

bool TUpdateJournal::Remove()
{
    FEntries.clear();
    if (QFileInfo::exists(FFile) && !QFile::remove(FFile))
        return false;
    SyncDir(QFileInfo(FFile).absolutePath());
    return true;
}

bool TUpdateJournal::Read(const QString &aFile, std::vector<TEntry> &aEntries)
{
    aEntries.clear();
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("targets")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString target = o.value(QStringLiteral("target")).toString();
        if (!target.isEmpty())
            aEntries.push_back({target, o.value(QStringLiteral("backup")).toString()});
    }
    return true;
}

bool TUpdateJournal::RollBack(const QString &aFile, const TCopy &aCopy)
{
    if (!QFileInfo::exists(aFile))
        return true;
    std::vector<TEntry> entries;
    if (!Read(aFile, entries)) {
        // Only a whole journal is ever renamed into place, so this one was damaged afterwards.
        TkvLib::Log(QStringLiteral("[回滚]升级记录无法读取，未回滚：") + aFile, true);
        return false;
    }
    TkvLib::Log(QStringLiteral("[回滚]发现未完成的升级，开始恢复原文件：") + QString::number(entries.size()), true);
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // A copy cut off mid-way leaves its part beside the target.
        QFile::remove(it->Target + QStringLiteral(".relupa-part"));
        bool back = false;
        if (it->Backup.isEmpty()) {
            QFile::remove(it->Target);
            back = !QFileInfo::exists(it->Target);
        } else if (QFileInfo(it->Backup).isFile()) {
            back = aCopy(it->Backup, it->Target);
        }
        if (back) {
            TkvLib::Log(QStringLiteral("[回滚]已恢复：") + it->Target, true);
        } else {
            ok = false;
            TkvLib::Log(QStringLiteral("[回滚]恢复失败，备份文件:") + it->Backup + QStringLiteral(",目标文件:") +
                            it->Target,
                        true);
        }
    }
    if (!ok)
        return false;
    const bool removed = QFile::remove(aFile);
    SyncDir(QFileInfo(aFile).absolutePath());
    return removed;
}

} // namespace relupa
