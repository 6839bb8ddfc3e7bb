#pragma once
#include "foundation/KvRTTIHelperUtil.h"
#include "sync/IConnection.h"

namespace vantora {

// The widths of the client's text columns (ecp_t_*) that the statement builder cuts texts to.
// They come from the back office's catalog, so a column widened there is used as it is; a table
// the catalog does not show keeps the width of the client's own table script. Each connection
// holds the set it read (IConnection::Widths); the builder and the cut take the set of the
// connection the statement goes through.
class TColumnWidths
{
public:
    TColumnWidths() = delete;

    // The widths of the client's table scripts, built in.
    static const TKvColumnWidths &Scripted();
    // The char/varchar/nchar/nvarchar columns of the "create table" statements of aSql into
    // aWidths (max columns have no width to keep to). False with the reason when a statement
    // cannot be read; the tables before it are in aWidths.
    static bool ParseScript(const QString &aSql, TKvColumnWidths &aWidths, QString &aErro);
    // The catalog's widths over the scripted ones, read on aConn and held by it. When the catalog
    // cannot be read (its time-out, a schema lock, a link lost after the login): false, and aConn
    // keeps the set it read before on the same database and login; with none, it holds the scripted
    // widths with every code page unknown (texts counted high), and its next login reads again.
    // The log says which set holds and why.
    static bool Load(IConnection &aConn, QString &aErro);
    // The same without holding: aWidths gets the scripted widths with the catalog's over them.
    static bool Read(IConnection &aConn, TKvColumnWidths &aWidths, QString &aErro);
    // The scripted widths with every code page unknown: the stand-in for a catalog never read.
    static const TKvColumnWidths &Unread();
    // The database and login of aConn's parameters, as IConnection::WidthsOf names them.
    static QString DatabaseOf(const IConnection &aConn);
    // aText fitted to the column as the builder fits it with aWidths (null: the scripted widths);
    // a cut is logged with aRow, the row's key as the log should name it.
    static QString Fit(const TKvColumnWidths *aWidths, const QString &aTable, const QString &aColumn,
                       const QString &aText, const QString &aRow = QString());
    // The catalog query: the client's text columns with their widths and code pages, in the
    // schema its unqualified names resolve to (the login's own, else dbo), the own schema's first.
    static QString CatalogSql();
    // Seconds the catalog read may take: it runs inside the connect, under the connection's lock.
    static constexpr int CatalogTimeout = 5;
};

} // namespace vantora
