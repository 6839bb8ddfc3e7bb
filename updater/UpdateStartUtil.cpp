#include "updater/UpdateStartUtil.h"

#include "updater/KvLibUtil.h"
#include "updater/KvSkinUtil.h"

#include <QFile>
#include <QFileInfo>

namespace relupa {

TKvStartUp::TKvStartUp(QString aProgramFile, QStringList aArguments, TMakeEngine aMakeEngine)
    : FProgramFile(std::move(aProgramFile))
    , FArguments(std::move(aArguments))
    , FMakeEngine(std::move(aMakeEngine))
{}

TKvStartUp::~TKvStartUp()
{
    if (SyncObj == FState.get())
        SyncObj = nullptr;
}

QString TKvStartUp::MutexKey(const QString &aProgramFile)
{
    QString key = aProgramFile;
    key.replace(QLatin1Char('\\'), QStringLiteral("&&&"));
    key.replace(QLatin1Char('/'), QStringLiteral("&&&"));
    return key;
}

TKvStartUp::TStartEnd TKvStartUp::Start()
{
    TkvLib::SetDateFormat();
    if (TkvLib::CheckOnlyRunn(MutexKey(FProgramFile)))
        return TStartEnd::seRunning;
    TkvLib::Log(QStringLiteral("**********************升级程序开始********************************"));

    FUpdate = FMakeEngine ? FMakeEngine() : std::make_unique<TKvUpdateSettings>();
    FUpdate->SetArguments(FArguments);
    FState = std::make_unique<TSyncObj>();
    SyncObj = FState.get();

    FUpdate->CheckParams();
    if (!FUpdate->GetParams())
        return TStartEnd::seNoHost;

    const QString leftover = FProgramFile + QStringLiteral("_New");
    if (QFileInfo::exists(leftover) && !QFile::remove(leftover))
        TkvLib::Log(QStringLiteral("删除文件失败：") + leftover);

    Skin().LoadSkin(
        TkvLib::IniOptRead(QStringLiteral("SkinName"), QStringLiteral("skyblue"), QString(), true).toString());

    return FUpdate->OnlyCheck() ? TStartEnd::seOnlyCheck : TStartEnd::seShowWindow;
}

bool TKvStartUp::RunOnlyCheck(const TCheck &aCheck)
{
    TkvLib::Log(QStringLiteral("只检查版本不更新..."));
    QString erro;
    bool found = false;
    try {
        found = aCheck && aCheck(erro);
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("检测升级失败：") + QString::fromLocal8Bit(e.what()));
    }
    TkvLib::Log(found ? QStringLiteral("检测到版本有升级.") : QStringLiteral("检测到版本无升级."));
    return found;
}

QString TKvStartUp::Caption() const
{
    return QStringLiteral("智能更新(") + (FUpdate ? FUpdate->Host() : QString()) + QLatin1Char(')');
}

} // namespace relupa
