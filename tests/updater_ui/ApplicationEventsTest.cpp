/*
 * Checks that TApplicationEvents::Deliver stops an exception from leaving an event handler.
 * TThrowingObject throws from event(), Deliver turns that into a false result and a log line, and
 * a later delivery works as before. The log goes to a temporary folder for the length of each
 * test.
 */
#include "updater/LoggerUtil.h"
#include "updater/window/ApplicationEventsUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace relupa;

namespace {

// A receiver whose handler fails the way a handler of the window can.
class TThrowingObject : public QObject
{
public:
    std::function<void()> Fail;
    bool event(QEvent *aEvent) override
    {
        // Only User events fail, and the throw leaves before QObject::event is reached.
        if (aEvent->type() == QEvent::User)
            Fail();
        return QObject::event(aEvent);
    }
};

class ApplicationEventsTest : public ::testing::Test
{
protected:
    ApplicationEventsTest()
    {
        FOldLogDir = Logger().LogFileDir();
        Logger().SetLogFileDir(FLogDir.path());
    }
    ~ApplicationEventsTest() override { Logger().SetLogFileDir(FOldLogDir); }
    QString Log() const
    {
        QString all;
        for (const QString &f : QDir(FLogDir.path()).entryList(QDir::Files)) {
            QFile file(FLogDir.path() + QLatin1Char('/') + f);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
    QTemporaryDir FLogDir;
    QString FOldLogDir;
};

} // namespace

TEST_F(ApplicationEventsTest, AnExceptionOutOfAHandlerIsLoggedAndTheProgramGoesOn)
{
    const struct
    {
        const char *Name;
        std::function<void()> Fail;
        QString Logged;
    } cases[] = {
        {"a std::exception", [] { throw std::runtime_error("下载线程已结束"); },
         QStringLiteral("运行时出错：下载线程已结束")},
        {"any other", [] { throw 42; }, QStringLiteral("运行时出错：unknown exception")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TThrowingObject receiver;
        receiver.Fail = c.Fail;
        QEvent failing(QEvent::User);
        EXPECT_FALSE(TApplicationEvents::Deliver([&] { return receiver.event(&failing); }));
        EXPECT_TRUE(Log().contains(c.Logged)) << Log().toStdString();
        // The next event is delivered as usual, its result passed on.
        const QString before = Log();
        // Deliver hands back the handler's own result here, and the unchanged log shows that a
        // normal delivery writes nothing.
        EXPECT_TRUE(TApplicationEvents::Deliver([] { return true; }));
        EXPECT_EQ(Log(), before);
    }
}
