#pragma once
#include "foundation/KvRTTIHelperUtil.h"
#include "platform/OxaClassesUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/AppVariableUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The data module on the substitute back office with the client's tables and the back office's
// data set, for account number 7 of platform kind 16, merchant M001, shop S01.
class AppDMFixture : public ::testing::Test
{
protected:
    AppDMFixture()
        : bo(&clock)
        , dm(bo.NewConnection(), nullptr)
    {
        var.SoftId.SetValue(7);
        vantora::AppVar = &var;
        testsupport::CreateClientTables(bo);
        testsupport::LoadBackOfficeData(bo);
        QString res;
        EXPECT_TRUE(
            dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
    }
    ~AppDMFixture() override { vantora::AppVar = nullptr; }

    void Run(const QString &aSql)
    {
        QString res;
        EXPECT_TRUE(dm.SqlExec(res, aSql)) << res.toStdString() << "\n" << aSql.toStdString();
    }
    vantora::TKvMemTable Rows(const QString &aSqliteSql) { return bo.Rows(aSqliteSql); }

    // An order head of the fixture's shop.
    static vantora::TOXAOrderInfo OrderHead(const QString &aNo)
    {
        vantora::TOXAOrderInfo o;
        o.Fsoft_id = 7;
        o.Fplat_id = 16;
        o.Fmrch_id = M;
        o.Fshop_id = S;
        o.Fstore_id = 1;
        o.Forder_no = aNo;
        return o;
    }
    // Stored as the order writer stores a pulled order, through aDM's main connection with its
    // widths (null: the fixture's): "ok", else why not.
    QString SaveOrderHead(const vantora::TOXAOrderInfo &aOrder, vantora::TAppDM *aDM = nullptr)
    {
        vantora::TAppDM &through = aDM ? *aDM : dm;
        QString res;
        const QString sql = vantora::TKvRttiHelper::GetAdpterSql(
            aOrder, QStringLiteral("ecp_t_order"), QStringLiteral("soft_id,plat_id,mrch_id,shop_id,store_id,order_no"),
            QString(), 0, res, through.FDConnection().Widths());
        if (sql.isEmpty())
            return res;
        return through.SqlExec(res, sql) ? QStringLiteral("ok") : res;
    }

    static inline const QString M = QStringLiteral("M001");
    static inline const QString S = QStringLiteral("S01");
    testsupport::FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
    vantora::TAppVar var;
    testsupport::FakeBackOffice bo;
    vantora::TAppDM dm;
};
