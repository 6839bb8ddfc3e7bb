/*
 * Carries out T-SQL upgrade batches on a SQLite database. Run lexes a batch, judges from its
 * tokens whether it holds an upgrade shape, sets up views that stand in for the server's
 * catalogue, and hands the tokens to a Runner. The Runner walks them with one cursor: it evaluates
 * if exists itself, turns DDL into SQLite statements or text for the caller's generic executor,
 * and passes other statements to that executor. A shape it cannot read is thrown as UnknownShape
 * and fails the test, whereas a database error comes back as false with its text in aErro.
 */
#include "tests/support/FakeUpgradeShapes.h"

#include "sync/TableScriptUtil.h"
#include "tests/support/FakeBackOfficeShapes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

// Put before SQLite's messages so that they look like errors from the server's driver; unknown
// shapes get a different prefix in Run.
const QString kPrefix = QStringLiteral("[FreeTDS][SQL Server]");

// Kept apart from SQL errors: it leaves the nested parsing in one step and is caught in Run, while
// SQL errors travel as return values.
struct UnknownShape : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Since this does not return, callers may go on as if their check had held, and closeParen needs
// no value after its loop.
[[noreturn]] void unknown(const QString &aWhat)
{
    throw UnknownShape(aWhat.toStdString());
}

using Tok = vantora::TTsqlToken;
using Toks = vantora::TTsqlTokens;
using TColumn = vantora::TTableScript::TColumn;

// Text the lexer cannot split counts as an unknown shape, not as an SQL error.
Toks lex(const QString &aSql)
{
    Toks out;
    QString erro;
    if (!vantora::TTsqlLexer::Lex(aSql, out, erro))
        unknown(erro);
    return out;
}

// A column as T-SQL for the substitute's own shapes, or (aSqlite) as SQLite takes it: no (max),
// the name quoted. The collation is the database's: the substitute knows no other.
QString columnText(const TColumn &c, bool aSqlite)
{
    // A negative Length stands for (max). For SQLite such a column keeps the bare type, so a Memo
    // of nvarchar(max) becomes "Memo" nvarchar, with the name in double quotes.
    QString out = (aSqlite ? QLatin1Char('"') + c.Name + QLatin1Char('"') : c.Name) + QLatin1Char(' ') +
                  (aSqlite && c.Length < 0 ? c.Type : c.TypeText());
    if (!c.Nullable)
        out += QStringLiteral(" not null");
    // The default is copied as written. SQLite needs it when a not null column is added to a table
    // that has rows.
    if (!c.Default.isEmpty())
        out += QStringLiteral(" default ") + c.Default;
    return out;
}

// Judges the word after create or alter. The words unique, clustered and nonclustered count
// because they may stand before index.
bool objectKind(const Tok &t)
{
    return t.Is("table") || t.Is("view") || t.Is("function") || t.Is("procedure") || t.Is("proc") || t.Is("trigger") ||
           t.Is("index") || t.Is("unique") || t.Is("clustered") || t.Is("nonclustered");
}

// T-SQL needs no semicolon between statements, so these words mark where the next one begins. A
// select is missing here because it may also continue an insert or a union; Statement decides that
// case.
bool startsStatement(const Toks &t, size_t i)
{
    const Tok &k = t[i];
    return k.Is("if") || k.Is("else") || k.Is("insert") || k.Is("update") || k.Is("delete") || k.Is("create") ||
           k.Is("alter") || k.Is("drop") || k.Is("set") || k.Is("exec") || k.Is("execute") || k.Is("declare");
}

// A name that may carry a schema: [dbo].[name], dbo.name, name. The schema is dropped.
QString objectName(const Toks &t, size_t &i)
{
    if (i >= t.size() || !t[i].IsName())
        unknown(QStringLiteral("an object name is missing"));
    QString name = t[i++].T;
    // Keeps the last part, however many precede it: [db].[dbo].[T] gives T. The cursor i ends
    // behind the name.
    while (i + 1 < t.size() && t[i].Is(".") && t[i + 1].IsName()) {
        name = t[i + 1].T;
        i += 2;
    }
    return name;
}

// aOpen must be the index of an opening parenthesis. Nested pairs are counted, so for ( a ( b ) c
// ) the result is the index of the last token.
size_t closeParen(const Toks &t, size_t aOpen)
{
    int depth = 0;
    for (size_t i = aOpen; i < t.size(); ++i) {
        if (t[i].Is("("))
            ++depth;
        else if (t[i].Is(")") && --depth == 0)
            return i;
    }
    unknown(QStringLiteral("unbalanced parentheses"));
}

