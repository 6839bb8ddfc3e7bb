#pragma once
// Faults drawn from a seeded plan, for the tests that show that no fault loses data:
//
//     FaultPlan plan(seed);
//     plan.SetRate(0.1);                                    // one request in ten fails
//     fake.Server().On(path, plan.Wrap(handler));           // 500, cut, reset, garbage or half a body
//     bo.SetStatementHook(plan.StatementDraw());            // a statement refused, its link lost, or its reply
//     plan.DieAfter(plan.Bounded(200));                     // the process "dies" there: everything fails
//     ...
//     plan.SetActive(false);                                // the faults stop; the program runs again
//
// One generator serves every draw, so one seed and one order of requests give the same faults.
// Every fault drawn is recorded with where it struck.
#include "tests/support/LoopbackServer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <random>

namespace testsupport {

enum class TFault {
    None,
    Status500, // the server fails
    Cut,       // the connection closes without a reply
    Reset,     // the connection is aborted
    Garbage,   // 200 with a body that is no reply of the platform
    Truncated, // the reply announces its whole body and stops halfway
    Refused,   // a statement is refused before it runs, as a value the server does not take
    LinkLost,  // the link breaks before a statement runs: the session and its transaction are gone
    ReplyLost, // a statement runs, then the connection drops before its reply
    Dead,      // after DieAfter: nothing reaches the other side any more
    KeyTaken,  // a statement fails unrun as SQL Server's 2627: another session inserted the key first
    // The server gives a statement up for the moment, not for its data (a transient failure):
    Deadlock,     // unrun, chosen as a deadlock victim (40001, 1205): the transaction is rolled back
    LockTimeout,  // unrun, a lock not granted in time (HY000, 1222): the transaction goes on
    QueryTimeout, // cancelled at the statement's time-out (HYT00): the transaction goes on
};

const char *FaultName(TFault aFault);

class FaultPlan
{
public:
    explicit FaultPlan(quint64 aSeed);

    quint64 Seed() const { return FSeed; }
    // The chance (0 to 1) that a draw gives a fault.
    void SetRate(double aRate);
    // Off: every draw passes (also after DieAfter), the draw counter still runs.
    void SetActive(bool aActive);
    // From the aCount-th draw on, every draw gives Dead until SetActive(false).
    void DieAfter(int aCount);
    bool Dead() const;

    // A fault from aFaults, or None; aWhere names the request or statement for the record.
    TFault Draw(const QString &aWhere, const QList<TFault> &aFaults);
    static const QList<TFault> &HttpFaults();
    static const QList<TFault> &StatementFaults();

    // aHandler's replies, with a drawn fault of HttpFaults() in place of some of them.
    LoopbackServer::THandler Wrap(LoopbackServer::THandler aHandler);
    // A draw of StatementFaults() per statement, for FakeBackOffice::SetStatementHook.
    std::function<TFault(const QString &aSql)> StatementDraw();
    // The reply a fault gives in place of aGood (aGood itself for None).
    static TScriptedReply Reply(TFault aFault, const TScriptedReply &aGood);

    // A number in [0, aBound) from the plan's generator, for the choices a test makes from its seed.
    int Bounded(int aBound);

    int Draws() const;
    // "where: fault" per fault drawn, in order.
    QStringList Injected() const;

private:
    mutable std::mutex FLock;
    const quint64 FSeed;
    std::mt19937_64 FRng;
    double FRate = 0;
    bool FActive = true;
    int FDraws = 0;
    int FDieAt = -1;
    QStringList FInjected;
};

} // namespace testsupport
