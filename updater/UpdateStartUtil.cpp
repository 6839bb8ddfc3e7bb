/*
 * Runs the updater's start sequence and turns its outcome into an end code, a title and an exit
 * status. Start takes the single-instance lock first, undoes an interrupted pass, then builds the
 * shared state, the engine that works on it and the settings, in that order, since later steps use
 * what earlier ones left. RunOnlyCheck and ExitCode use the engine Start made and cope with its
 * absence.
 */
#include "updater/UpdateStartUtil.h"

#include "updater/KvLibUtil.h"
#include "updater/KvSkinUtil.h"

namespace relupa {

TKvStartUp::TKvStartUp(QString aProgramFile, QStringList aArguments)
    : FProgramFile(std::move(aProgramFile))
    , FArguments(std::move(aArguments))
{}

TKvStartUp::~TKvStartUp()
{
    // The engine's destructor joins worker threads that still use the state, so the engine goes
    // first.
    FUpdate.reset();
    if (SyncObj == FState.get())
        SyncObj = nullptr;
}

QString TKvStartUp::MutexKey(const QString &aProgramFile)
{
    // "/opt/kv/up" gives "&&&opt&&&kv&&&up".
    QString key = aProgramFile;
    key.replace(QLatin1Char('\\'), QStringLiteral("&&&"));
    key.replace(QLatin1Char('/'), QStringLiteral("&&&"));
    return key;
}

TKvStartUp::TStartEnd TKvStartUp::Start()
{
    TkvLib::SetDateFormat();
    QString noLock;
    // True covers two cases: an empty noLock means another instance runs, a filled one names the
    // lock that cannot be used.
    if (TkvLib::CheckOnlyRunn(MutexKey(FProgramFile), &noLock)) {
        if (noLock.isEmpty())
            return TStartEnd::seRunning;
        // Without the lock a second update could work on this folder at the same time.
        TkvLib::Log(QStringLiteral("升级程序不能启动：单实例锁不能使用，不能确认没有另一个升级在更新此文件夹：") +
                        noLock,
                    true);
        return TStartEnd::seNoLock;
    }
    TkvLib::Log(QStringLiteral("**********************升级程序开始********************************"));
    // A pass that a kill or power cut interrupted is undone before anything reads the folder.
    TKvUpdate::RollBackJournal();

    FState = std::make_unique<TSyncObj>();
    SyncObj = FState.get();
    FUpdate = std::make_unique<TKvUpdate>(*FState);
    FUpdate->SetSelfPath(FProgramFile);
    FParams.SetArguments(FArguments);

    FParams.CheckParams();
    if (!FParams.GetParams())
        return TStartEnd::seNoHost;
    FUpdate->SetSettings(FParams.Settings());

    TKvUpdate::SelfUpdateAtStart(FProgramFile);

    Skin().LoadSkin(
        TkvLib::IniOptRead(QStringLiteral("SkinName"), QStringLiteral("skyblue"), QString(), true).toString());

    return FParams.OnlyCheck() ? TStartEnd::seOnlyCheck : TStartEnd::seShowWindow;
}

bool TKvStartUp::RunOnlyCheck(const TCheck &aCheck)
{
    TkvLib::Log(QStringLiteral("只检查版本不更新..."));
    QString erro;
    bool found = false;
    try {
        if (aCheck)
            found = aCheck(erro);
        else if (FUpdate)
            found = FUpdate->Check(erro);
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("检测升级失败：") + QString::fromLocal8Bit(e.what()));
    }
    TkvLib::Log(found ? QStringLiteral("检测到版本有升级.") : QStringLiteral("检测到版本无升级."));
    return found;
}

QString TKvStartUp::Caption() const
{
    return QStringLiteral("智能更新(") + TkvLib::ShownUrl(FParams.Host()) + QLatin1Char(')');
}

int TKvStartUp::ExitCode() const
{
    if (!FUpdate || !FState)
        return 0;
    const TKvUpdateSettings &s = FUpdate->Settings();
    // With both automatic flags off, failures do not reach the exit status.
    if (!s.AutoUpGrade && !s.AllAuto)
        return 0;
    // An update that never began, such as when no files were listed, gives 0 unless the check
    // itself failed.
    return FUpdate->CheckFailed() || (FUpdate->UpdateStarted() && !FState->UpdateSucessed()) ? 1 : 0;
}

} // namespace relupa