// SQLite text of T-SQL tokens: names quoted, the dbo schema dropped, the few functions renamed.
QString sqlite(const Toks &t, size_t aFrom, size_t aTo)
{
    QStringList out;
    for (size_t i = aFrom; i < aTo; ++i) {
        const Tok &k = t[i];
        // The dbo token and its point are both skipped, one here and one by the loop: dbo.[T]
        // becomes "T". Without a point behind it, dbo is an ordinary name and stays.
        if (k.IsName() && k.T.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && i + 1 < aTo &&
            t[i + 1].Is(".")) {
            ++i;
            continue;
        }
        // The double quotes keep a name that is also an SQLite keyword readable as a name.
        if (k.K == Tok::Name) {
            out << QLatin1Char('"') + k.T + QLatin1Char('"');
        } else if (k.Is("isnull") && i + 1 < aTo && t[i + 1].Is("(")) {
            // In SQLite, isnull is an operator written after its operand; ifnull is the function
            // with two arguments.
            out << QStringLiteral("ifnull");
        } else if (k.Is("right") && i + 1 < aTo && t[i + 1].Is("(")) {
            // tsql_right is not built into SQLite, so the connection must have it registered. The
            // test for the parenthesis leaves a right join alone.
            out << QStringLiteral("tsql_right");
        } else {
            out << k.T;
        }
    }
    return out.join(QLatin1Char(' '));
}

// T-SQL text for the substitute's own shapes: names unbracketed, the dbo schema kept.
QString tsql(const Toks &t, size_t aFrom, size_t aTo)
{
    // Tokens are joined by blanks, so dbo.T(a) comes out as dbo . T ( a ); whoever receives the
    // text must not depend on its spacing.
    QStringList out;
    for (size_t i = aFrom; i < aTo; ++i)
        out << t[i].T;
    return out.join(QLatin1Char(' '));
}

// A recursive-descent reader for one batch. Its parsing methods start at the token FP points to
// and, on success, leave FP behind what they took. They do so with aRun false as well: a branch
// not taken is still parsed, so an unknown shape in it is found, but nothing is executed. The
// generic executor is held by reference and must outlive the Runner.
class Runner
{
public:
    Runner(sqlite3 *aDb, Toks aToks, const FakeUpgradeShapes::TGeneric &aGeneric)
        : FDb(aDb)
        , FT(std::move(aToks))
        , FGeneric(aGeneric)
    {}

    bool Batch(QString &aErro)
    {
        // Stops at the first statement that fails. The Runner opens no transaction, so what ran
        // before stays done.
        while (FP < FT.size()) {
            if (FT[FP].Is(";")) {
                ++FP;
                continue;
            }
            if (!Statement(true, aErro))
                return false;
        }
        return true;
    }

private:
    bool Statement(bool aRun, QString &aErro)
    {
        const Tok &head = FT[FP];
        if (head.Is("if"))
            return If(aRun, aErro);
        if (head.Is("set")) {
            // Accepted without doing anything. Another set is an unknown shape, even in a branch
            // that is not taken.
            if (!(FP + 2 < FT.size() && FT[FP + 1].Is("dateformat") && FT[FP + 2].Is("ymd")))
                unknown(QStringLiteral("set ") + (FP + 1 < FT.size() ? FT[FP + 1].T : QString()));
            FP += 3;
            return true;
        }
        if ((head.Is("create") || head.Is("alter")) && FP + 1 < FT.size() && objectKind(FT[FP + 1]))
            return Ddl(aRun, aErro);
        // Anything else is the substitute's own business.
        const size_t start = FP++;
        // The first word has been stepped over, as it would otherwise end its own statement. The
        // depth keeps words inside parentheses, such as the select of a subquery, from ending it.
        int depth = 0;
        bool selectTaken = head.Is("select");
        for (; FP < FT.size(); ++FP) {
            if (FT[FP].Is("("))
                ++depth;
            else if (FT[FP].Is(")"))
                --depth;
            else if (depth == 0 && (startsStatement(FT, FP) || FT[FP].Is(";")))
                break;
            else if (depth == 0 && FT[FP].Is("select")) {
                // A select goes on with the statement after union or all, or as the first select
                // of an insert. In "insert into T select 1 union all select 2 select 3" the first
                // two belong to the insert and the third starts a new statement.
                if (!FT[FP - 1].Is("union") && !FT[FP - 1].Is("all") && (selectTaken || !head.Is("insert")))
                    break;
                selectTaken = true;
            }
        }
        // When the statement is skipped, the cursor has still moved past it, which is what If
        // relies on.
        return !aRun || FGeneric(tsql(FT, start, FP), nullptr, aErro);
    }

