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

// An adapter's whole window through aNext, its order or its refund pull.
template<class TPull, class TList>
int AllOfWindow(vantora::IOxaAdapter &aAdapter, int (vantora::IOxaAdapter::*aNext)(TPull &, TList &, QString &),
                const QString &aMrchId, const QString &aShopId, vantora::TDateTime aUpStart, vantora::TDateTime aUpEnd,
                TList &aList, QString &aErro)
{
    TPull pull(aMrchId, aShopId, aUpStart, aUpEnd);
    return AllPages(pull, aList, aErro, [&](TPull &aPull, TList &aPage, QString &aPageErro) {
        return (aAdapter.*aNext)(aPull, aPage, aPageErro);
    });
}

} // namespace testsupport
