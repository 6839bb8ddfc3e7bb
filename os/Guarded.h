#pragma once
#include <mutex>

namespace os {

// A value that one thread writes while another reads it, behind a lock of its own that is held
// for the access only.
template<typename T>
class Guarded
{
public:
    Guarded() = default;
    explicit Guarded(const T &aValue)
        : FValue(aValue)
    {}
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    T Get() const
    {
        std::lock_guard<std::mutex> g(FLock);
        return FValue;
    }
    void Set(const T &aValue)
    {
        std::lock_guard<std::mutex> g(FLock);
        FValue = aValue;
    }
    // aFunc(value) under the lock, for a change that depends on the current value.
    template<class F>
    decltype(auto) With(F &&aFunc)
    {
        std::lock_guard<std::mutex> g(FLock);
        return aFunc(FValue);
    }

private:
    mutable std::mutex FLock;
    T FValue{};
};

} // namespace os
