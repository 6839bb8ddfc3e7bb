#include "windows/signin/AbandonedWaitsUtil.h"

#include <mutex>
#include <vector>

namespace vantora {
namespace {

struct TWait
{
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Ended;
};

struct TWaits
{
    std::mutex Lock;
    std::vector<TWait> List;

    void JoinEnded()
    {
        std::erase_if(List, [](TWait &w) {
            if (!w.Ended->load())
                return false;
            w.Thread.join();
            return true;
        });
    }

    ~TWaits()
    {
        // Reached only when none ran at the program's end, or the thread is about to end: a thread
        // still joinable here would end the process.
        for (TWait &w : List)
            if (w.Thread.joinable())
                w.Thread.detach();
    }
};

TWaits &Waits()
{
    static TWaits waits;
    return waits;
}

} // namespace

void TAbandonedWaits::Adopt(std::thread aThread, std::shared_ptr<std::atomic<bool>> aEnded)
{
    TWaits &w = Waits();
    std::lock_guard<std::mutex> g(w.Lock);
    w.JoinEnded();
    w.List.push_back({std::move(aThread), std::move(aEnded)});
}

bool TAbandonedWaits::AnyRunning()
{
    TWaits &w = Waits();
    std::lock_guard<std::mutex> g(w.Lock);
    w.JoinEnded();
    return !w.List.empty();
}

} // namespace vantora