    // Reads if [not] exists(...) with a statement and an optional else. Both branches are walked
    // whatever the condition says, because FP has to get behind them; aRun turns false for the one
    // not taken, and for any if nested in it.
    bool If(bool aRun, QString &aErro)
    {
        ++FP;
        bool negate = false;
        if (FP < FT.size() && FT[FP].Is("not")) {
            negate = true;
            ++FP;
        }
        if (!(FP + 1 < FT.size() && FT[FP].Is("exists") && FT[FP + 1].Is("(")))
            unknown(QStringLiteral("if without exists(...)"));
        const size_t close = closeParen(FT, FP + 1);
        // The outer exists gives exactly one row holding 0 or 1, so a step without a row is an
        // error and not a "no".
        const QString cond = QStringLiteral("select exists(") + sqlite(FT, FP + 2, close) + QLatin1Char(')');
        FP = close + 1;
        bool hit = false;
        if (aRun) {
            sqlite3_stmt *st = nullptr;
            const QByteArray u = cond.toUtf8();
            if (sqlite3_prepare_v2(FDb, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK ||
                sqlite3_step(st) != SQLITE_ROW) {
                // Read before the finalize, which may replace the message. If the prepare failed,
                // st is null, and finalizing null does nothing.
                aErro = kPrefix + QString::fromUtf8(sqlite3_errmsg(FDb));
                sqlite3_finalize(st);
                return false;
            }
            hit = sqlite3_column_int(st, 0) != 0;
            sqlite3_finalize(st);
        }
        if (FP >= FT.size())
            unknown(QStringLiteral("if without a statement"));
        // With "if not exists" and a matching row, hit and negate are both true, so the else
        // branch runs; without a match the first one does. In a skipped if the value has no
        // effect, since aRun is false for both.
        const bool takeThen = hit != negate;
        if (!Statement(aRun && takeThen, aErro))
            return false;
        // A nested if has already taken its own else by now, so in "if A if B x else y" the else
        // belongs to B.
        if (FP < FT.size() && FT[FP].Is("else")) {
            ++FP;
            return Statement(aRun && !takeThen, aErro);
        }
        return true;
    }

    // For statements whose rows do not matter. SQLite allocates msg, so it has to be released with
    // sqlite3_free, which accepts null.
    bool Exec(const QString &aSql, QString &aErro)
    {
        char *msg = nullptr;
        if (sqlite3_exec(FDb, aSql.toUtf8().constData(), nullptr, nullptr, &msg) == SQLITE_OK)
            return true;
        aErro = kPrefix + QString::fromUtf8(msg ? msg : sqlite3_errmsg(FDb));
        sqlite3_free(msg);
        return false;
    }

    // aKinds goes into the SQL text as it stands and must be a quoted list such as 'U','V'; the
    // name is bound, so quotes in it do no harm. The sysobjects view must exist, which Run sees to
    // before it starts a Runner.
    bool Exists(const QString &aName, const char *aKinds)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QByteArray("select 1 from sysobjects where name=?1 and xtype in (") + aKinds + ")";
        sqlite3_prepare_v2(FDb, sql.constData(), -1, &st, nullptr);
        const QByteArray n = aName.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }

