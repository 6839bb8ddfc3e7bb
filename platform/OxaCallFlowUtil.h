#pragma once
// The one flow of a platform call that the adapters of both kinds run: the client needed (and its
// token checked where the call asks it), the request, a failed reply judged (the rejected-token
// rule or the reply's own text), the pages walked with the pause between them and their paging
// checked, the reply mapped to neutral objects, and a failure inside turned into the operation's
// text. A kind's adapter holds only what is its own: its requests, reply types, mappings and texts.
#include "platform/OxaAdapterIntf.h"

#include <optional>
#include <type_traits>

namespace vantora {

namespace oxa {

// The mapping of a reply of TReply into aList, one record per item made by aFill.
template<class TReply, class TList, class F>
auto ItemsInto(TList &aList, F aFill)
{
    return [&aList, aFill](const QString &aText) {
        TReply reply;
        ReadItems(aText, reply, aList, aFill);
    };
}

} // namespace oxa

template<class TClient>
class TOxaKindAdapter : public TOxaAdapterBase
{
protected:
    std::unique_ptr<TWMHelper> NewClient() override { return std::make_unique<TClient>(); }

    // The client, or nullptr with the no-client text.
    TClient *Need(QString &aErro) const
    {
        TClient *c = static_cast<TClient *>(FClient.get());
        if (!c)
            aErro = NoClientText;
        return c;
    }

    // The client after its own token check; nullptr with the text when either fails.
    TClient *NeedFresh(QString &aErro) const
    {
        TClient *c = Need(aErro);
        if (c && !c->CheckTokenRefresh(aErro))
            return nullptr;
        return c;
    }

    // aClient (from Need or NeedFresh) when aObject is given too; nullptr with aMissing when it is not.
    static TClient *NeedObject(TClient *aClient, const void *aObject, const QString &aMissing, QString &aErro)
    {
        if (aClient && !aObject) {
            aErro = aMissing;
            return nullptr;
        }
        return aClient;
    }

    // How the text of a failed request reaches aErro.
    enum class TFailed {
        Author, // through the rejected-token rule
        Reply,  // as the reply has it
    };

    // What a page request that gives no payload (0) means for a paged pull.
    enum class TNoRows {
        Fail,         // the pull fails with the reply's text after the operation's
        Whole,        // no rows (any more): what was gathered is the whole list, aErro the reply's text
        WholeOnFirst, // Whole on the first page; on a later one a page was lost and the pull fails
        Refused,      // the rejected-token rule, and the pull ends with FRefused
    };

    // The rules of one paged pull.
    struct TPull
    {
        TNoRows FNoRows = TNoRows::Fail;
        int FRefused = -1;
        QString FFailText;                 // before the cause of a failure inside the pull
        int FFailResult = 0;               // the result of such a failure
        bool FAuthorEveryPage = true;      // false: a later page's failed request keeps the reply's text
        oxa::TPageGuard *FGuard = nullptr; // checked for skipped rows after the last page
    };

    // One request with its text in aErro: 1 when aCall gives true, else 0; a failure inside gives
    // 0 with aFailText before its cause. 0 without a client (aClient null).
    template<class FCall>
    int Call(TClient *aClient, QString &aErro, const QString &aFailText, FCall &&aCall)
    {
        if (!aClient)
            return 0;
        try {
            return aCall(*aClient) ? 1 : 0;
        } catch (const std::exception &e) {
            aErro = aFailText + oxa::TextOf(e);
            return 0;
        }
    }

    // One request aCall(client, reply) and its reply mapped by aMap(reply): 1, or 0 with the failed
    // request's text (as aFailed says) or with aFailText before the cause of a failure inside.
    template<class FCall, class FMap>
    int Reply(TClient *aClient, QString &aErro, TFailed aFailed, const QString &aFailText, FCall &&aCall, FMap &&aMap)
    {
        if (!aClient)
            return 0;
        try {
            QString res;
            if (!aCall(*aClient, res)) {
                if (aFailed == TFailed::Author)
                    CheckRespondAuthor(res, aErro);
                else
                    aErro = res;
                return 0;
            }
            aMap(res);
            return 1;
        } catch (const std::exception &e) {
            aErro = aFailText + oxa::TextOf(e);
            return 0;
        }
    }

