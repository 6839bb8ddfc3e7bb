/*
 * Checks a pool of five connection modules that are made on demand, handed out, taken back and
 * reused. In most tests ScriptedWait replaces the pool's wait and plays the other taker on the
 * same thread, so a time-out costs no real time. The two tests at the end use the pool's own wait,
 * one of them with a second thread.
 */
#include "sync/DMPooler.h"
#include "sync/AppDMUtil.h"
#include "tests/support/FakeBackOffice.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <stdexcept>

using namespace vantora;
using testsupport::FakeBackOffice;

namespace {

// Stands in for the wait: notes the time-out asked for and, before judging, lets the test act as
// another taker would during the wait.
class ScriptedWait : public TPoolWait
{
public:
    bool Wait(std::unique_lock<std::mutex> &aLock, std::condition_variable &, std::chrono::milliseconds aTimeout,
              const std::function<bool()> &aReady) override
    {
        Asked = aTimeout;
        if (!aReady() && During) {
            // Released as a real condition variable would do, because the action calls back into
            // the pool.
            aLock.unlock();
            // Moved out and cleared before the call, so the action runs for one wait only.
            auto act = std::move(During);
            During = nullptr;
            act();
            aLock.lock();
        }
        // Judged with the lock held again; false tells the pool that the time ran out.
        return aReady();
    }
    std::chrono::milliseconds Asked{0};
    std::function<void()> During;
};

class PoolFixture : public ::testing::Test
{
protected:
    PoolFixture()
        : pooler(&wait)
    {
        pooler.SetModuleClass([this] {
            ++made;
            return std::make_unique<TDMObj>(bo.NewConnection());
        });
    }
    std::vector<TDMObj *> TakeAll()
    {
        std::vector<TDMObj *> out;
        for (int i = 0; i < TModulePooler::PoolSize; ++i)
            out.push_back(pooler.GetModule());
        return out;
    }

    FakeBackOffice bo;
    // Declared before pooler, which keeps its address.
    ScriptedWait wait;
    int made = 0;
    TModulePooler pooler;
};

// Gives the text of a runtime_error, or "no error" when the call returns normally, so one
// comparison checks both that it threw and what it said.
std::string messageOf(const std::function<void()> &aCall)
{
    try {
        aCall();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST_F(PoolFixture, FiveDistinctModulesAreMadeAtTheFirstRequest)
{
    // Setting the module class makes nothing yet.
    EXPECT_EQ(made, 0);
    const auto mods = TakeAll();
    EXPECT_EQ(made, 5);
    EXPECT_EQ(std::set<TDMObj *>(mods.begin(), mods.end()).size(), 5u);
    for (TDMObj *m : mods)
        pooler.FreeModule(m);
    // Served from the freed modules, so the count stays at five.
    pooler.GetModule();
    EXPECT_EQ(made, 5);
}

TEST_F(PoolFixture, ASixthTakerFailsAfterTheTimeOut)
{
    TakeAll();
    EXPECT_EQ(messageOf([&] { pooler.GetModule(); }), "连接池繁忙");
    // The time-out the pool asked for; the scripted wait returned at once.
    EXPECT_EQ(wait.Asked, std::chrono::milliseconds(5000));
}

TEST_F(PoolFixture, AModuleFreedDuringTheWaitGoesToTheWaiter)
{
    const auto mods = TakeAll();
    wait.During = [&] {
        pooler.FreeModule(mods[2]);
    };
    EXPECT_EQ(pooler.GetModule(), mods[2]);
}

TEST_F(PoolFixture, FreeingAModuleTwiceDoesNotWidenThePool)
{
    const auto mods = TakeAll();
    pooler.FreeModule(mods[0]);
    // The second call must change nothing. If frees were merely counted, the pool would now offer
    // two places for one module.
    pooler.FreeModule(mods[0]);
    TDMObj stranger(bo.NewConnection());
    // A module the pool did not make is not taken in either, so exactly one can be had below.
    pooler.FreeModule(&stranger);
    EXPECT_EQ(pooler.GetModule(), mods[0]);
    EXPECT_EQ(messageOf([&] { pooler.GetModule(); }), "连接池繁忙");
}

TEST_F(PoolFixture, AFailingModuleClassLeavesTheSlotFree)
{
    pooler.SetModuleClass([]() -> std::unique_ptr<TDMObj> { throw std::runtime_error("no driver"); });
    // Six attempts on five slots: if a failure kept its slot, the sixth would report a busy pool
    // instead.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(messageOf([&] { pooler.GetModule(); }), "no driver");
}

TEST(DMPooler, ASixthTakerOnAnotherThreadGetsTheModuleFreedWithinTheWait)
{
    FakeBackOffice bo;
    TModulePooler pooler; // the real wait; the taker is released long before its time-out
    pooler.SetModuleClass([&] { return std::make_unique<TDMObj>(bo.NewConnection()); });
    std::vector<TDMObj *> mods;
    for (int i = 0; i < 5; ++i)
        mods.push_back(pooler.GetModule());
    std::promise<void> waiting;
    auto sixth = std::async(std::launch::async, [&] {
        // Set just before the request, so the free below may come before the wait or during it.
        // Both end alike, as mods[4] is the only module that becomes free.
        waiting.set_value();
        return pooler.GetModule();
    });
    waiting.get_future().wait();
    pooler.FreeModule(mods[4]);
    EXPECT_EQ(sixth.get(), mods[4]);
}

TEST(DMPooler, APooledConnectionStaysOpenForTheNextTaker)
{
    FakeBackOffice bo;
    bo.Seed(QStringLiteral("create table t(a int); insert into t values(1)"));
    TModulePooler pooler;
    pooler.SetModuleClass([&] { return std::make_unique<TDMObj>(bo.NewConnection()); });
    // No SQLite connection is needed, since the calls below name the pooled connection or belong
    // to it.
    TAppDM dm(bo.NewConnection(), nullptr);
    const TDBConnSettings settings{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")};
    TDMObj *first = nullptr;
    {
        TDMObj *m = first = pooler.GetModule();
        // Gives the module back at the end of the block, also when an ASSERT leaves the test
        // early.
        TPooledModuleGuard guard(pooler, m);
        QString res;
        ASSERT_TRUE(dm.CheckAndConn(res, settings, m->conn())) << res.toStdString();
        ASSERT_TRUE(dm.SqlExec(res, QStringLiteral("update t set a=2"), m->conn())) << res.toStdString();
    }
    TDMObj *again = pooler.GetModule();
    EXPECT_EQ(again, first);
    // Giving a module back does not close its session, so the query below needs no new login.
    EXPECT_TRUE(again->conn()->Connected());
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select a from t"), 0, QString(), again->conn()).toInt(), 2);
}
