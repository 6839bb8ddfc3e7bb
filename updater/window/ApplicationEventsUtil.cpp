/*
 * Wraps the delivery of each event in a try block, so that an exception ends in the log and not in
 * Qt's event loop.
 */
#include "updater/window/ApplicationEventsUtil.h"

#include "updater/KvLibUtil.h"

#include <exception>

namespace relupa {

bool TApplicationEvents::Deliver(const std::function<bool()> &aDeliver)
{
    try {
        return aDeliver();
    } catch (const std::exception &e) {
        ApplicationEventsException(QString::fromUtf8(e.what()));
    } catch (...) {
        // Anything thrown that is not a std::exception carries no readable text, so a fixed one is
        // logged.
        ApplicationEventsException(QStringLiteral("unknown exception"));
    }
    return false;
}

void TApplicationEvents::ApplicationEventsException(const QString &aMessage)
{
    TkvLib::Log(QStringLiteral("运行时出错：") + aMessage, true);
}

TRelupaApplication::TRelupaApplication(int &aArgc, char **aArgv)
    : QApplication(aArgc, aArgv)
{}

bool TRelupaApplication::notify(QObject *aReceiver, QEvent *aEvent)
{
    return TApplicationEvents::Deliver([&] { return QApplication::notify(aReceiver, aEvent); });
}

} // namespace relupa