    // FP enters on create or alter and is moved to the word behind it, where Table and Index
    // expect it.
    bool Ddl(bool aRun, QString &aErro)
    {
        const bool create = FT[FP].Is("create");
        ++FP;
        const Tok kind = FT[FP];
        if (kind.Is("table"))
            return Table(create, aRun, aErro);
        if (kind.Is("index") || kind.Is("unique") || kind.Is("clustered") || kind.Is("nonclustered"))
            return Index(create, aRun, aErro);
        // Views, functions, procedures and triggers take the rest of the batch.
        ++FP;
        const size_t nameAt = FP;
        const QString name = objectName(FT, FP);
        (void)nameAt;
        const size_t bodyAt = FP;
        // Statement words and semicolons inside a body must not end it, so nothing behind the name
        // is left for Batch, even in a skipped branch.
        FP = FT.size();
        if (!aRun)
            return true;
        // What is neither view, trigger nor function is noted as P, which covers both proc and
        // procedure.
        const char *xtype = kind.Is("view") ? "V" : kind.Is("trigger") ? "TR" : kind.Is("function") ? "FN" : "P";
        const bool exists = Exists(name, "'U','V','FN','P','TR'");
        // A create fails on an object of any kind, as they share one set of names: a view cannot
        // take the name of a table. An alter below asks for the same kind, so altering a table's
        // name as a view fails.
        if (create && exists) {
            aErro = kPrefix + QStringLiteral("There is already an object named '") + name +
                    QStringLiteral("' in the database.");
            return false;
        }
        if (!create && !Exists(name, (QByteArray("'") + xtype + "'").constData())) {
            aErro = kPrefix + QStringLiteral("Cannot alter '") + name + QStringLiteral("' because it does not exist.");
            return false;
        }
        // Views become real SQLite views, so later queries can read them. SQLite has no alter
        // view, hence the drop before the new create.
        if (kind.Is("view")) {
            size_t as = bodyAt;
            while (as < FT.size() && !FT[as].Is("as"))
                ++as;
            if (as >= FT.size())
                unknown(QStringLiteral("view without as"));
            const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
            return (create || Exec(QStringLiteral("drop view ") + quoted, aErro)) &&
                   Exec(QStringLiteral("create view ") + quoted + QStringLiteral(" as ") +
                            sqlite(FT, as + 1, FT.size()),
                        aErro);
        }
        // Functions, procedures and triggers are recorded by name and kind alone; their bodies are
        // neither checked nor run. The replace lets create and alter share this statement.
        return Exec(QStringLiteral("create table if not exists fake_sysobjects(name text primary key, xtype text)"),
                    aErro) &&
               Exec(QStringLiteral("insert or replace into fake_sysobjects values('") +
                        QString(name).replace(QLatin1Char('\''), QLatin1String("''")) + QStringLiteral("','") +
                        QString::fromLatin1(xtype) + QStringLiteral("')"),
                    aErro);
    }

    // Reads the tokens from aFrom up to but not including aTo as one column definition; a
    // definition the reader refuses is an unknown shape.
    TColumn ReadColumn(size_t aFrom, size_t aTo)
    {
        TColumn c;
        QString erro;
        if (!vantora::TTableScript::ReadColumn(FT, aFrom, aTo, c, erro))
            unknown(erro);
        return c;
    }
    // The declared type of the column definition FT[aFrom, aTo) for the substitute's checks.
    bool Declare(const QString &aTable, const TColumn &aColumn, QString &aErro)
    {
        // A Length of 0 means the type has none, and the precision takes its place: decimal(18,2)
        // passes 18 and 2, nvarchar(50) passes 50.
        return fakebo::DeclareColumns(
            FDb, aTable,
            {{aColumn.Name, aColumn.Type, aColumn.Length != 0 ? aColumn.Length : aColumn.Precision, aColumn.Scale}},
            aErro);
    }

