#pragma once
// A server on a free port of 127.0.0.1 that accepts every connection, reads what comes and never
// answers; it counts the connections and those the client has closed. It stops when destroyed.
#include <atomic>
#include <memory>

namespace testsupport {

class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int Port() const;
    int Accepted() const;
    int ClosedByClient() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace testsupport
