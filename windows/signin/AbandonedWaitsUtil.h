#pragma once
// Threads that a window stopped waiting for: a database login or an account-server call that the
// user gave up, still running until its own time-out. A window that goes hands its unfinished
// ones here instead of joining them, so that closing it never holds the program; the program's end
// asks whether any still runs (then what they use must not be freed under them).
#include <atomic>
#include <memory>
#include <thread>

namespace vantora {

class TAbandonedWaits
{
public:
    // aEnded is set by the thread as its very last step.
    static void Adopt(std::thread aThread, std::shared_ptr<std::atomic<bool>> aEnded);
    // Joins the threads that have ended; true when one still runs.
    static bool AnyRunning();
};

} // namespace vantora
