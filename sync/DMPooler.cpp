/*
 * Lends out a fixed set of modules, built together on the first GetModule. FFree counts the open
 * slots and InUse marks the lent ones, both guarded by FCSect, and each successful GetModule needs
 * its own FreeModule.
 */
#include "sync/DMPooler.h"

#include <stdexcept>

namespace vantora {

TModulePooler::TModulePooler(TPoolWait *aWait)
    : FWait(aWait ? aWait : &FRealWait)
    , FModuleClass([] { return std::make_unique<TDMObj>(); })
{}

TModulePooler::~TModulePooler() = default;

TModulePooler::TModuleClass TModulePooler::ModuleClass() const
{
    std::lock_guard<std::mutex> g(FCSect);
    return FModuleClass;
}

void TModulePooler::SetModuleClass(TModuleClass aClass)
{
    std::lock_guard<std::mutex> g(FCSect);
    // Has no effect on modules already built.
    FModuleClass = std::move(aClass);
}

TDMObj *TModulePooler::GetModule()
{
    std::unique_lock<std::mutex> lock(FCSect);
    if (!FWait->Wait(lock, FSlotFreed, WaitTimeout, [this] { return FFree > 0; }))
        throw std::runtime_error("连接池繁忙");
    --FFree;
    if (FModules.empty()) {
        // Built aside, so a failure leaves FModules empty, returns the slot and lets the next call
        // try again. The factory runs under FCSect and must not call the pool.
        std::vector<TPooledModule> made(PoolSize);
        try {
            for (auto &m : made)
                m.Module = FModuleClass();
        } catch (...) {
            ++FFree;
            FSlotFreed.notify_one();
            throw;
        }
        FModules = std::move(made);
    }
    for (auto &m : FModules)
        if (!m.InUse && m.Module) {
            m.InUse = true;
            return m.Module.get();
        }
    ++FFree;
    FSlotFreed.notify_one();
    throw std::runtime_error("未取到连接池对象");
}

void TModulePooler::FreeModule(TDMObj *aDataModule)
{
    {
        std::lock_guard<std::mutex> g(FCSect);
        bool freed = false;
        // A null or unknown pointer matches no lent entry and is ignored.
        for (auto &m : FModules)
            if (m.InUse && m.Module.get() == aDataModule) {
                m.InUse = false;
                freed = true;
            }
        // A slot given back twice would let a sixth taker past the limit.
        if (!freed)
            return;
        ++FFree;
    }
    // Signalled after unlocking, so the woken taker need not wait for this thread's lock.
    FSlotFreed.notify_one();
}

TModulePooler &ModulePooler()
{
    static TModulePooler pooler;
    return pooler;
}

} // namespace vantora
