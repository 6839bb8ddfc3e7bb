#pragma once
// The shop pages over the real application service: the substitute back office with its data
// set, the shop kind signed in at the fake platform with scripted business operations, scripted
// message boxes and modal dialogs driven in place.
#include "foundation/KvSkinUtil.h"
#include "tests/sync/AppHelperFixture.h"

#include <QApplication>

namespace windowstest {

struct ShopPagesFixture : synctest::AppHelperFixture, synctest::ScriptedShopKind
{
    QStringList Boxes;
    bool QueryAnswer = true;

    ShopPagesFixture()
        : ScriptedShopKind(fake, clock)
    {
        using namespace vantora;
        {
            const auto g = AppVar->Lock();
            AppVar->Plat.id = 16;
        }
        TkvLib::SetMsgBoxHandlers(
            [this](const QString &aMsg, const QString &aTitle) { Boxes << aTitle + QLatin1Char(':') + aMsg; },
            [this](const QString &aMsg, const QString &aTitle, const QString &) {
                Boxes << aTitle + QLatin1Char('?') + aMsg;
                return QueryAnswer;
            });
        Skin().LoadSkin(QStringLiteral("skyblue"));
        testsupport::LoadBackOfficeData(bo);
        QString erro;
        EXPECT_TRUE(AppDM->CheckAndConn(erro)) << erro.toStdString(); // signed in: the main connection is open
    }
    ~ShopPagesFixture() override { vantora::TkvLib::SetMsgBoxHandlers(nullptr, nullptr); }

    QString MrchId() const { return app->CurrShop()->Fmrch_id; }
    QString ShopId() const { return app->CurrShop()->Fshop_id; }

    // A store of the given shop (the current one by default), bound when aBranch is not empty.
    void SeedStore(qint64 aStoreId, const QString &aName, const QString &aBranch, const QString &aWarehouse = {},
                   const QString &aPos = {}, const QString &aCashier = {}, const QString &aShopId = {})
    {
        bo.Seed(QStringLiteral("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,tel,"
                               "province_name,city_name,district_name,locate_detail,branch_no,branch_name,"
                               "branch_store_no,branch_jh_no,branch_oper_id,branch_oper_name) values(%1,16,'%2','%3',"
                               "%4,'%5','0571-88001234','浙江省','杭州市','上城区','解放路%4号','%6','%7','%8','%9',"
                               "'%10','%11')")
                    .arg(KSoftId)
                    .arg(MrchId(), aShopId.isEmpty() ? ShopId() : aShopId)
                    .arg(aStoreId)
                    .arg(aName, aBranch, aBranch.isEmpty() ? QString() : QStringLiteral("东门店"), aWarehouse, aPos,
                         aCashier, aCashier.isEmpty() ? QString() : QStringLiteral("收银员")));
    }

    // Shows the page as the main window would and runs its delayed refresh at once.
    template<class TPage>
    void Open(TPage &aPage)
    {
        aPage.resize(898, 484);
        aPage.show();
        aPage.tmrStart->stop();
        QApplication::processEvents();
        aPage.RefreshData();
    }
};

} // namespace windowstest
