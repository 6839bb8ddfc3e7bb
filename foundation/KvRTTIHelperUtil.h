#pragma once
#include "foundation/KvObjectUtil.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace vantora {

// The widths of the back office's text columns as the server counts them, by table and column
// (any case, "dbo." left out), as one database connection read them; the builder cuts a longer
// text to its column's width in the set it is given.
class TKvColumnWidths
{
public:
    struct TWidth
    {
        int Size = 0;      // bytes of the column's code page; UTF-16 units when Wide
        bool Wide = false; // nchar, nvarchar
        // The column's code page (936 GBK, 65001 UTF-8, ...); 0 unknown: texts are counted high.
        int CodePage = 936;
    };
    void Set(const QString &aTable, const QString &aColumn, TWidth aWidth);
    // Every column of aTable replaced by aFrom's, when aFrom has the table.
    void TakeTable(const TKvColumnWidths &aFrom, const QString &aTable);
    const TWidth *Find(const QString &aTable, const QString &aColumn) const;
    QStringList Tables() const;
    bool IsEmpty() const { return FTables.isEmpty(); }

    using TColumns = QHash<QString, TWidth>; // by lower-case column
    const TColumns *Columns(const QString &aTable) const;

private:
    QHash<QString, TColumns> FTables; // by lower-case table
};

// Turns a data object into one SQL Server statement that inserts it as a row or updates the row
// with the same key. Columns are the object's published properties (own first, then the
// ancestors'); nested objects and object lists are not columns. Values enter the text only as
// numbers written without locale, null, or quoted literals; a NUL is left out of a text (and
// logged), a text longer than its column in the widths given is cut to it.
class TKvRttiHelper
{
public:
    TKvRttiHelper() = delete;

    // aIndexKeys: comma text of the key columns (exact names). aUpdateFields empty: every other
    // column is updated; aUpdateFlag 0: only the listed ones; otherwise all but the listed ones.
    // An empty result with aResult set means failure (no keys, a key the object lacks, a value
    // that has no SQL form); aResult is untouched otherwise. aWidths: the widths of the database
    // the statement goes to, which texts are cut to (one log line per cut, naming the table,
    // column and row key); null: texts are written as they are.
    static QString GetAdpterSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                const QString &aUpdateFields, int aUpdateFlag, QString &aResult,
                                const std::shared_ptr<const TKvColumnWidths> &aWidths = nullptr);
    // The update alone; empty when nothing falls into the set list.
    static QString GetUpdateSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                const QString &aUpdateFields, int aUpdateFlag, QString &aResult,
                                const std::shared_ptr<const TKvColumnWidths> &aWidths = nullptr);
    // aText fitted to aWidth; aCut tells whether anything was cut.
    static QString FitText(const QString &aText, const TKvColumnWidths::TWidth &aWidth, bool &aCut);

    // One "name=type" line per property; always false.
    static bool GetProperty(const TKvPropList &aTypeInfo, QStringList &aList);

    // The SQL text of one property's value. Throws std::range_error for a Double out of range.
    static QString SqlValue(const TKvProp &aProp, const TKvObject &aObj);
    // Rounded to 4 places, shortest text with "." ("12.5", "0.1235", "3").
    static QString SqlFloat(double aValue);
    // null for 0 and before; otherwise 'yyyy-MM-dd HH:mm:ss'. Throws std::range_error past 9999.
    static QString SqlDateTime(TDateTime aValue);
};

} // namespace vantora
