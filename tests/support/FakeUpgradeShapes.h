#pragma once
#include "foundation/JSONHelperUtil.h"

#include <QString>

#include <functional>

struct sqlite3;

namespace testsupport {

// The substitute back office's share of the schema upgrade and of the session set-up:
//   set dateformat ymd;
//   create table / alter table ... add|alter column|drop column / create [unique] index, each
//     alone or behind if [not] exists(select ... from sysobjects[, syscolumns] ...);
//   create|alter view|function|procedure|proc|trigger <name> ... (functions, procedures and
//     triggers are recorded in the catalogue, not run; creating an existing object or altering a
//     missing one fails as on the server);
//   in such a batch: names in brackets or with the dbo schema, "--" and "/* */" comments;
//   in any batch: the catalogue views sysobjects (id, name, xtype), syscolumns (id, name) and
//   sysindexes (id, name).
// A batch holding none of these goes to the substitute's own shapes (aGeneric), as do the plain
// statements of a batch that does.
class FakeUpgradeShapes
{
public:
    using TGeneric = std::function<bool(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro)>;

    // False when aSql holds none of these shapes. Otherwise true, with aOk and aErro telling how
    // it ran; a shape inside it that is unknown fails the batch and the running test.
    static bool Run(sqlite3 *aDb, const QString &aSql, const TGeneric &aGeneric, bool &aOk, QString &aErro);
};

} // namespace testsupport
