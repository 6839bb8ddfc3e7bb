/*
 * Gives the main window one factory for each of the page numbers 1 to 5; no page is built here.
 * Each factory ignores the number passed to it and returns a new page created with the given
 * owner.
 */
#include "windows/AppShopPagesUnit.h"
#include "windows/items/OXAItemsUnit.h"
#include "windows/main/KvMainUnit.h"
#include "windows/members/OXAVipUnit.h"
#include "windows/orders/OXAOrderUnit.h"
#include "windows/shop/OXAOViewUnit.h"
#include "windows/system/OXAConfigUnit.h"

namespace vantora {

void RegisterShopPages()
{
    // The spelled-out return type makes each lambda yield the common base pointer instead of its
    // own page type.
    TKvMain::SetPageFactory(1, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAOView(aOwner); });
    TKvMain::SetPageFactory(2,
                            [](int, QWidget *aOwner) -> TOXAModForm * { return new OXAOrderUnit::TOXAOrder(aOwner); });
    TKvMain::SetPageFactory(3, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAVip(aOwner); });
    TKvMain::SetPageFactory(4, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAItems(aOwner); });
    TKvMain::SetPageFactory(5, [](int, QWidget *aOwner) -> TOXAModForm * { return new TOXAConfig(aOwner); });
}

} // namespace vantora
