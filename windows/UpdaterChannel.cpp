#include "windows/UpdaterChannel.h"

#include "foundation/KvLibUtil.h"
#include "os/HostChannel.h"

#include <memory>

namespace vantora {

void ListenToUpdater()
{
    static std::unique_ptr<os::HostChannelServer> server;
    if (server)
        return;
    auto s = std::make_unique<os::HostChannelServer>();
    QString erro;
    const bool ok = s->Listen(
        TkvLib::GetCurrPath(),
        [](int, int aMsgId, int aWParam) {
            TkvLib::Log(QStringLiteral("升级程序通知[%1]：").arg(aMsgId) +
                            (aWParam == 1 ? QStringLiteral("发现新版本") : QStringLiteral("没有需要更新的文件")),
                        true);
        },
        erro);
    if (!ok) {
        TkvLib::Log(QStringLiteral("升级程序通知通道打开失败：") + erro, true);
        return;
    }
    server = std::move(s);
}

} // namespace vantora