    bool Table(bool aCreate, bool aRun, QString &aErro)
    {
        // FP stands on the word table, so this is the index of create or alter. ReadTable and the
        // fallback text both start from there.
        const size_t createAt = FP - 1;
        ++FP;
        const QString name = objectName(FT, FP);
        const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        if (aCreate) {
            vantora::TTableScript::TTable table;
            QString erro;
            const size_t open = FP;
            FP = createAt;
            // A failed read is not yet an unknown shape: the statement goes to the generic
            // executor in its own words. FP is set again from the opening parenthesis, so it does
            // not matter where ReadTable left it.
            if (!vantora::TTableScript::ReadTable(FT, FP, table, erro)) {
                // The substitute's own create table names what it does not know.
                if (open >= FT.size() || !FT[open].Is("("))
                    unknown(QStringLiteral("create table without columns"));
                FP = closeParen(FT, open) + 1;
                const size_t end = FP;
                // Filegroup clauses such as on [PRIMARY] take two tokens each. They are stepped
                // over but left out of the text, as end was fixed before them.
                while (FP + 1 < FT.size() && (FT[FP].Is("on") || FT[FP].Is("textimage_on")))
                    FP += 2;
                return !aRun || FGeneric(tsql(FT, createAt, end), nullptr, aErro);
            }
            QStringList cols;
            for (const TColumn &c : table.Columns)
                cols << columnText(c, false);
            // Keys follow the columns as unnamed table constraints, for example primary key (A,B).
            for (const vantora::TTableScript::TKey &k : table.Keys)
                cols << (k.Primary ? QStringLiteral("primary key (") : QStringLiteral("unique (")) +
                            k.Columns.join(QLatin1Char(',')) + QLatin1Char(')');
            // The substitute's own create table gives the columns the server's text comparison.
            return !aRun || FGeneric(QStringLiteral("create table ") + table.Name + QLatin1Char('(') +
                                         cols.join(QLatin1Char(',')) + QLatin1Char(')'),
                                     nullptr, aErro);
        }
        if (FP >= FT.size())
            unknown(QStringLiteral("alter table without an action"));
        // Stepped over before the search for the end, because alter and drop are also words that
        // start a statement and would end this one at once.
        const Tok action = FT[FP++];
        size_t end = FP;
        int depth = 0;
        for (; end < FT.size(); ++end) {
            if (FT[end].Is("("))
                ++depth;
            else if (FT[end].Is(")"))
                --depth;
            else if (depth == 0 && (startsStatement(FT, end) || FT[end].Is(";")))
                break;
        }
        const size_t from = FP;
        FP = end;
        if (action.Is("alter")) {
            // SQLite keeps any value in any column: only the server's checks of the column change.
            if (!(from < end && FT[from].Is("column")))
                unknown(QStringLiteral("alter table ... alter without column"));
            // The definition starts behind the word column, hence from + 1.
            return !aRun || Declare(name, ReadColumn(from + 1, end), aErro);
        }
        if (action.Is("drop")) {
            if (!(from < end && FT[from].Is("column")))
                unknown(QStringLiteral("alter table ... drop without column"));
            // Three steps that stop at the first failure. ForgetColumn gets the name without
            // quotes, SQLite gets it quoted, and the table is refitted after the column has gone.
            return !aRun || (fakebo::ForgetColumn(FDb, name, tsql(FT, from + 1, end), aErro) &&
                             Exec(QStringLiteral("alter table ") + quoted + QStringLiteral(" drop column ") +
                                      sqlite(FT, from + 1, end),
                                  aErro) &&
                             fakebo::RefitTable(FDb, name, aErro));
        }
        if (!action.Is("add"))
            unknown(QStringLiteral("alter table ... ") + action.T);
        // One column a statement in SQLite.
        size_t c = from;
        depth = 0;
        // Runs up to and including end, since the last column has no comma behind it. In "add A
        // int, B decimal(18,2)" the first comma splits the list, while the one in (18,2) lies at
        // depth 1 and does not.
        for (size_t i = from; i <= end; ++i) {
            if (i < end && FT[i].Is("("))
                ++depth;
            else if (i < end && FT[i].Is(")"))
                --depth;
            if (i == end || (depth == 0 && FT[i].Is(","))) {
                if (aRun) {
                    const TColumn column = ReadColumn(c, i);
                    // The column is declared after SQLite has accepted it, so a refused column
                    // leaves no declaration behind.
                    if (!(Exec(QStringLiteral("alter table ") + quoted + QStringLiteral(" add column ") +
                                   columnText(column, true),
                               aErro) &&
                          Declare(name, column, aErro)))
                        return false;
                }
                c = i + 1;
            }
        }
        return true;
    }

    bool Index(bool aCreate, bool aRun, QString &aErro)
    {
        if (!aCreate)
            unknown(QStringLiteral("alter index"));
        // FP is on the word after create, so unique is seen here. The loop below passes over
        // clustered and nonclustered, for which SQLite has no counterpart.
        const bool unique = FT[FP].Is("unique");
        while (FP < FT.size() && !FT[FP].Is("index"))
            ++FP;
        ++FP;
        const QString index = objectName(FT, FP);
        if (FP >= FT.size() || !FT[FP].Is("on"))
            unknown(QStringLiteral("create index without on"));
        ++FP;
        const QString table = objectName(FT, FP);
        if (FP >= FT.size() || !FT[FP].Is("("))
            unknown(QStringLiteral("create index without columns"));
        const size_t close = closeParen(FT, FP);
        // Sent through sqlite() so that the names are quoted while words such as desc stay as they
        // are.
        const QString cols = sqlite(FT, FP + 1, close);
        FP = close + 1;
        // Index options and the filegroup are read past and not handed to SQLite; left in place,
        // they would be taken for the next statement.
        if (FP + 1 < FT.size() && FT[FP].Is("with") && FT[FP + 1].Is("("))
            FP = closeParen(FT, FP + 1) + 1;
        if (FP + 1 < FT.size() && FT[FP].Is("on"))
            FP += 2;
        return !aRun || Exec(QStringLiteral("create ") + (unique ? QStringLiteral("unique ") : QString()) +
                                 QStringLiteral("index \"") + index + QStringLiteral("\" on \"") + table +
                                 QStringLiteral("\"(") + cols + QLatin1Char(')'),
                             aErro);
    }

