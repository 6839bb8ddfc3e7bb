#pragma once
// TAutoWorker: the one background thread that keeps the shop in step. A pass about every second:
// it opens when a start is requested (WorkState 1 -> 2, or 0 when the database cannot be reached),
// runs the item, stock and order jobs at their intervals while running, and acknowledges a stop
// (4 -> 5). The thread starts with the object and idles while WorkState is 0 or 5.
//
//     TAutoWorker worker([](int aType, const QString &aHint) { ... });   // hints go to the service
//     AppVar->WorkState.SetValue(1);       // TAppHelper::Start; the next pass opens
//     worker.Terminate(); worker.WaitFor(); // the job in progress finishes first
//
// Reads AppVar and AppDM, which outlive the worker.
#include "os/Clock.h"
#include "sync/AppVariableUtil.h"
#include "sync/IConnection.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vantora {

// The wait between two passes and after opening. Tests inject one that hands each pass over
// to the test; the real one sleeps and wakes early when the thread is asked to end.
class TWorkerPause
{
public:
    virtual ~TWorkerPause() = default;
    virtual void Pause(int aMs) = 0;
    // The thread has been asked to end: a pause in progress returns, and so does every later one.
    virtual void Wake() = 0;
};

class TAutoWorker
{
public:
    enum class TJob { PullItem, PushItemStock, PullOrder };
    using TJobProbe = std::function<void(TJob)>;

    static constexpr int PassPauseMs = 1000;
    static constexpr int OpenPauseMs = 300;

    // aPause and aClock are borrowed and must outlive the worker; null gives the real ones.
    explicit TAutoWorker(TOnAppHint aOnHint, TWorkerPause *aPause = nullptr, const os::Clock *aClock = nullptr);
    ~TAutoWorker(); // ends the thread and waits for it when the owner has not
    TAutoWorker(const TAutoWorker &) = delete;
    TAutoWorker &operator=(const TAutoWorker &) = delete;

    void Terminate();
    bool Terminated() const { return FTerminated; }
    void WaitFor();
    // Wakes a pause in progress once (the thread does not end).
    void Resume();
    std::thread::id ThreadId() const { return FThreadId; }

    // Called after each job has run, on the worker thread; for observers such as tests.
    void SetJobProbe(TJobProbe aProbe);

private:
    class TRealPause : public TWorkerPause
    {
    public:
        void Pause(int aMs) override;
        void Wake() override;
        void Poke();

    private:
        std::mutex FLock;
        std::condition_variable FCond;
        bool FWoken = false;
        bool FPoked = false;
    };

    void Execute();
    bool Open();
    // One job step: false when the thread has been asked to end after the job.
    bool JobStep(TJob aJob, int aFlag, int aWait, int &aCounter);
    void RunJob(TJob aJob);
    void Hint(const QString &aHint) const;
    static void Log(const QString &aLog, bool aIsLog = false);

    // The jobs, over the current shop of the one application service.
    void PullItemJob();
    void PushItemStockJob();
    void PullOrderJob();
    // One store's stock rows on the pooled connection, sent per SPU.
    void PushStoreStock(IConnection *aConn, int aPlatId, const QString &aMrchId, const QString &aShopId,
                        const QString &aWarehouse, qint64 aStoreId);
    // One SPU's lines; a failure adds the lines to aFailures.
    void PushSpuStock(int aPlatId, const QString &aKey, const QStringList &aLines, qint64 aStoreId,
                      const QString &aPrefix, QStringList &aFailures);
    // False while there is no service or shop to work for.
    static bool ShopIds(int &aPlatId, QString &aMrchId, QString &aShopId);

    TOnAppHint FOnHint;
    TRealPause FRealPause;
    TWorkerPause *FPause;
    const os::Clock *FClock;
    std::atomic<bool> FTerminated{false};
    std::mutex FProbeLock;
    TJobProbe FJobProbe;
    bool FOpened = false;
    int FItemCounter = 0;
    int FStockCounter = 0;
    int FOrderCounter = 0;
    std::thread::id FThreadId;
    std::thread FThread; // last: starts once everything above is ready
};

} // namespace vantora
