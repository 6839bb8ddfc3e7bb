// Every log line this test program writes goes to one folder; at the end every file in it is
// searched for each secret the fake platform issued or received.
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "foundation/LoggerUtil.h"
#include "tests/support/FakePlatform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LogScanEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        vantora::Logger().SetLogFileDir(FDir.path() + QStringLiteral("/"));
        vantora::Logger().SetEnabled(true);
        vantora::DetailLogSwitch = true;
        vantora::NetLogSwitch = true;
    }
    void TearDown() override
    {
        vantora::NetLogSwitch = false;
        const QStringList secrets = testsupport::FakePlatform::SeenSecrets();
        QDirIterator it(FDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (const QString &s : secrets)
                EXPECT_FALSE(text.contains(s)) << "secret in the clear in " << f.fileName().toStdString();
        }
    }

private:
    QTemporaryDir FDir;
};

[[maybe_unused]] ::testing::Environment *const GLogScan = ::testing::AddGlobalTestEnvironment(new LogScanEnv);

} // namespace
