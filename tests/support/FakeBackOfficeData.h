#pragma once
#include "tests/support/FakeBackOffice.h"

namespace testsupport {

// The client's own ecp_t_* tables, from the create table sources in sync/sql, on the substitute.
void CreateClientTables(FakeBackOffice &aBackOffice);

// The create table text of one of them (comment lines left out); empty when there is none.
QString ClientTableSql(const QString &aTable);

} // namespace testsupport
