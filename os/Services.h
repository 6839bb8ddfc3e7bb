#pragma once
// A stand-in for the service control manager: one INI section per service (display name, binary
// path, start type, account, state, process) in the user's configuration folder. Start runs the
// service's command line as a detached process in a session of its own (output discarded) and keeps
// its process id; Stop ends that process. No system service manager is touched.
#include <QString>

namespace os {

enum class ServiceState { Stopped = 1, StartPending = 2, StopPending = 3, Running = 4 };

struct ServiceConfig
{
    QString DisplayName;
    QString BinaryPath; // the command line of the service
    bool AutoStart = true;
    bool Interactive = false;
    QString Account; // empty: the local system account
};

enum class ServiceResult { Ok, NotFound, AlreadyRunning, NotActive, Exists, Failed };

class ServiceManager
{
public:
    // Fault injection: the manager cannot be opened (as for a plain user).
    static void SetAvailable(bool aAvailable);
    static bool Available();

    static bool Exists(const QString &aName);
    static ServiceResult Create(const QString &aName, const ServiceConfig &aConfig);
    static ServiceResult Start(const QString &aName);
    static ServiceResult Stop(const QString &aName);
    static ServiceResult Delete(const QString &aName);
    // False when there is no such service.
    static bool QueryState(const QString &aName, ServiceState &aState);
    static bool QueryConfig(const QString &aName, ServiceConfig &aConfig);
    // The process of a running service; 0 when it does not run.
    static qint64 ProcessId(const QString &aName);
};

} // namespace os
