/*
 * Exercises the thread-shared holders for int, string, bool and float values, then the helper that
 * finds an authorisation failure in a JSON reply. A holder keeps its constructor value as the
 * default while SetValue, Modify and CompareAndSet change the current one. CompareAndSet also
 * reports back through its first argument, which the retry loop and the state change both build
 * on.
 */
#include "foundation/KvHelperUtil.h"
#include "foundation/KvObjectUtil.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vantora;

TEST(KvSync, ValueAndDefault)
{
    TKvSyncInt i(5);
    EXPECT_EQ(i.v(), 5);
    EXPECT_EQ(i.def(), 5);
    i.SetValue(7);
    EXPECT_EQ(i.v(), 7);
    EXPECT_EQ(i.def(), 5);

    TKvSyncStr s(QStringLiteral("a"));
    QString copy = s.GetValue();
    copy += QStringLiteral("b");
    EXPECT_EQ(s.v(), QStringLiteral("a"));

    TKvSyncBool b(false);
    b.SetValue(true);
    EXPECT_TRUE(b.v());
    EXPECT_FALSE(b.def());
    TKvSyncFloat f(1.5);
    EXPECT_EQ(f.Modify([](double x) { return x * 2; }), 3.0);
}

TEST(KvSync, CompareAndSetLosesNoChange)
{
    TKvSyncInt counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 5000; ++i) {
                int seen = counter.v();
                // A failed call puts the current value into seen, so the retry adds one to a fresh
                // number. Were seen left as it was, a thread that lost the race once would spin
                // for ever.
                while (!counter.CompareAndSet(seen, seen + 1)) {
                }
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(counter.v(), 20000);

    TKvSyncStr state(QStringLiteral("idle"));
    QString expected = QStringLiteral("running");
    EXPECT_FALSE(state.CompareAndSet(expected, QStringLiteral("stopping")));
    EXPECT_EQ(expected, QStringLiteral("idle")); // the value that won
    EXPECT_TRUE(state.CompareAndSet(expected, QStringLiteral("running")));
    EXPECT_EQ(state.v(), QStringLiteral("running"));
}

TEST(BaseHelper, CheckRespondAuthor)
{
    // The passing rows hand the whole reply back in erro; the refused one gives the login message
    // instead.
    const struct
    {
        const char *reply;
        bool ok;
        const char *erro;
    } cases[] = {
        {"{\"code\":{\"errmsg\":\"invalid accesstoken\"}}", false, "店铺还未授权，请重新登录授权"},
        {"{\"errmsg\":\"Invalid AccessToken\"}", true, "{\"errmsg\":\"Invalid AccessToken\"}"},
        {"{\"data\":1}", true, "{\"data\":1}"},
    };
    for (const auto &c : cases) {
        QString erro;
        EXPECT_EQ(TBaseHelper::CheckRespondAuthor(QString::fromUtf8(c.reply), erro), c.ok) << c.reply;
        EXPECT_EQ(erro, QString::fromUtf8(c.erro));
    }
}
