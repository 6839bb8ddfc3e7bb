#pragma once
#include "tests/support/FakeBackOffice.h"

namespace testsupport {

// The client's own ecp_t_* tables, from the create table sources in sync/sql, on the substitute,
// with the other scripts of the shipped common file (their indexes).
void CreateClientTables(FakeBackOffice &aBackOffice);

// The create table text of one of them (comment lines left out); empty when there is none.
QString ClientTableSql(const QString &aTable);

// The back office itself: its tables (bo_*) with a small set of real-looking rows, the table
// functions dbo.fn_ecp_* and the procedures pr_ecp_* over them. The rows:
//   branches 00 总部, 01 东门店, 02 西湖店; warehouses 0001 (00), 0101 and 0102 (01), 0201 (02);
//   POS numbers 001 (00), 101 and 102 (01), 201 (02); cashiers 1001 (00), 1101 (01), 1201 (02);
//   item classes 01 服装 (0101 上衣, 0102 裤装), 02 鞋袜; suppliers S01, S02;
//   items I0001 T恤 (colour and size: 01 白色, 02 黑色; M, L, XL), I0002 裤 (size: 30, 32),
//   I0003 衬衫 (colour: 03 蓝白条), I0004 帆布鞋 (none), I0005 袜 (batch), with stock in 0001
//   and 0101; member types 01, 02, 03 (03 bound to the online level "LV3"); members V0001 ... V0004.
// pr_ecp_soft_order_adapter takes a stored order into bo_sale and bo_sale_detail once (a repeated
// call changes nothing) and writes its sale number "XS" + order number onto the order; it fails
// for an order that is not stored. Each call that finds the order stored is recorded in
// bo_sale_take (order_no, sale_no), so a test can count how often an order was handed over.
void LoadBackOfficeData(FakeBackOffice &aBackOffice);

} // namespace testsupport
