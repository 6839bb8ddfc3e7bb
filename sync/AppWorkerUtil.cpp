#include "sync/AppWorkerUtil.h"

#include "foundation/KvLibUtil.h"
#include "sync/AppDMUtil.h"

#include <sstream>

namespace vantora {

namespace {

QString ThreadIdText(std::thread::id aId)
{
    std::ostringstream s;
    s << aId;
    return QString::fromStdString(s.str());
}

} // namespace

void TAutoWorker::TRealPause::Pause(int aMs)
{
    std::unique_lock<std::mutex> g(FLock);
    FCond.wait_for(g, std::chrono::milliseconds(aMs), [this] { return FWoken || FPoked; });
    FPoked = false;
}

void TAutoWorker::TRealPause::Wake()
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FWoken = true;
    }
    FCond.notify_all();
}

void TAutoWorker::TRealPause::Poke()
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FPoked = true;
    }
    FCond.notify_all();
}

TAutoWorker::TAutoWorker(TOnAppHint aOnHint, TWorkerPause *aPause, const os::Clock *aClock)
    : FOnHint(std::move(aOnHint))
    , FPause(aPause ? aPause : &FRealPause)
    , FClock(aClock ? aClock : &os::Clock::System())
    , FThread([this] { Execute(); })
{
    FThreadId = FThread.get_id();
    Log(QStringLiteral("创建成功：") + ThreadIdText(FThreadId));
}

TAutoWorker::~TAutoWorker()
{
    Terminate();
    WaitFor();
    Log(QStringLiteral("释放成功：") + ThreadIdText(FThreadId));
}

void TAutoWorker::Terminate()
{
    FTerminated = true;
    FPause->Wake();
}

void TAutoWorker::WaitFor()
{
    if (FThread.joinable() && std::this_thread::get_id() != FThread.get_id())
        FThread.join();
}

void TAutoWorker::Resume()
{
    if (FPause == &FRealPause)
        FRealPause.Poke();
}

void TAutoWorker::SetJobProbe(TJobProbe aProbe)
{
    std::lock_guard<std::mutex> g(FProbeLock);
    FJobProbe = std::move(aProbe);
}

void TAutoWorker::Log(const QString &aLog, bool aIsLog)
{
    TkvLib::Log(QStringLiteral("[线程] ") + aLog, aIsLog, 9);
}

void TAutoWorker::Hint(const QString &aHint) const
{
    if (FOnHint)
        FOnHint(0, aHint + QLatin1Char(' '));
}

bool TAutoWorker::Open()
{
    Log(QStringLiteral("开启工作线程..."), true);
    QString erro;
    if (!AppDM || !AppDM->CheckConn(erro)) {
        Log(QStringLiteral("开启工作线程失败：数据库帐套连接失败，") + erro, true);
        AppVar->WorkState.SetValue(0);
        return false;
    }
    AppVar->WorkState.SetValue(2);
    Log(QStringLiteral("工作线程开启成功."), true);
    FPause->Pause(OpenPauseMs);
    FOpened = true;
    FItemCounter = FStockCounter = FOrderCounter = 0;
    return true;
}

void TAutoWorker::Execute()
{
    while (!FTerminated) {
        int state = AppVar->WorkState.v();
        if (state == 1 || state == 2) {
            // A start requested while the worker still counts as opened (a Start right after a
            // Stop, before the stop was acknowledged) opens again, so the state reaches 2.
            if (!FOpened || state == 1)
                Open();
            state = AppVar->WorkState.v();
            if ((state == 1 || state == 2) &&
                !(JobStep(TJob::PullItem, AppVar->PullItemFlag.v(), AppVar->PullItemWaitTime.v(), FItemCounter) &&
                  JobStep(TJob::PushItemStock, AppVar->PushItemStockFlag.v(), AppVar->PushItemStockWaitTime.v(),
                          FStockCounter) &&
                  JobStep(TJob::PullOrder, AppVar->PullOrderFlag.v(), AppVar->PullOrderWaitTime.v(), FOrderCounter)))
                break;
        }
        if (FTerminated)
            break;
        if (AppVar->WorkState.v() == 4) {
            Log(QStringLiteral("正在停止工作线程..."), true);
            AppVar->WorkState.SetValue(5);
            Log(QStringLiteral("工作线程已停止."), true);
            FOpened = false;
        }
        FPause->Pause(PassPauseMs);
    }
    Log(QStringLiteral("工作线程已结束."), true);
}

bool TAutoWorker::JobStep(TJob aJob, int aFlag, int aWait, int &aCounter)
{
    if (aFlag != 1) {
        aCounter = 0;
        return true;
    }
    if (aCounter == 0 || aCounter > aWait) {
        RunJob(aJob);
        aCounter = 0;
    }
    if (FTerminated)
        return false;
    ++aCounter;
    return true;
}

void TAutoWorker::RunJob(TJob aJob)
{
    switch (aJob) {
    case TJob::PullItem:
        PullItemJob();
        break;
    case TJob::PushItemStock:
        PushItemStockJob();
        break;
    case TJob::PullOrder:
        PullOrderJob();
        break;
    }
    std::lock_guard<std::mutex> g(FProbeLock);
    if (FJobProbe)
        FJobProbe(aJob);
}

} // namespace vantora
