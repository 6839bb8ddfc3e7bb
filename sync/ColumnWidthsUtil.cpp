/*
 * Builds the set of text column widths that statements are cut to, with the built-in table scripts
 * as the base and a live connection's catalog laid over them table by table. Load calls Read and
 * hands the result to the connection together with the name of the database it came from; if
 * reading fails, it keeps an earlier set of that same database or falls back to Unread. Fit looks
 * a column up in the set it is given, then in Scripted, and cuts the text. Scripted and Unread are
 * built once, on first use, and stay unchanged until the program ends.
 */
#include "sync/ColumnWidthsUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "sync/TableScriptUtil.h"

namespace vantora {
namespace {

const char *const kScripts[] = {
#include "ClientTableScripts.inc"
};

} // namespace

bool TColumnWidths::ParseScript(const QString &aSql, TKvColumnWidths &aWidths, QString &aErro)
{
    // The lookup is case-sensitive, so a column counts only when its type arrives in this
    // lower-case spelling.
    static const QStringList texts = {"char", "varchar", "nchar", "nvarchar"};
    std::vector<TTableScript::TTable> tables;
    const bool read = TTableScript::Read(aSql, tables, aErro);
    // nvarchar(50) is stored as {50, true} and varchar(50) as {50, false}; no code page is given
    // here.
    for (const TTableScript::TTable &t : tables)
        for (const TTableScript::TColumn &c : t.Columns)
            if (texts.contains(c.Type) && c.Length > 0)
                aWidths.Set(t.Name, c.Name, {c.Length, c.Type.startsWith(QLatin1Char('n'))});
    return read;
}

const TKvColumnWidths &TColumnWidths::Scripted()
{
    static const TKvColumnWidths widths = [] {
        TKvColumnWidths w;
        for (const char *script : kScripts) {
            QString erro;
            // A script that fails is logged and the remaining ones are still read.
            if (!ParseScript(QString::fromUtf8(script), w, erro))
                TkvLib::Log(QStringLiteral("[DM]客户端的建表脚本读不出列宽：") + erro, true);
        }
        return w;
    }();
    return widths;
}

const TKvColumnWidths &TColumnWidths::Unread()
{
    static const TKvColumnWidths widths = [] {
        TKvColumnWidths w;
        const TKvColumnWidths &scripted = Scripted();
        for (const QString &t : scripted.Tables())
            for (auto c = scripted.Columns(t)->cbegin(); c != scripted.Columns(t)->cend(); ++c)
                w.Set(t, c.key(), {c->Size, c->Wide, 0});
        return w;
    }();
    return widths;
}

// The login is part of the name because CatalogSql resolves tables through the login's own schema:
// two logins on one database can see different widths.
QString TColumnWidths::DatabaseOf(const IConnection &aConn)
{
    return aConn.Param(QStringLiteral("Server")) + QLatin1Char('|') + aConn.Param(QStringLiteral("User_Name")) +
           QLatin1Char('|') + aConn.Param(QStringLiteral("Database"));
}

QString TColumnWidths::Fit(const TKvColumnWidths *aWidths, const QString &aTable, const QString &aColumn,
                           const QString &aText, const QString &aRow)
{
    const TKvColumnWidths::TWidth *w = aWidths ? aWidths->Find(aTable, aColumn) : nullptr;
    // A column missing from the given set still gets its scripted width; one unknown to both
    // leaves the text uncut.
    if (!w)
        w = Scripted().Find(aTable, aColumn);
    bool cut = false;
    const QString fitted = w ? TKvRttiHelper::FitText(aText, *w, cut) : aText;
    if (cut)
        TkvLib::Log(QStringLiteral("[SQL]表") + aTable + QStringLiteral("列") + aColumn +
                        QStringLiteral("的文本超出列宽，已截断；行：") + aRow,
                    true);
    return fitted;
}

QString TColumnWidths::CatalogSql()
{
    // Upper-case catalog names: a case-sensitive database knows no other spelling.
    return QStringLiteral(
        "select TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,CHARACTER_OCTET_LENGTH,"
        "COLLATION_NAME,COLLATIONPROPERTY(COLLATION_NAME,'CodePage') as CODE_PAGE "
        "from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME like 'ecp!_t!_%' escape '!' and "
        "DATA_TYPE in ('char','varchar','nchar','nvarchar') and TABLE_SCHEMA in (SCHEMA_NAME(),'dbo') "
        "order by TABLE_NAME,case when TABLE_SCHEMA=SCHEMA_NAME() then 0 else 1 end,ORDINAL_POSITION");
}

bool TColumnWidths::Read(IConnection &aConn, TKvColumnWidths &aWidths, QString &aErro)
{
    // Filled first, so a failed query leaves the scripted widths in aWidths.
    aWidths = Scripted();
    TKvMemTable cat;
    bool read;
    {
        // One lock spans setting the time-out, the query and the reset, so no other holder of the
        // lock runs a statement under the catalog's short limit.
        std::lock_guard<std::recursive_mutex> g(aConn.Lock());
        aConn.SetStatementTimeout(CatalogTimeout);
        read = aConn.Query(CatalogSql(), cat, aErro) == TAnswer::Done;
        aConn.SetStatementTimeout(0);
    }
    if (!read)
        return false;
    TKvColumnWidths found;
    QHash<QString, QString> schemaOf; // by lower-case table: the schema its first row came from
    for (int r = 0; r < cat.RecordCount(); ++r) {
        const QString schema = cat.Value(r, 0).toString();
        const QString table = cat.Value(r, 1).toString();
        // The first row of a table claims it for its schema, which relies on the query's sort
        // order. With app.ecp_t_item and dbo.ecp_t_item both present and app the login's schema,
        // the app rows come first and the dbo rows are skipped.
        const QString taken = schemaOf.value(table.toLower(), schema);
        schemaOf.insert(table.toLower(), taken);
        if (taken.compare(schema, Qt::CaseInsensitive) != 0)
            continue; // the table of the other schema: not the one the client's statements reach
        // Wide types take the length in characters, the others in bytes: nvarchar(50) is listed
        // with 50 characters and 100 bytes, and 50 is used.
        const bool wide = cat.Value(r, 3).toString().startsWith(QLatin1Char('n'), Qt::CaseInsensitive);
        // -1: max, no width to keep to.
        const int size = cat.Value(r, wide ? 4 : 5).toInt();
        int codePage = cat.Value(r, 7).toInt();
        // 65001 is the UTF-8 code page, filled in when the server gives none for a UTF-8
        // collation.
        if (codePage <= 0 && cat.Value(r, 6).toString().contains(QLatin1String("_UTF8"), Qt::CaseInsensitive))
            codePage = 65001;
        found.Set(table, cat.Value(r, 2).toString(), {size > 0 ? size : 0, wide, qMax(0, codePage)});
    }
    // A catalog without matching rows is no failure: aWidths stays scripted and the result is
    // true.
    for (const QString &t : found.Tables())
        aWidths.TakeTable(found, t);
    return true;
}

bool TColumnWidths::Load(IConnection &aConn, QString &aErro)
{
    const QString of = DatabaseOf(aConn);
    auto widths = std::make_shared<TKvColumnWidths>();
    if (Read(aConn, *widths, aErro)) {
        aConn.SetWidths(std::move(widths), of, true);
        TkvLib::Log(QStringLiteral("[DM]列宽已从数据库读取"), false, 9);
        return true;
    }
    // A set read on this database before is still its widths; the scripted ones may not be.
    if (aConn.WidthsRead() && aConn.WidthsOf() == of) {
        // SetWidths is not called on this path, so the connection goes on with the set it holds.
        TkvLib::Log(QStringLiteral("[DM]读取数据库的列宽失败，沿用此前从该数据库读到的列宽：") + aErro, true);
        return false;
    }
    // The empty owner makes this a non-owning pointer: releasing it never deletes the static set
    // behind Unread.
    aConn.SetWidths(std::shared_ptr<const TKvColumnWidths>(std::shared_ptr<void>(), &Unread()), of, false);
    TkvLib::Log(QStringLiteral("[DM]读取数据库的列宽失败，尚无读到的列宽：按客户端的建表脚本，文本按最多字节计，"
                               "下次连接时重读：") +
                    aErro,
                true);
    return false;
}

} // namespace vantora
