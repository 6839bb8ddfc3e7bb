/*
 * Writes a request object's body through the JSON helper, derives its bare class name at run time,
 * and appends owned entries to the lists of some requests.
 */
#include "platform/WMRequestUtil.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace vantora {

QString TWMParam::ToJSON() const
{
    return TJSONHelper::Obj2JSON(*this);
}

QString TWMParam::ToParams() const
{
    const char *raw = typeid(*this).name();
    int status = 0;
    char *name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    // If demangling fails, the raw name is used. fromLatin1 copies the characters, so the buffer
    // can be freed next.
    QString result = QString::fromLatin1(status == 0 && name ? name : raw);
    std::free(name);
    // For vantora::TShopSku the last colon is at index 8, so the text from 9 remains; with no
    // colon, -1 + 1 keeps everything.
    return result.mid(result.lastIndexOf(QLatin1Char(':')) + 1);
}

TWMParam_WP_Order_PriceUpdate_detail *TWMParam_WP_Order_PriceUpdate::order_details_add()
{
    return order_details.emplace_back(std::make_unique<TWMParam_WP_Order_PriceUpdate_detail>()).get();
}

void TWMParam_WP_Logistics_Delivery::deliveries_add(std::unique_ptr<TWMParam_WP_Logistics_Delivery_detail> aDeliverie)
{
    if (aDeliverie)
        deliveries.push_back(std::move(aDeliverie));
}

void TWMParam_WP_SelfPickUp_Add::zt_infoList_add(std::unique_ptr<TOrder_user_ztInfo> azt_info)
{
    if (azt_info)
        zt_infoList.push_back(std::move(azt_info));
}

} // namespace vantora
