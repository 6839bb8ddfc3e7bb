#pragma once
#include "sync/DMObjUnit.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vantora {

// How a taker waits for a free slot: at most aTimeout, until aReady holds; the result is
// aReady() at the end. Tests replace it so that no test sits out the real time-out.
class TPoolWait
{
public:
    virtual ~TPoolWait() = default;
    virtual bool Wait(std::unique_lock<std::mutex> &aLock, std::condition_variable &aCond,
                      std::chrono::milliseconds aTimeout, const std::function<bool()> &aReady)
    {
        return aCond.wait_for(aLock, aTimeout, aReady);
    }
};

// Hands out at most five data modules at a time; a sixth taker waits up to 5000 ms for one to be
// given back. The modules are made at the first request and live as long as the pooler.
class TModulePooler
{
public:
    using TModuleClass = std::function<std::unique_ptr<TDMObj>()>;
    static constexpr int PoolSize = 5;
    static constexpr std::chrono::milliseconds WaitTimeout{5000};

    explicit TModulePooler(TPoolWait *aWait = nullptr); // null: the real wait
    ~TModulePooler();
    TModulePooler(const TModulePooler &) = delete;
    TModulePooler &operator=(const TModulePooler &) = delete;

    TModuleClass ModuleClass() const;
    void SetModuleClass(TModuleClass aClass); // before the first request

    // Throws std::runtime_error "连接池繁忙" after the time-out, "未取到连接池对象" when a slot was
    // had but no module is free.
    TDMObj *GetModule();
    // Gives the module back; a module that is not out changes nothing.
    void FreeModule(TDMObj *aDataModule);

private:
    struct TPooledModule
    {
        std::unique_ptr<TDMObj> Module;
        bool InUse = false;
    };

    TPoolWait FRealWait;
    TPoolWait *FWait;
    mutable std::mutex FCSect; // guards FModules, FModuleClass and FFree
    std::condition_variable FSlotFreed;
    TModuleClass FModuleClass;
    std::vector<TPooledModule> FModules;
    int FFree = PoolSize; // the free slots of the counting semaphore
};

// The one pooler of the client, alive from start to end.
TModulePooler &ModulePooler();

// Gives a module back to its pooler when the pooled work ends, however it ends.
class TPooledModuleGuard
{
public:
    TPooledModuleGuard(TModulePooler &aPooler, TDMObj *aModule)
        : FPooler(aPooler)
        , FModule(aModule)
    {}
    ~TPooledModuleGuard()
    {
        if (FModule)
            FPooler.FreeModule(FModule);
    }
    TPooledModuleGuard(const TPooledModuleGuard &) = delete;
    TPooledModuleGuard &operator=(const TPooledModuleGuard &) = delete;

private:
    TModulePooler &FPooler;
    TDMObj *FModule;
};

} // namespace vantora
