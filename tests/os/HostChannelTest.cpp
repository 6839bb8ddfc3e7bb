#include "os/HostChannel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

TEST(HostChannel, AMessageReachesTheHostOfTheSameFolderOnly)
{
    QTemporaryDir folder, other;
    EXPECT_FALSE(os::SendHostMessage(folder.path(), 7, 1200, 1)); // nobody listens yet
    std::mutex lock;
    std::vector<std::array<int, 3>> heard;
    {
        os::HostChannelServer host;
        QString erro;
        ASSERT_TRUE(host.Listen(
            folder.path(),
            [&](int aHandle, int aMsg, int aWParam) {
                std::lock_guard<std::mutex> g(lock);
                heard.push_back({aHandle, aMsg, aWParam});
            },
            erro))
            << erro.toStdString();
        // The sender returns once the host has handled the message.
        EXPECT_TRUE(os::SendHostMessage(folder.path(), 7, 1200, 1));
        EXPECT_TRUE(os::SendHostMessage(folder.path() + QStringLiteral("/"), 7, 1200, 0));
        EXPECT_FALSE(os::SendHostMessage(other.path(), 7, 1200, 1));
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(heard, (std::vector<std::array<int, 3>>{{7, 1200, 1}, {7, 1200, 0}}));
    }
    // Gone with its host.
    EXPECT_FALSE(os::SendHostMessage(folder.path(), 7, 1200, 1));
}