    // The next page of a paged pull at aCursor, with the pause before every page after the first:
    // aRequest(page, reply) (or aRequest(page, payload, reply) for a parsed payload TData) gives 1,
    // 0 or -1 and the reply or its failure text; a page with a payload goes to aPage(page, payload,
    // pages), which sets the page count and may end the pull with a result. The call after the last
    // page asks nothing and checks the pull whole (aPull.FGuard). 1 with aCursor.FMore while the
    // pull goes on.
    template<class TData = QString, class FRequest, class FPage>
    int NextPage(oxa::TPageCursor &aCursor, QString &aErro, const TPull &aPull, FRequest &&aRequest, FPage &&aPage)
    {
        aCursor.FMore = false;
        try {
            if (aCursor.FPage >= aCursor.FPages) {
                if (aPull.FGuard)
                    aPull.FGuard->CheckComplete();
                return 1;
            }
            const int page = ++aCursor.FPage;
            if (page > 1)
                PagePause();
            QString res;
            std::optional<int> end;
            if constexpr (std::is_same_v<TData, QString>) {
                end = Judge(aRequest(page, res), page, res, aPull, aErro);
                if (!end)
                    end = aPage(page, res, aCursor.FPages);
            } else {
                TData data;
                end = Judge(aRequest(page, data, res), page, res, aPull, aErro);
                if (!end)
                    end = aPage(page, data, aCursor.FPages);
            }
            if (end)
                return *end;
            aCursor.FMore = true;
            return 1;
        } catch (const std::exception &e) {
            aErro = aPull.FFailText + oxa::TextOf(e);
            return aPull.FFailResult;
        }
    }

    // A paged pull walked whole by NextPage: 1 when all pages are done.
    template<class TData = QString, class FRequest, class FPage>
    int Pages(QString &aErro, const TPull &aPull, FRequest &&aRequest, FPage &&aPage)
    {
        oxa::TPageCursor cursor;
        int result = 1;
        do
            result = NextPage<TData>(cursor, aErro, aPull, aRequest, aPage);
        while (result == 1 && cursor.FMore);
        return result;
    }

    // aMap for each row of a page; a row that cannot be mapped ends the pull with 0 and a text that
    // names the row by its place and aNoun.
    template<class TRows, class F>
    static std::optional<int> EachRow(const TRows &aRows, const QString &aNoun, QString &aErro, F &&aMap)
    {
        for (size_t i = 0; i < aRows.size(); ++i) {
            try {
                aMap(aRows[i]);
            } catch (const std::exception &e) {
                aErro = RowFailText(i, aNoun, e);
                return 0;
            }
        }
        return std::nullopt;
    }

    static QString RowFailText(size_t aIndex, const QString &aNoun, const std::exception &e)
    {
        return QStringLiteral("加载第") + QString::number(aIndex + 1) + QStringLiteral("个") + aNoun +
               QStringLiteral("出错：") + oxa::TextOf(e);
    }

private:
    // The end of the pull for a page request's result aResult, or nothing when the page has rows.
    std::optional<int> Judge(int aResult, int aPage, const QString &aRes, const TPull &aPull, QString &aErro)
    {
        if (aResult == 1)
            return std::nullopt;
        if (aResult < 0) {
            if (aPage == 1 || aPull.FAuthorEveryPage)
                CheckRespondAuthor(aRes, aErro);
            else
                aErro = aRes;
            return aResult;
        }
        switch (aPull.FNoRows) {
        case TNoRows::Fail:
            throw oxa::TFail(aRes);
        case TNoRows::WholeOnFirst:
            if (aPage > 1)
                throw oxa::TFail(QStringLiteral("第") + QString::number(aPage) + QStringLiteral("页") + aRes);
            [[fallthrough]];
        case TNoRows::Whole:
            aErro = aRes;
            return 1;
        case TNoRows::Refused:
            break;
        }
        CheckRespondAuthor(aRes, aErro);
        return aPull.FRefused;
    }
};

} // namespace vantora
