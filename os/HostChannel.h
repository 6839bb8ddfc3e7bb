#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace os {

// The stand-in for window messages between our programs: a local socket in the user's runtime
// folder, named after the program folder, so only the programs of one installed copy meet there.
// A message is three whole numbers (the host's handle, the message number and wParam); the sender
// waits until the host has handled it.
QString HostChannelPath(const QString &aProgramDir);

// False when no host listens or it did not answer within aTimeoutMs.
bool SendHostMessage(const QString &aProgramDir, int aHandle, int aMsgId, int aWParam, int aTimeoutMs = 5000);

// The host side: handles each message on a thread of its own. Only processes of the same user (or
// root) are heard. Stops listening when destroyed.
class HostChannelServer
{
public:
    using THandler = std::function<void(int aHandle, int aMsgId, int aWParam)>;
    HostChannelServer();
    ~HostChannelServer();
    HostChannelServer(const HostChannelServer &) = delete;
    HostChannelServer &operator=(const HostChannelServer &) = delete;

    bool Listen(const QString &aProgramDir, THandler aHandler, QString &aErro);

private:
    struct Impl;
    std::unique_ptr<Impl> F;
};

} // namespace os
