#pragma once
// A paged pull walked to its end with its pages gathered in one list, for tests that look at a
// whole window.
#include "platform/OxaAdapterIntf.h"

#include <QString>
#include <utility>

namespace testsupport {

// Page after page of aPull from aNext(pull, page, erro) while the pull goes on, every page's rows
// appended to aList, those of a failed page too: the pull's result.
template<class TPull, class TList, class FNext>
int AllPages(TPull &aPull, TList &aList, QString &aErro, FNext &&aNext)
{
    aList.Flist.clear();
    while (aPull.More()) {
        TList page;
        const int result = aNext(aPull, page, aErro);
        for (auto &row : page.Flist)
            aList.Flist.push_back(std::move(row));
        if (result != 1)
            return result;
    }
    return 1;
}

// An adapter's whole window of orders, or of refunds.
inline int AllOrders(vantora::IOxaAdapter &aAdapter, const QString &aMrchId, const QString &aShopId,
                     vantora::TDateTime aUpStart, vantora::TDateTime aUpEnd, vantora::TOXAOrderList &aList,
                     QString &aErro)
{
    vantora::TOxaOrderPull pull(aMrchId, aShopId, aUpStart, aUpEnd);
    return AllPages(pull, aList, aErro, [&](auto &aPull, auto &aPage, QString &aPageErro) {
        return aAdapter.OrderPull(aPull, aPage, aPageErro);
    });
}

inline int AllRefunds(vantora::IOxaAdapter &aAdapter, const QString &aMrchId, const QString &aShopId,
                      vantora::TDateTime aUpStart, vantora::TDateTime aUpEnd, vantora::TOXARefundOrderList &aList,
                      QString &aErro)
{
    vantora::TOxaPull pull(aMrchId, aShopId, aUpStart, aUpEnd);
    return AllPages(pull, aList, aErro, [&](auto &aPull, auto &aPage, QString &aPageErro) {
        return aAdapter.RefundOrderPull(aPull, aPage, aPageErro);
    });
}

} // namespace testsupport
