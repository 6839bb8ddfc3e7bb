/*
 * Decides from one seeded generator whether a request or statement fails, and how. SetRate and
 * DieAfter set the terms, Draw picks a fault and records it, and Wrap and StatementDraw package
 * Draw as callbacks for a server and a statement hook. Reply turns a drawn HTTP fault into what
 * the server sends. One lock guards the settings, generator, counter and record, since server
 * callbacks can run on several threads.
 */
#include "tests/support/FaultPlan.h"

namespace testsupport {

const char *FaultName(TFault aFault)
{
    switch (aFault) {
    case TFault::None:
        return "none";
    case TFault::Status500:
        return "500";
    case TFault::Cut:
        return "cut";
    case TFault::Reset:
        return "reset";
    case TFault::Garbage:
        return "garbage";
    case TFault::Truncated:
        return "truncated";
    case TFault::Refused:
        return "refused";
    case TFault::LinkLost:
        return "link lost";
    case TFault::ReplyLost:
        return "reply lost";
    case TFault::Dead:
        return "dead";
    case TFault::KeyTaken:
        return "key taken";
    case TFault::Deadlock:
        return "deadlock";
    case TFault::LockTimeout:
        return "lock time-out";
    case TFault::QueryTimeout:
        return "query time-out";
    }
    return "?";
}

FaultPlan::FaultPlan(quint64 aSeed)
    : FSeed(aSeed)
    , FRng(aSeed)
{}

void FaultPlan::SetRate(double aRate)
{
    std::lock_guard<std::mutex> g(FLock);
    FRate = aRate;
}

void FaultPlan::SetActive(bool aActive)
{
    std::lock_guard<std::mutex> g(FLock);
    FActive = aActive;
    // Clearing the point of death keeps a later SetActive(true) from starting out dead.
    if (!aActive)
        FDieAt = -1;
}

void FaultPlan::DieAfter(int aCount)
{
    std::lock_guard<std::mutex> g(FLock);
    // With 10 draws made, DieAfter(3) sets 13: draws 11 to 13 still go by the rate and the 14th is
    // the first Dead. DieAfter(0) makes the very next draw Dead.
    FDieAt = FDraws + aCount;
}

bool FaultPlan::Dead() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FDieAt >= 0 && FDraws >= FDieAt;
}

TFault FaultPlan::Draw(const QString &aWhere, const QList<TFault> &aFaults)
{
    std::lock_guard<std::mutex> g(FLock);
    const bool dead = FDieAt >= 0 && FDraws >= FDieAt;
    ++FDraws;
    // An inactive draw is counted but takes nothing from the generator; a dead one takes nothing
    // either.
    if (!FActive)
        return TFault::None;
    TFault f = TFault::None;
    if (dead) {
        f = TFault::Dead;
    } else {
        // Both numbers are drawn on every call, so a change of rate keeps the later draws in step.
        const double roll = std::uniform_real_distribution<double>(0, 1)(FRng);
        // The max keeps an empty list from wrapping the unsigned upper bound; five faults give 0
        // to 4.
        const size_t pick = std::uniform_int_distribution<size_t>(0, std::max<size_t>(aFaults.size(), 1) - 1)(FRng);
        if (roll < FRate && !aFaults.isEmpty())
            f = aFaults.at(qsizetype(pick));
    }
    if (f != TFault::None)
        FInjected << aWhere + QStringLiteral(": ") + QString::fromLatin1(FaultName(f));
    return f;
}

const QList<TFault> &FaultPlan::HttpFaults()
{
    static const QList<TFault> f = {TFault::Status500, TFault::Cut, TFault::Reset, TFault::Garbage, TFault::Truncated};
    return f;
}

const QList<TFault> &FaultPlan::StatementFaults()
{
    static const QList<TFault> f = {TFault::Refused, TFault::LinkLost, TFault::ReplyLost};
    return f;
}

TScriptedReply FaultPlan::Reply(TFault aFault, const TScriptedReply &aGood)
{
    switch (aFault) {
    case TFault::Status500:
        return TScriptedReply::Json("{\"error\":\"internal\"}", 500);
    case TFault::Cut:
        return TScriptedReply::CutConnection();
    case TFault::Reset:
    case TFault::Dead:
        return TScriptedReply::ResetConnection();
    case TFault::Garbage:
        return TScriptedReply::Text("<html><body>502 Bad Gateway</body></html>");
    case TFault::Truncated: {
        TScriptedReply r = aGood;
        // A body of 25 bytes is cut after 12.
        r.CutAfterBytes = aGood.Body.size() / 2;
        return r;
    }
    default:
        return aGood;
    }
}

LoopbackServer::THandler FaultPlan::Wrap(LoopbackServer::THandler aHandler)
{
    // The closure keeps a bare pointer to the plan, so the plan must outlive every server that
    // calls it.
    return [this, aHandler](const TRecordedRequest &aReq) {
        const TFault f = Draw(aReq.Path, HttpFaults());
        // The handler answers also when the fault hides its answer: the platform did the work.
        const TScriptedReply good = aHandler(aReq);
        return Reply(f, good);
    };
}

std::function<TFault(const QString &)> FaultPlan::StatementDraw()
{
    return [this](const QString &aSql) {
        return Draw(aSql.simplified().left(60), StatementFaults());
    };
}

int FaultPlan::Bounded(int aBound)
{
    std::lock_guard<std::mutex> g(FLock);
    // Draw uses the same generator, so a call between two draws changes the later faults. A bound
    // of 200 gives 0 to 199; 0 or less gives 0 and takes nothing from the generator.
    return aBound <= 0 ? 0 : std::uniform_int_distribution<int>(0, aBound - 1)(FRng);
}

int FaultPlan::Draws() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FDraws;
}

QStringList FaultPlan::Injected() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FInjected;
}

} // namespace testsupport