    // Borrowed from the caller of Run; the Runner neither opens nor closes it.
    sqlite3 *FDb;
    Toks FT;
    const FakeUpgradeShapes::TGeneric &FGeneric;
    // Index in FT of the next token. All parsing methods share it, and objectName moves it through
    // its reference parameter.
    size_t FP = 0;
};

// Looks at names anywhere in the batch, whatever their case. A plain query on the catalogue needs
// the views too, even though the Runner does not take it.
bool mentionsCatalogue(const Toks &t)
{
    for (const Tok &k : t)
        if (k.IsName() && (k.T.compare(QLatin1String("sysobjects"), Qt::CaseInsensitive) == 0 ||
                           k.T.compare(QLatin1String("syscolumns"), Qt::CaseInsensitive) == 0 ||
                           k.T.compare(QLatin1String("sysindexes"), Qt::CaseInsensitive) == 0))
            return true;
    return false;
}

// Looks through the whole batch, so a create inside an if branch counts. A batch with if exists
// and nothing but an insert does not, and is left to the caller.
bool isMine(const Toks &t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if ((t[i].Is("create") || t[i].Is("alter")) && i + 1 < t.size() && objectKind(t[i + 1]))
            return true;
        if (t[i].Is("set") && i + 1 < t.size() && t[i + 1].Is("dateformat"))
            return true;
    }
    return false;
}

// The catalogue as the upgrade reads it: tables (U), views (V) and the recorded functions,
// procedures and triggers; id is the object's name. sysindexes: the indexes made by create
// index (id: the table's name).
bool ensureCatalogue(sqlite3 *aDb, QString &aErro)
{
    // Everything is made "if not exists", so this can run before each batch. The names left out of
    // sysobjects keep the fake's own objects from showing up as the database's. In sysindexes,
    // "sql is not null" drops the indexes SQLite makes by itself for primary key and unique
    // constraints.
    const char *sql =
        "create table if not exists fake_sysobjects(name text primary key, xtype text);"
        "create view if not exists sysobjects as"
        "  select name as id, name, case type when 'table' then 'U' else 'V' end as xtype from sqlite_master"
        "   where type in ('table','view') and name not in ('sysobjects','syscolumns','fake_sysobjects')"
        "  union all select name, name, xtype from fake_sysobjects;"
        "create view if not exists syscolumns as"
        "  select m.name as id, p.name as name from sqlite_master m join pragma_table_info(m.name) p"
        "   where m.type in ('table','view');"
        "create view if not exists sysindexes as"
        "  select tbl_name as id, name from sqlite_master where type='index' and sql is not null;";
    char *msg = nullptr;
    if (sqlite3_exec(aDb, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    aErro = kPrefix + QString::fromUtf8(msg ? msg : "catalogue");
    sqlite3_free(msg);
    return false;
}

} // namespace

// Returns whether the batch was dealt with here. On false the caller has to run aSql itself and
// aOk has not been set; on true aOk holds the outcome, with the reason for a failure in aErro.
bool FakeUpgradeShapes::Run(sqlite3 *aDb, const QString &aSql, const TGeneric &aGeneric, bool &aOk, QString &aErro)
{
    try {
        Toks toks = lex(aSql);
        const bool catalogue = mentionsCatalogue(toks);
        const bool mine = isMine(toks);
        if (!catalogue && !mine)
            return false;
        // Has to come before the Runner, whose conditions and existence checks read these views.
        if (!ensureCatalogue(aDb, aErro)) {
            aOk = false;
            return true;
        }
        if (!mine)
            return false; // the catalogue is there; the rest is plain
        // The tokens are moved into the Runner and must not be used afterwards; the failure
        // message below is built from aSql instead.
        aOk = Runner(aDb, std::move(toks), aGeneric).Batch(aErro);
        return true;
    } catch (const UnknownShape &e) {
        aErro = QStringLiteral("[FakeBackOffice]unknown T-SQL shape: ") + QString::fromStdString(e.what());
        // Marks the test as failed without ending it, so an unknown shape shows even if the code
        // under test swallows the error it gets back.
        ADD_FAILURE() << "The substitute back office does not know this upgrade shape (" << e.what() << "):\n"
                      << aSql.toStdString();
        aOk = false;
        return true;
    }
}

} // namespace testsupport
