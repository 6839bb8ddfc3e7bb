#pragma once
#include "foundation/KvObjectUtil.h"

#include <QString>
#include <QStringList>

namespace vantora {

// Turns a data object into one SQL Server statement that inserts it as a row or updates the row
// with the same key. Columns are the object's published properties (own first, then the
// ancestors'); nested objects and object lists are not columns. Values enter the text only as
// numbers written without locale, null, or quoted literals.
class TKvRttiHelper
{
public:
    TKvRttiHelper() = delete;

    // aIndexKeys: comma text of the key columns (exact names). aUpdateFields empty: every other
    // column is updated; aUpdateFlag 0: only the listed ones; otherwise all but the listed ones.
    // An empty result with aResult set means failure (no keys, a key the object lacks, a value
    // that has no SQL form); aResult is untouched otherwise.
    static QString GetAdpterSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                const QString &aUpdateFields, int aUpdateFlag, QString &aResult);
    // The update alone; empty when nothing falls into the set list.
    static QString GetUpdateSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                const QString &aUpdateFields, int aUpdateFlag, QString &aResult);
    // One "name=type" line per property; always false.
    static bool GetProperty(const TKvPropList &aTypeInfo, QStringList &aList);

    // The SQL text of one property's value. Throws std::range_error for a Double out of range.
    static QString SqlValue(const TKvProp &aProp, const TKvObject &aObj);
    // Rounded to 4 places, shortest text with "." ("12.5", "0.1235", "3").
    static QString SqlFloat(double aValue);
    // null for 0 and before; otherwise 'yyyy-MM-dd HH:mm:ss'.
    static QString SqlDateTime(TDateTime aValue);
};

} // namespace vantora
