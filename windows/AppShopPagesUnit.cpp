#include "windows/AppShopPagesUnit.h"
#include "windows/KvMainUnit.h"
#include "windows/OXAConfigUnit.h"
#include "windows/OXAItemsUnit.h"
#include "windows/OXAOViewUnit.h"
#include "windows/OXAOrderUnit.h"
#include "windows/OXAVipUnit.h"

namespace vantora {

void RegisterShopPages()
{
    TKvMain::SetPageFactory(1, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAOView(aOwner); });
    TKvMain::SetPageFactory(2, [](int, QWidget *aOwner) -> TOXAModForm * { return new OXAOrderUnit::TOXAOrder(aOwner); });
    TKvMain::SetPageFactory(3, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAVip(aOwner); });
    TKvMain::SetPageFactory(4, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAItems(aOwner); });
    TKvMain::SetPageFactory(5, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAConfig(aOwner); });
}

} // namespace vantora
