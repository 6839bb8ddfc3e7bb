/*
 * Routes messages and questions to handlers that are installed at run time. A call copies its
 * handler under the lock, releases the lock, and then runs the copy on the UI thread while the
 * caller waits. Without a handler the text goes to the log and a question answers false.
 */
#include "foundation/KvLibBoxUtil.h"

#include "foundation/KvLibUtil.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <mutex>

namespace vantora {

namespace {

std::mutex GHandlerLock;
TkvLibBox::TMsgBoxHandler GMsgBox;
TkvLibBox::TMsgQueryHandler GMsgQuery;

// Runs aCall on the UI thread and waits for it. The UI thread must not be waiting for the caller.
template<typename F>
void OnUiThread(F &&aCall)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so the UI thread runs the
    // handler directly.
    if (!app || QThread::currentThread() == app->thread()) {
        aCall();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<F>(aCall), Qt::BlockingQueuedConnection);
}

} // namespace

void TkvLibBox::SetMsgBoxHandlers(TMsgBoxHandler aMsgBox, TMsgQueryHandler aMsgQuery)
{
    std::lock_guard<std::mutex> g(GHandlerLock);
    GMsgBox = std::move(aMsgBox);
    GMsgQuery = std::move(aMsgQuery);
}

void TkvLibBox::MsgBox(const QString &aMsg, const QString &aTitle)
{
    // The copy lets the lock go before the box opens; otherwise another box or a handler change
    // would block until it closed.
    TMsgBoxHandler h;
    {
        std::lock_guard<std::mutex> g(GHandlerLock);
        h = GMsgBox;
    }
    if (!h) {
        TkvLib::Log(QStringLiteral("[") + aTitle + QStringLiteral("]") + aMsg, true, 9);
        return;
    }
    OnUiThread([&] { h(aMsg, aTitle); });
}

bool TkvLibBox::MsgQuery(const QString &aMsg, const QString &aTitle, const QString &aRemark)
{
    TMsgQueryHandler h;
    {
        std::lock_guard<std::mutex> g(GHandlerLock);
        h = GMsgQuery;
    }
    if (!h) {
        TkvLib::Log(QStringLiteral("[") + aTitle + QStringLiteral("]") + aMsg, true, 9);
        return false;
    }
    bool result = false;
    OnUiThread([&] { result = h(aMsg, aTitle, aRemark); });
    return result;
}

} // namespace vantora
