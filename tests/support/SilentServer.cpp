/*
 * One background thread polls the listening socket and all its clients, discarding what they send.
 * The constructor has the port ready before the thread starts, so clients can connect at once. The
 * counters are atomic because the test reads them while the thread raises them.
 */
#include "tests/support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

struct SilentServer::TImpl
{
    int Listen = -1;
    int Port = 0;
    std::atomic<int> Accepted{0};
    std::atomic<int> Closed{0};
    std::atomic<bool> Stop{false};
    std::thread Loop;

    void Run()
    {
        std::vector<int> clients;
        while (!Stop) {
            std::vector<pollfd> fds{{Listen, POLLIN, 0}};
            for (int c : clients)
                fds.push_back({c, POLLIN, 0});
            // The timeout makes the loop look at Stop at least every 50 ms when nothing happens.
            if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(Listen, nullptr, nullptr);
                if (c >= 0) {
                    clients.push_back(c);
                    ++Accepted;
                }
            }
            // fds was filled before the accept above, so a new client is first read in the next
            // round. Erasing from clients does not disturb this walk.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[4096];
                if (::recv(fds[i].fd, buf, sizeof buf, 0) > 0)
                    continue;
                // Zero or an error from recv counts as closed by the client; sockets closed at the
                // end of Run do not.
                ++Closed;
                ::close(fds[i].fd);
                std::erase(clients, fds[i].fd);
            }
        }
        for (int c : clients)
            ::close(c);
    }
};

SilentServer::SilentServer()
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FImpl->Listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // The port was left at 0 for the system to choose, so it is read back.
    socklen_t len = sizeof a;
    ::getsockname(FImpl->Listen, reinterpret_cast<sockaddr *>(&a), &len);
    FImpl->Port = ntohs(a.sin_port);
    ::listen(FImpl->Listen, 16);
    FImpl->Loop = std::thread([this] { FImpl->Run(); });
}

SilentServer::~SilentServer()
{
    // The thread must have ended before its listening socket is closed.
    FImpl->Stop = true;
    FImpl->Loop.join();
    ::close(FImpl->Listen);
}

int SilentServer::Port() const
{
    return FImpl->Port;
}

int SilentServer::Accepted() const
{
    return FImpl->Accepted;
}

int SilentServer::ClosedByClient() const
{
    return FImpl->Closed;
}

} // namespace testsupport
