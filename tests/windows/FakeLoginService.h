/*
 * Answers the sign-in sequence from plain fields, so a test can set the outcome of a step before
 * running it. The steps that return bool go through Answer, which notes the name in Calls and then
 * decides between success and the scripted error. The getters return their field and leave no
 * trace in Calls. Dates stored by SetTransDate come back from GetTransDate through Trans.
 */
#pragma once
// A scripted application service for the sign-in sequence: every call is recorded by name, and a
// step fails when the test names it in Fail (with the text of the answer).
#include "windows/signin/AppLoginSeqUtil.h"

#include <QMap>
#include <QStringList>

namespace windowstest {

class FakeLoginService : public vantora::IAppLoginService
{
public:
    QString FSoftVer = QStringLiteral("20101");
    // Stays -1 until the sequence calls SetSoftId, so a test can see whether that happened.
    int FSoftId = -1;
    int FPlatId = 16;
    qint64 FBusinessId = 4020112618;
    QString FShopId = QStringLiteral("132508962");
    QMap<QString, QString> Fail;             // call name -> error text
    QMap<QString, int> FailTimes;            // call name -> how many calls fail (default: all)
    QMap<QString, vantora::TDateTime> Trans; // flag -> last download
    QStringList Calls;

    bool Answer(const QString &aCall, QString &aErro)
    {
        // Noted before the outcome is decided, so failed attempts and repeats count as well.
        Calls << aCall;
        if (!Fail.contains(aCall))
            return true;
        // With a count of 2 the first two calls fail and the third succeeds, the count resting at
        // 0. A name in Fail without a count fails each time.
        if (FailTimes.contains(aCall)) {
            if (FailTimes[aCall] <= 0)
                return true;
            --FailTimes[aCall];
        }
        aErro = Fail[aCall];
        return false;
    }

    QString SoftVer() const override { return FSoftVer; }
    void SetSoftId(int aSoftId) override { FSoftId = aSoftId; }
    int PlatId() const override { return FPlatId; }
    bool GetSoftDBConnect(QString &aErro) override { return Answer(QStringLiteral("GetSoftDBConnect"), aErro); }
    bool DBUpgrader(QString &aErro) override { return Answer(QStringLiteral("DBUpgrader"), aErro); }
    bool ECPShopAuthor(int, bool aRefresh, QString &aErro) override
    {
        // One call goes by two names, so a test can fail the refresh and still let the dialog
        // succeed.
        return Answer(aRefresh ? QStringLiteral("ECPShopAuthor") : QStringLiteral("ECPShopAuthorDialog"), aErro);
    }
    qint64 CurrTokenBusinessId() const override { return FBusinessId; }
    bool ECPPlatSave(int, QString &aErro) override { return Answer(QStringLiteral("ECPPlatSave"), aErro); }
    bool ECPShopInfo(int, const QString &, QString &aErro) override
    {
        return Answer(QStringLiteral("ECPShopInfo"), aErro);
    }
    QString CurrShopId() const override { return FShopId; }
    bool ECPShopStore(int, const QString &, const QString &, QString &aErro) override
    {
        return Answer(QStringLiteral("ECPShopStore"), aErro);
    }
    vantora::TDateTime GetTransDate(int, const QString &aFlag, const QString &, const QString &) override
    {
        // A flag without an entry yields a default-constructed date.
        return Trans.value(aFlag);
    }
    bool SetTransDate(int, const QString &aFlag, const QString &, const QString &, vantora::TDateTime aDate,
                      QString &aErro) override
    {
        // The flag is part of the name, so the write of a single flag can be made to fail; Trans
        // then keeps its earlier date.
        if (!Answer(QStringLiteral("SetTransDate:") + aFlag, aErro))
            return false;
        Trans[aFlag] = aDate;
        return true;
    }
    bool ECPItemCategoryDownload(int, const QString &, QString &aErro) override
    {
        return Answer(QStringLiteral("ECPItemCategoryDownload"), aErro);
    }
    bool ECPItemClassifyDownload(int, const QString &, const QString &, QString &aErro) override
    {
        return Answer(QStringLiteral("ECPItemClassifyDownload"), aErro);
    }
    bool ECPExpressInfo(int, const QString &, QString &aErro) override
    {
        return Answer(QStringLiteral("ECPExpressInfo"), aErro);
    }
    bool ECPPickupSiteDownload(int, const QString &, const QString &, QString &aErro) override
    {
        return Answer(QStringLiteral("ECPPickupSiteDownload"), aErro);
    }
};

} // namespace windowstest
