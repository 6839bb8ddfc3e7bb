#pragma once
// Unhandled exceptions of the updater's application: an exception that leaves an event handler is
// written to the log ("运行时出错：" + its text, always) and the event counts as not handled; the
// program goes on, as the update window's application events keep it.
#include <QApplication>
#include <functional>

namespace relupa {

class TApplicationEvents
{
public:
    // Runs aDeliver (one event's delivery); an exception out of it is logged and gives false.
    static bool Deliver(const std::function<bool()> &aDeliver);
    static void ApplicationEventsException(const QString &aMessage);
};

// The updater's application object: every event goes through TApplicationEvents::Deliver.
class TRelupaApplication : public QApplication
{
public:
    TRelupaApplication(int &aArgc, char **aArgv);
    bool notify(QObject *aReceiver, QEvent *aEvent) override;
};

} // namespace relupa
