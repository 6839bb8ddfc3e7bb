#pragma once
// Where a SQL Server is and what stands in the way of reaching it, each step with a bounded wait:
// the instance look-up of a named instance (the SQL Server Browser on UDP 1434, which the ODBC
// driver asks without regard to its login time-out) and a TCP probe that names the cause of a
// failed login (refused, no answer, unknown host).
#include <QString>

#include <atomic>

namespace vantora {

// The UDP port the instance look-up asks; tests point it at their own.
extern std::atomic<int> SqlBrowserPort;

// "host", "host,port", "host\instance" or "host\instance,port" (a port given wins over the instance).
struct TSqlServerAddress
{
    QString Host;
    QString Instance;
    int Port = 0; // 0: not given
    static TSqlServerAddress Parse(const QString &aServer);
    // Where a connection goes, in the user's words: "服务器 h 的端口 p", "服务器 h 的实例 i（端口 p）";
    // aInstancePort is the port the look-up found for a named instance (0: none).
    QString Place(int aInstancePort = 0) const;
};

enum class TReach {
    Answered,    // the look-up answered / the port accepted a connection
    Refused,     // nothing listens there (the host said so)
    NoAnswer,    // nothing came back within the wait
    HostUnknown, // the name does not resolve
    NoTcp,       // the instance is there but takes no TCP connections
    Failed,      // anything else; aDetail says what
};

// The TCP port of aInstance on aHost, asked of the SQL Server Browser, waiting at most aWaitMs.
TReach LookupInstancePort(const QString &aHost, const QString &aInstance, int aWaitMs, int &aPort, QString &aDetail);
// Whether aHost takes a TCP connection on aPort within aWaitMs; the connection is closed at once.
TReach ProbeTcp(const QString &aHost, int aPort, int aWaitMs, QString &aDetail);

} // namespace vantora
