#pragma once
#include "sync/TsqlLexerUtil.h"

#include <QStringList>

#include <vector>

namespace vantora {

// The tables of "create table" scripts as the client's scripts write them: columns in their order
// with type, width, precision, nullability and default, and the primary key and unique columns.
// Read: a name with or without its schema and brackets; a column "name type[(n|max|p[,s])]" with
// not null, null, default <literal, (...) or call>, collate <name>, [constraint <name>] primary key
// or unique; a table's "[constraint <name>] primary key|unique [clustered|nonclustered]
// (a [asc|desc], ...)" with "with (...)" and "on <group>" after it. Anything else is refused, so a
// script that says more than this is noticed instead of read in part.
class TTableScript
{
public:
    TTableScript() = delete;

    struct TColumn
    {
        QString Name;
        QString Type;      // lower case
        int Length = 0;    // char, varchar, nchar, nvarchar, binary, varbinary: the width (1 when not
                           // given, as the server takes it), -1 for max
        int Precision = 0; // decimal, numeric: 18 when not given; other types: the number in brackets
        int Scale = 0;
        bool Nullable = true; // as declared: a primary key's columns are not null on the server anyway
        QString Default;      // as written ("''", "0", "(0)"), empty for none
        QString Collation;
        QString TypeText() const; // the type as T-SQL writes it: varchar(50), varchar(max), decimal(18,4)
    };
    struct TKey
    {
        QString Name; // the constraint's, empty when the script names none
        bool Primary = false;
        QStringList Columns;
    };
    struct TTable
    {
        QString Name; // without schema
        std::vector<TColumn> Columns;
        std::vector<TKey> Keys; // primary key and unique constraints, of the columns and the table
        const TColumn *Find(const QString &aColumn) const; // by name, any case
        QStringList PrimaryKey() const;
    };

    // Every "create table" of aSql (other statements, "go" and "if not exists" wrappers are passed
    // over). False with the reason when one cannot be read; the tables before it are in aTables.
    static bool Read(const QString &aSql, std::vector<TTable> &aTables, QString &aErro);
    // The statement at aToks[aAt], which is "create table"; aAt ends after it (after its "on <group>").
    static bool ReadTable(const TTsqlTokens &aToks, size_t &aAt, TTable &aTable, QString &aErro);
    // A column definition aToks[aFrom, aTo), as "alter table ... add" and "alter column" give it.
    static bool ReadColumn(const TTsqlTokens &aToks, size_t aFrom, size_t aTo, TColumn &aColumn, QString &aErro);
};

} // namespace vantora
