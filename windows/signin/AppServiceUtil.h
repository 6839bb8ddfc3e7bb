#pragma once
// What the client's windows need of the application service, as one interface: the sign-in
// sequence, the settings commit, the hint event and the current shop. The program entry hands the
// windows an adapter over TAppHelper; tests hand them a scripted one.
#include "windows/signin/AppConfigCommitUtil.h"
#include "windows/signin/AppLoginSeqUtil.h"

#include <QObject>
#include <functional>

namespace vantora {

using TAppHintReceiver = std::function<void(int aType, const QString &aHint)>;

class IAppWindowsService : public IAppLoginService, public IAppConfigService
{
public:
    // The hint event has one receiver at a time; a window clears it only while it is the receiver.
    virtual void SetHintReceiver(QObject *aOwner, TAppHintReceiver aReceiver) = 0;
    virtual void ClearHintReceiver(QObject *aOwner) = 0;

    // False when the settings file (TkvLib::IniFileName()) did not take every value.
    virtual bool CfgSave() = 0;
    virtual void CfgDBLoad(const QString &aSoftVer) = 0;

    virtual QString CurrShopName() const = 0;
    virtual QString CurrShopLogo() const = 0;
};

} // namespace vantora
