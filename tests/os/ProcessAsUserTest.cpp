#include "os/Process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(StartProcessAsUser, StartsAProgramFromPathAsTheSameUser)
{
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("started"));
    QString erro;
    ASSERT_TRUE(os::StartProcessAsUser(::getuid(), ::getgid(), QStringLiteral("touch"), {mark}, erro))
        << erro.toStdString();
    // The child runs on its own; wait for its trace without a timer.
    for (int i = 0; i < 2000000 && !QFile::exists(mark); ++i)
        ::sched_yield();
    EXPECT_TRUE(QFile::exists(mark));
}

TEST(StartProcessAsUser, MissingProgramIsReported)
{
    QString erro;
    EXPECT_FALSE(os::StartProcessAsUser(::getuid(), ::getgid(), QStringLiteral("/nonexistent/program"), {}, erro));
    EXPECT_FALSE(erro.isEmpty());
    erro.clear();
    EXPECT_FALSE(os::StartProcessAsUser(::getuid(), ::getgid(), QStringLiteral("no-such-program-here"), {}, erro));
    EXPECT_FALSE(erro.isEmpty());
}
