/*
 * Plays a SQL Server back office over a SQLite file: connections take T-SQL batches, turn them
 * into SQLite statements and answer with the server's error texts and kinds. In Run a batch is
 * recorded, shown to the statement hook and its injected faults, cut and converted by Received,
 * then run by Execute, which finds a kept translation or has TParser build steps from the shape
 * table. The connections share one TState behind its Lock: Generation tells a connection that its
 * session is gone, and ShapeEpoch tells it that kept translations no longer hold. T-SQL without a
 * known translation fails the running test.
 */
#include "tests/support/FakeBackOffice.h"

#include "os/AnsiCodePage.h"
#include "sync/SqliteConnection.h"
#include "sync/TableScriptUtil.h"
#include "tests/support/FakeBackOfficeCache.h"
#include "tests/support/FakeBackOfficeOwnWork.h"
#include "tests/support/FakeBackOfficeShapes.h"
#include "tests/support/FakeUpgradeShapes.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

namespace fakebo {

namespace {
// Stands before the error texts given to clients. ErrorPrefix returns it too, and texts that come
// from the inner SQLite connection have their own prefix replaced by it.
const QString kPrefix = QStringLiteral("[FreeTDS][SQL Server]");
} // namespace

// Ends a translation by throwing. Callers rely on it not returning: TParser::Statement, for one,
// has no return after its last call. Execute and Shapes catch the exception.
void unknown(const QString &aWhat)
{
    throw UnknownShape(aWhat.toStdString());
}

// The wall-clock total of the whole process in nanoseconds. It is atomic because connections on
// several threads add to it.
std::atomic<qint64> &TranslationNs()
{
    static std::atomic<qint64> ns{0};
    return ns;
}

namespace {

// The CPU total of the current thread. Being thread_local it needs no lock, but a thread can read
// only its own share.
thread_local qint64 GThreadTranslationCpuNs = 0;

qint64 ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A stretch of the substitute's own work, counted on the wall clock and on the thread's CPU clock.
class TOwnWork
{
public:
    // The CPU span lies inside the wall span: the CPU time never reads more than the wall time.
    // The mark holds from before the first reading to after the last, so a sampler counts the
    // readings as the substitute's too.
    TOwnWork()
        : FMark(std::in_place, TOwnMark::Translation)
    {
        FWall.start();
        FCpu = ThreadCpuNs();
    }
    // Adds the span to both totals and ends the mark. Call it once per object: a second call would
    // add the time since construction again. An object destroyed without it, as when a parse
    // throws, adds nothing.
    void Count()
    {
        GThreadTranslationCpuNs += ThreadCpuNs() - FCpu;
        TranslationNs() += FWall.nsecsElapsed();
        FMark.reset();
    }

private:
    // Optional so that Count can end the mark early. In Run and Execute the object stays in scope
    // while SQLite works, and that time must not be marked as translation.
    std::optional<TOwnMark> FMark;
    QElapsedTimer FWall;
    qint64 FCpu = 0;
};

} // namespace

qint64 ThreadTranslationCpuNs()
{
    return GThreadTranslationCpuNs;
}

namespace {

// Words that may stand before "(" without being a function call.
bool keywordBeforeParen(const QString &w)
{
    // Expects a lower-case word. Translate takes an unlisted word before "(" for a function call,
    // so without "where" here a condition like where (a=1) would be refused as an unknown
    // function.
    static const QStringList k = {"and", "or",   "not",     "in",   "exists", "values", "where",
                                  "on",  "from", "select",  "as",   "when",   "then",   "else",
                                  "is",  "like", "between", "join", "union",  "all",    "set"};
    return k.contains(w);
}

bool knownFunction(const QString &w)
{
    // Names that SQLite has itself, such as sum and upper, or that are registered on the handle,
    // such as charindex and getdate. A name added here passes through Translate unchanged, so
    // SQLite must then know a function of that name.
    static const QStringList f = {
        "count", "sum",   "min",   "max",     "avg",  "ifnull",    "coalesce",    "abs",
        "upper", "lower", "right", "getdate", "cast", "charindex", "schema_name", "collationproperty"};
    return f.contains(w);
}

// Words of T-SQL that the substitute has no translation for inside a statement.
bool unknownWord(const QString &w)
{
    // Refusing these words keeps a statement from reaching SQLite with a part that would mean
    // something else there. The two prefixes below cover variables and temporary tables.
    static const QStringList u = {"top",   "nolock", "with",        "declare", "exec",  "execute",   "output",
                                  "merge", "tran",   "transaction", "go",      "print", "raiserror", "begin"};
    return u.contains(w) || w.startsWith(QLatin1Char('@')) || w.startsWith(QLatin1Char('#'));
}

// Words that begin the next statement of a batch.
bool statementWord(const QString &w)
{
    // "select" is missing on purpose, because it can also continue an insert or follow a union;
    // TakeSimpleStatement decides about it separately. "else" and "end" also occur inside a case
    // expression, which that method counts.
    static const QStringList s = {"if",  "else", "insert",  "update", "delete", "begin",
                                  "end", "exec", "execute", "create", "alter",  "drop"};
    return s.contains(w);
}

// The literals of a call's argument list, as SQLite text (texts stay quoted).
QStringList literalArgs(const Toks &aToks, const QString &aWhat)
{
    // Reads literals with one comma between them: -5,'a',null gives the three texts -5, 'a' and
    // null. The minus sign is a token of its own and is joined to its number here. An empty list
    // gives an empty result, while a trailing comma, an expression or a column name is refused.
    QStringList out;
    size_t i = 0;
    while (i < aToks.size()) {
        QString lit;
        if (aToks[i].Is("-") && i + 1 < aToks.size() && aToks[i + 1].K == Tok::Num) {
            lit = QLatin1Char('-') + aToks[i + 1].T;
            i += 2;
        } else if (aToks[i].K == Tok::Str || aToks[i].K == Tok::Num || aToks[i].Is("null")) {
            lit = aToks[i].T;
            ++i;
        } else {
            unknown(aWhat + QStringLiteral(" with an argument that is not a literal: ") + aToks[i].T);
        }
        out << lit;
        if (i < aToks.size()) {
            if (!aToks[i].Is(","))
                unknown(aWhat + QStringLiteral(" with an argument that is not a literal: ") + aToks[i].T);
            ++i;
            if (i == aToks.size())
                unknown(aWhat + QStringLiteral(" with an empty argument"));
        }
    }
    return out;
}

// Doubles inner quotes, so O'Neil becomes 'O''Neil'.
QString sqliteQuoted(QString aText)
{
    return QLatin1Char('\'') + aText.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The reverse of quoting, for procedure arguments: '12.50' becomes the text 12.50, a bare 12.50 a
// double, 12 a 64-bit integer and null an invalid variant. The quotes are looked at first, so a
// text that reads null in quotes stays a text.
QVariant literalValue(const QString &aLit)
{
    if (aLit.startsWith(QLatin1Char('\'')))
        return aLit.mid(1, aLit.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (aLit.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (aLit.contains(QLatin1Char('.')))
        return aLit.toDouble();
    return QVariant::fromValue<qint64>(aLit.toLongLong());
}

// ?1 ... ?n of a template replaced by the literals (from the highest, so ?1 leaves ?10 alone).
QString fillTemplate(QString aTemplate, const QStringList &aLits)
{
    for (qsizetype n = aLits.size(); n >= 1; --n)
        aTemplate.replace(QLatin1Char('?') + QString::number(n), aLits[n - 1]);
    return aTemplate;
}

// A step whose work is a closure: a shape's parser hands over what it read by capture and needs no
// class of its own.
class TFnStep : public TStep
{
public:
    explicit TFnStep(std::function<bool(TRunContext &, vantora::TKvMemTable *, bool &, QString &)> aRun)
        : FRun(std::move(aRun))
    {}
    bool Run(TRunContext &aCtx, vantora::TKvMemTable *aData, bool &aTaken, QString &aErro) override
    {
        return FRun(aCtx, aData, aTaken, aErro);
    }

private:
    std::function<bool(TRunContext &, vantora::TKvMemTable *, bool &, QString &)> FRun;
};

TStepPtr sqlStep(const QString &aSql, bool aIsSelect)
{
    return MakeStep([aSql, aIsSelect](TRunContext &c, vantora::TKvMemTable *aData, bool &aTaken, QString &aErro) {
        // The first select fills the caller's table and sets aTaken; later ones run with their
        // rows dropped. For "select 1; select 2" the caller gets 1. aTaken is shared by the steps
        // of a batch, nested ones included.
        if (aIsSelect && aData && !aTaken) {
            aTaken = true;
            return c.Sqlite(aSql, aData, aErro);
        }
        return c.Sqlite(aSql, nullptr, aErro);
    });
}

// Reads if [not] exists(select ...) with an optional else. The condition becomes one select giving
// 0 or 1, asked when the step runs, so it sees what earlier steps of the same batch changed.
TStepPtr parseIf(TParser &p)
{
    p.Expect("if");
    const bool negate = p.At("not");
    if (negate)
        p.Take();
    if (!(p.At("exists") && p.At("(", 1)))
        unknown(QStringLiteral("if without exists(...)"));
    // Takes "exists" and the opening parenthesis, since TakeParenthesised starts behind the
    // parenthesis.
    p.Take();
    p.Take();
    const Toks sub = p.TakeParenthesised();
    if (sub.empty() || !sub.front().Is("select"))
        unknown(QStringLiteral("exists without select"));
    const QString cond = QStringLiteral("select exists(") + p.Translate(sub) + QStringLiteral(")");
    // Held by shared_ptr because the closure below goes into a std::function, which needs to be
    // copyable; Statement returns a unique_ptr.
    std::shared_ptr<TStep> then = p.Statement();
    std::shared_ptr<TStep> otherwise;
    if (p.At("else")) {
        p.Take();
        otherwise = p.Statement();
    }
    return MakeStep([=](TRunContext &c, vantora::TKvMemTable *aData, bool &aTaken, QString &aErro) {
        // A table of its own, so the condition's row neither reaches the caller nor counts as the
        // batch's result set.
        vantora::TKvMemTable r;
        if (!c.Sqlite(cond, &r, aErro))
            return false;
        const bool hit = r.Value(0, 0).toLongLong() != 0;
        // For "if not exists" over no rows, hit is false and negate is true; they differ, so the
        // first branch runs. With rows both are true and the else branch is due. Where there is
        // none, the step succeeds without doing anything.
        TStep *branch = hit != negate ? then.get() : otherwise.get();
        return !branch || branch->Run(c, aData, aTaken, aErro);
    });
}

// The steps of a block run in order up to the first failure; what earlier steps changed is not
// undone here.
TStepPtr parseBlock(TParser &p)
{
    p.Expect("begin");
    auto steps = std::make_shared<std::vector<TStepPtr>>();
    while (!p.At("end")) {
        // Without this test a block lacking its "end" would go on into Statement at the end of the
        // batch and be reported less clearly.
        if (p.AtEnd())
            unknown(QStringLiteral("begin without end"));
        if (p.At(";")) {
            p.Take();
            continue;
        }
        steps->push_back(p.Statement());
    }
    p.Take();
    return MakeStep([steps](TRunContext &c, vantora::TKvMemTable *aData, bool &aTaken, QString &aErro) {
        for (const auto &s : *steps)
            if (!s->Run(c, aData, aTaken, aErro))
                return false;
        return true;
    });
}

// create table with T-SQL column types. Texts get the server's comparison rule, dates its
// literal form and range.
TStepPtr parseCreateTable(TParser &p)
{
    // ReadTable works on the parser's tokens with a position of its own, so Seek has to move the
    // parser behind the statement afterwards. Type names that are not in the three lists below are
    // refused, not guessed at.
    vantora::TTableScript::TTable table;
    size_t at = p.Position();
    QString erro;
    if (!vantora::TTableScript::ReadTable(p.Tokens(), at, table, erro))
        unknown(erro);
    p.Seek(at);
    QStringList cols;
    std::vector<std::pair<QString, bool>> kinds; // column, declared a number
    std::vector<TColumnType> types;
    for (const vantora::TTableScript::TColumn &c : table.Columns) {
        static const QStringList texts = {"char", "varchar", "nchar", "nvarchar", "text", "ntext"};
        static const QStringList dates = {"datetime", "smalldatetime", "date"};
        static const QStringList others = {"int",     "bigint",  "smallint", "tinyint", "bit",
                                           "decimal", "numeric", "money",    "float",   "real"};
        // SQLite knows no (max): the type's name alone is its affinity.
        QString decl = c.Length < 0 ? c.Type : c.TypeText();
        // The declared collation makes comparisons and indexes on the column follow tsqlCollation.
        // A date is kept as text and must carry its time: '2024-03-01 10:00:00' passes the check,
        // '2024-03-01' alone fails it, and so does a year before 1753.
        if (texts.contains(c.Type))
            decl += QStringLiteral(" collate tsql");
        else if (dates.contains(c.Type))
            decl += QStringLiteral(" check(%1 is null or (%1>='1753-01-01' and %1 glob "
                                   "'[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]*'))")
                        .arg(c.Name);
        else if (!others.contains(c.Type))
            unknown(QStringLiteral("column type ") + c.Type);
        if (!c.Collation.isEmpty())
            unknown(QStringLiteral("column option collate"));
        if (!c.Nullable)
            decl += QStringLiteral(" not null");
        // A default may be a literal or null. A word such as getdate would need translating, so it
        // is refused.
        if (!c.Default.isEmpty()) {
            for (const Tok &t : lex(c.Default))
                if (t.K == Tok::Word && !t.Is("null"))
                    unknown(QStringLiteral("column option ") + t.T);
            decl += QStringLiteral(" default ") + c.Default;
        }
        // Names go in lower case because comparedWithNumberColumn looks them up that way. The size
        // kept for the catalogue is the length where it is not 0 and the precision otherwise.
        kinds.emplace_back(c.Name.toLower(), others.contains(c.Type));
        types.push_back({c.Name, c.Type, c.Length != 0 ? c.Length : c.Precision, c.Scale});
        cols << (c.Name + QLatin1Char(' ') + decl);
    }
    // The server's primary key is its clustered index: a query without an order gives the rows in
    // key order, not in the order they came in. SQLite's table in key order holds no null in its
    // key, as the server's does; a key over columns declared nullable (which only the substitute's
    // own tests make) stays in a table in the order rows came.
    bool clustered = false;
    for (const vantora::TTableScript::TKey &k : table.Keys) {
        if (k.Primary)
            clustered = std::all_of(k.Columns.cbegin(), k.Columns.cend(), [&table](const QString &aColumn) {
                // A key column that the table does not declare gives a null pointer here and
                // counts as not clustered.
                const vantora::TTableScript::TColumn *c = table.Find(aColumn);
                return c && !c->Nullable;
            });
        cols << (k.Primary ? QStringLiteral("primary key (") : QStringLiteral("unique (")) +
                    k.Columns.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    const QString sql = QStringLiteral("create table ") + table.Name + QStringLiteral(" (") +
                        cols.join(QStringLiteral(", ")) + QStringLiteral(")") +
                        (clustered ? QStringLiteral(" without rowid") : QString());
    const QString name = table.Name;
    // The shared state changes only after SQLite made the table and its columns were declared, so
    // a failed create leaves the number columns as they were.
    return MakeStep([sql, kinds, types, name](TRunContext &c, vantora::TKvMemTable *, bool &, QString &aErro) {
        if (!c.Sqlite(sql, nullptr, aErro) || !DeclareColumns(c.Handle(), name, types, aErro))
            return false;
        std::lock_guard<std::mutex> g(c.State().Lock);
        // Kept translations may have decided on a literal's comparison by the columns known until
        // now, so they must be made again.
        ++c.State().ShapeEpoch;
        for (const auto &[col, number] : kinds) {
            // A column name stays a number column only while every table that has it declares a
            // number. If code is an int in one table and a varchar in the next, the flag turns
            // false and no later table sets it back.
            const auto it = c.State().NumberColumns.try_emplace(col, number).first;
            it->second = it->second && number;
        }
        return true;
    });
}

// The procedure is looked up and its arguments are read while parsing, so an unknown name or a
// wrong argument count is reported before the batch has run at all. The arguments end at ";" or at
// a word that begins a statement.
TStepPtr parseExec(TParser &p)
{
    p.Take(); // exec or execute
    if (p.At("dbo") && p.At(".", 1)) {
        p.Take();
        p.Take();
    }
    const Tok name = p.Take();
    if (name.K != Tok::Word)
        unknown(QStringLiteral("exec without a procedure"));
    Toks args;
    while (!p.AtEnd() && !p.At(";") && !(p.Peek().K == Tok::Word && statementWord(p.Peek().Low())))
        args.push_back(p.Take());
    const QStringList lits = literalArgs(args, QStringLiteral("exec ") + name.T);
    FakeBackOffice::TProcedure proc;
    {
        std::lock_guard<std::mutex> g(p.State().Lock);
        const auto it = p.State().Procedures.find(name.Low());
        if (it == p.State().Procedures.end())
            unknown(QStringLiteral("procedure ") + name.T);
        if (it->second.first != lits.size())
            unknown(QStringLiteral("procedure %1 with %2 arguments").arg(name.T).arg(lits.size()));
        // Copied, because the step runs after the lock is released and a later AddProcedure may
        // replace the entry.
        proc = it->second.second;
    }
    QVariantList values;
    for (const QString &l : lits)
        values << literalValue(l);
    return MakeStep([proc, values](TRunContext &c, vantora::TKvMemTable *, bool &, QString &aErro) {
        // The procedure's statements go through the connection's own Sqlite, so they belong to the
        // caller's session and its open transaction.
        const FakeBackOffice::TSqliteRun run = [&c](const QString &aSql, vantora::TKvMemTable *aData,
                                                    QString &aRunErro) {
            return c.Sqlite(aSql, aData, aRunErro);
        };
        if (proc(values, run, aErro))
            return true;
        // A procedure may give a bare text of its own; texts from SQLite already carry the prefix
        // by then.
        if (!aErro.startsWith(kPrefix))
            aErro.prepend(kPrefix);
        return false;
    });
}

bool headIs(const TParser &p, std::initializer_list<const char *> aWords)
{
    for (const char *w : aWords)
        if (p.At(w))
            return true;
    return false;
}

} // namespace

TStepPtr MakeStep(std::function<bool(TRunContext &, vantora::TKvMemTable *, bool &, QString &)> aRun)
{
    return std::make_unique<TFnStep>(std::move(aRun));
}

// An entry holds a name, a test that looks at the next tokens without taking them, and a parser
// that takes them. The words tested here exclude one another, so the order within this set does
// not matter.
void AddCoreShapes(TShapeTable &aTable)
{
    aTable.push_back({"if exists", [](const TParser &p) { return p.At("if"); }, parseIf});
    aTable.push_back({"begin ... end", [](const TParser &p) { return p.At("begin"); }, parseBlock});
    aTable.push_back(
        {"create table", [](const TParser &p) { return p.At("create") && p.At("table", 1); }, parseCreateTable});
    aTable.push_back({"exec", [](const TParser &p) { return headIs(p, {"exec", "execute"}); }, parseExec});
    aTable.push_back({"select/insert/update/delete",
                      [](const TParser &p) {
                          return headIs(p, {"select", "insert", "update", "delete"});
                      },
                      [](TParser &p) {
                          // Must be read before TakeSimpleStatement moves the parser past the
                          // word.
                          const bool select = p.At("select");
                          return sqlStep(p.Translate(p.TakeSimpleStatement()), select);
                      }});
}

// Every shape set of the substitute, asked in this order.
const TShapeTable &Shapes()
{
    // The first entry that matches does the parsing. AddUpdateFromShapes therefore has to come
    // before AddCoreShapes, whose last entry accepts whatever starts with "update".
    static const TShapeTable table = [] {
        TShapeTable t;
        for (void (*set)(TShapeTable &) : {AddUpdateFromShapes, AddCoreShapes})
            set(t);
        return t;
    }();
    return table;
}

// Besides what the lexer cannot read, comments, quoted names and N'' literals are refused, each as
// an unknown shape.
Toks lex(const QString &aSql)
{
    Toks out;
    QString erro;
    vantora::TTsqlLexer::TRefuse refuse;
    refuse.Comments = refuse.QuotedNames = refuse.NLiterals = true;
    if (!vantora::TTsqlLexer::Lex(aSql, out, erro, refuse))
        unknown(erro);
    return out;
}

// Keeps a reference to the state, so a parser must not outlive it; the steps it builds do not
// refer to the parser.
TParser::TParser(Toks aToks, const FakeBackOffice::TState &aState)
    : FT(std::move(aToks))
    , FState(aState)
{}

// Semicolons between statements are optional, so empty statements are skipped and two statements
// may stand side by side without one.
std::vector<TStepPtr> TParser::Batch()
{
    std::vector<TStepPtr> out;
    while (!AtEnd()) {
        if (At(";")) {
            ++FP;
            continue;
        }
        out.push_back(Statement());
    }
    return out;
}

// Reads one statement and leaves the parser behind it. The parsers of if and begin call it again
// for their branches, which is how nesting works.
TStepPtr TParser::Statement()
{
    if (AtEnd())
        unknown(QStringLiteral("a statement is missing at the end"));
    for (const TShape &shape : Shapes())
        if (shape.Matches(*this))
            return shape.Parse(*this);
    unknown(QStringLiteral("statement ") + FT[FP].T);
}

// Past the end it answers false, so lookahead needs no length check; Peek throws there instead.
bool TParser::At(const char *aWord, size_t aAhead) const
{
    return FP + aAhead < FT.size() && FT[FP + aAhead].Is(aWord);
}

const Tok &TParser::Peek(size_t aAhead) const
{
    if (FP + aAhead >= FT.size())
        unknown(QStringLiteral("the batch ends too early"));
    return FT[FP + aAhead];
}

Tok TParser::Take()
{
    Tok t = Peek();
    ++FP;
    return t;
}

void TParser::Expect(const char *aWord)
{
    if (!At(aWord))
        unknown(QStringLiteral("\"%1\" expected at \"%2\"").arg(QLatin1String(aWord), AtEnd() ? QString() : FT[FP].T));
    ++FP;
}

// Expects the opening parenthesis to be taken already, hence the depth of 1. It returns the tokens
// up to the matching one and leaves the parser behind it: from "( a ) ) b" it returns "( a )" and
// b comes next.
Toks TParser::TakeParenthesised()
{
    const size_t start = FP;
    int depth = 1;
    while (FP < FT.size() && depth > 0) {
        if (FT[FP].Is("("))
            ++depth;
        else if (FT[FP].Is(")"))
            --depth;
        ++FP;
    }
    if (depth != 0)
        unknown(QStringLiteral("unbalanced parentheses"));
    return Toks(FT.begin() + long(start), FT.begin() + long(FP - 1));
}

// Finds where a statement ends when no ";" marks it: at a word that begins another statement,
// outside parentheses. In "insert into t select a from u select b" the first select belongs to the
// insert and the second ends it. Needs at least one token left.
Toks TParser::TakeSimpleStatement()
{
    const QString head = FT[FP].Low();
    const size_t start = FP++;
    int depth = 0;
    // Open case expressions. While one is open, its "else" and "end" belong to it; otherwise they
    // close a branch or a block and end the statement.
    int cases = 0;
    bool selectTaken = head == QLatin1String("select");
    while (FP < FT.size()) {
        const Tok &t = FT[FP];
        if (t.Is("("))
            ++depth;
        else if (t.Is(")"))
            --depth;
        else if (t.Is("case"))
            ++cases;
        else if (t.Is("end") && cases > 0)
            --cases;
        else if (depth == 0 && t.K == Tok::Word) {
            const QString w = t.Low();
            if (statementWord(w) && !(w == QLatin1String("else") && cases > 0))
                break;
            if (w == QLatin1String("select")) {
                // A select after "union" or "union all" goes on with the same query. Looking one
                // token back is possible because the first word was taken above.
                const bool afterUnion = FT[FP - 1].Is("union") || FT[FP - 1].Is("all");
                if (!afterUnion && (selectTaken || head != QLatin1String("insert")))
                    break;
                selectTaken = true;
            }
        } else if (depth == 0 && t.Is(";"))
            break;
        ++FP;
    }
    return Toks(FT.begin() + long(start), FT.begin() + long(FP));
}

// A whole number in quotes on one side of a comparison whose other side is a column declared a
// number in every table that has it.
bool TParser::comparedWithNumberColumn(const Toks &t, size_t aAt) const
{
    static const QStringList ops = {"=", "<>", "!=", "<", ">", "<=", ">="};
    // The literal without its quotes; it may also be a slot that stands for a number in a kept
    // shape. '12' and '-12' count as whole numbers, while '1.5' and the empty text do not and get
    // the text rule.
    const QStringView lit = QStringView(t[aAt].T).mid(1, t[aAt].T.size() - 2);
    const QStringView digits = lit.startsWith(QLatin1Char('-')) ? lit.mid(1) : lit;
    if (!IsNumberSlot(lit) &&
        (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })))
        return false;
    const auto isOp = [&](size_t j) {
        return t[j].K == Tok::Punct && ops.contains(t[j].T);
    };
    // Looks left of the literal, then right. In t.code='12' the word before the operator is the
    // column itself. On the right a word followed by "(" or "." is a function or a table name, so
    // nothing is concluded from it.
    QString column;
    if (aAt >= 2 && isOp(aAt - 1) && t[aAt - 2].K == Tok::Word)
        column = t[aAt - 2].Low();
    else if (aAt + 2 < t.size() && isOp(aAt + 1) && t[aAt + 2].K == Tok::Word &&
             !(aAt + 3 < t.size() && (t[aAt + 3].Is("(") || t[aAt + 3].Is("."))))
        column = t[aAt + 2].Low();
    if (column.isEmpty())
        return false;
    // A column unknown to the state gives false, which leaves the literal to the server's text
    // rule.
    std::lock_guard<std::mutex> g(FState.Lock);
    const auto it = FState.NumberColumns.find(column);
    return it != FState.NumberColumns.end() && it->second;
}

namespace {

// Tells whether the tokens from aFrom up to but not including aTo are one literal. For a negative
// number aLiteral points at the number and not at its sign; Translate relies on that. null and
// expressions are no literals here.
bool literalAt(const Toks &t, size_t aFrom, size_t aTo, size_t &aLiteral)
{
    if (aTo == aFrom + 1 && (t[aFrom].K == Tok::Str || t[aFrom].K == Tok::Num)) {
        aLiteral = aFrom;
        return true;
    }
    if (aTo == aFrom + 2 && t[aFrom].Is("-") && t[aFrom + 1].K == Tok::Num) {
        aLiteral = aFrom + 1;
        return true;
    }
    return false;
}

// The literals of a statement that go straight into a column (the values of an insert, the set
// of an update), by token: table and column. The server converts each to its column's type from
// what it was written as, which SQLite's column affinity would lose.
std::map<size_t, std::pair<QString, QString>> literalTargets(const Toks &t)
{
    // For "insert into dbo.t ( a , b ) values ( 'x' , - 5 )" the tokens count from 0, so 'x' is 12
    // and 5 is 15: the map holds 12 for t and a, and 15 for t and b. A statement of another form
    // gives an empty map and keeps its literals as they are.
    std::map<size_t, std::pair<QString, QString>> out;
    size_t i = 0;
    const auto tableName = [&](QString &aName) {
        if (i + 2 < t.size() && t[i].Is("dbo") && t[i + 1].Is("."))
            i += 2;
        if (i >= t.size() || t[i].K != Tok::Word)
            return false;
        aName = t[i++].T;
        return true;
    };
    // The values of one list, cut at the commas outside brackets, from i up to its end.
    const auto cut = [&](const std::function<bool(size_t)> &aEnds) {
        // Moves the shared i and leaves it on the token that ended the list. The end is tested
        // only at depth 0, so the parenthesis that closes a function call does not end a row, and
        // in b=isnull(c,0) the comma does not split.
        std::vector<std::pair<size_t, size_t>> parts;
        size_t from = i;
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (depth == 0 && aEnds(i))
                break;
            if (t[i].Is("("))
                ++depth;
            else if (t[i].Is(")"))
                --depth;
            else if (depth == 0 && t[i].Is(",")) {
                parts.emplace_back(from, i);
                from = i + 1;
            }
        }
        parts.emplace_back(from, i);
        return parts;
    };
    QString table;
    if (t.size() > 3 && t[0].Is("insert") && t[1].Is("into")) {
        i = 2;
        if (!tableName(table) || i >= t.size())
            return out;
        QStringList columns;
        if (t[i].Is("(")) {
            for (++i; i < t.size() && !t[i].Is(")"); ++i)
                if (!t[i].Is(","))
                    columns << t[i].T;
            ++i;
        } else {
            // Without a column list the names are positions, #1 for the first value, so tsql_put
            // has to take such a name as a place in the table.
            for (int c = 1; c <= 1024; ++c)
                columns << QLatin1Char('#') + QString::number(c); // the table's columns in their order
        }
        if (i >= t.size() || !t[i].Is("values"))
            return out;
        for (++i; i < t.size() && t[i].Is("(");) {
            ++i;
            const auto parts = cut([&](size_t j) { return t[j].Is(")"); });
            for (size_t c = 0; c < parts.size() && c < size_t(columns.size()); ++c) {
                size_t at = 0;
                if (literalAt(t, parts[c].first, parts[c].second, at))
                    out[at] = {table, columns[qsizetype(c)]};
            }
            // i stands on the closing parenthesis of a row; the step over it and over a comma
            // leads to the next row of values (1),(2).
            if (++i < t.size() && t[i].Is(","))
                ++i;
        }
    } else if (t.size() > 3 && t[0].Is("update")) {
        i = 1;
        if (!tableName(table) || i >= t.size() || !t[i].Is("set"))
            return out;
        ++i;
        // A part counts only in the form column = literal. In a = a + 1 the right side is an
        // expression, and Translate handles it like one anywhere else.
        for (const auto &[from, to] : cut([&](size_t j) { return t[j].Is("where") || t[j].Is("from"); })) {
            size_t at = 0;
            if (to > from + 2 && t[from].K == Tok::Word && t[from + 1].Is("=") && literalAt(t, from + 2, to, at))
                out[at] = {table, t[from].T};
        }
    }
    return out;
}

} // namespace

// Rewrites token by token; the first rule that applies writes the token and moves on, so the order
// of the rules matters. Literals bound for a column come first, before the rules for "+" and for
// texts could touch them. What no rule changes is copied, and a word that might mean something
// else to SQLite is refused.
QString TParser::Translate(const Toks &t) const
{
    QStringList out;
    size_t concatAt = 0; // the "+" of right('00'+x,n)
    const auto targets = literalTargets(t);
    for (size_t i = 0; i < t.size(); ++i) {
        const Tok &k = t[i];
        // The map points at the number, so its sign is recognised one token earlier and dropped;
        // tsql_put is told about it instead.
        if (const auto target = targets.find(i + 1); target != targets.end() && k.Is("-") && t[i + 1].K == Tok::Num)
            continue; // the sign goes with its number
        // The middle argument says how the literal was written: 0 a text, 1 a number, 2 a negative
        // number. 'x' for column a of t becomes tsql_put('x',0,'t','a') and -5 for b becomes
        // tsql_put('5',2,'t','b').
        if (const auto target = targets.find(i); target != targets.end()) {
            const bool negative = k.K == Tok::Num && i > 0 && t[i - 1].Is("-");
            out << QStringLiteral("tsql_put(") +
                       (k.K == Tok::Str ? k.T + QStringLiteral(",0,'")
                                        : QLatin1Char('\'') + k.T +
                                              (negative ? QStringLiteral("',2,'") : QStringLiteral("',1,'"))) +
                       target->second.first + QStringLiteral("','") + target->second.second + QStringLiteral("')");
            continue;
        }
        const bool paren = i + 1 < t.size() && t[i + 1].Is("(");
        // 0 stands for "no such place", hence the test of i.
        if (k.K == Tok::Punct && k.T == QLatin1String("+") && i == concatAt && i > 0) {
            out << QStringLiteral("||");
            continue;
        }
        // Beside a text literal "+" joins texts, as in ','+classify_ids+','.
        if (k.K == Tok::Punct && k.T == QLatin1String("+") &&
            ((i > 0 && t[i - 1].K == Tok::Str) || (i + 1 < t.size() && t[i + 1].K == Tok::Str))) {
            out << QStringLiteral("||");
            continue;
        }
        if (k.K == Tok::Str) {
            // The server's comparison rule; a number compared with a number column is converted to
            // the column's type there, as SQLite does too, and the column's index stays usable.
            out << (comparedWithNumberColumn(t, i) ? k.T : k.T + QStringLiteral(" collate tsql"));
            continue;
        }
        if (k.K != Tok::Word) {
            out << k.T;
            continue;
        }
        const QString w = k.Low();
        if (unknownWord(w))
            unknown(QStringLiteral("T-SQL word ") + k.T);
        if (w == QLatin1String("information_schema") && i + 2 < t.size() && t[i + 1].Is(".") &&
            t[i + 2].Is("columns")) {
            // The error text is written as a quoted table name. SQLite finds no such table, so the
            // statement fails with a message that holds the server's words.
            bool caseSensitive;
            {
                std::lock_guard<std::mutex> g(FState.Lock);
                caseSensitive = FState.Collation.contains(QLatin1String("_CS_"), Qt::CaseInsensitive);
            }
            // A case-sensitive database knows the view only as it is spelt.
            if (caseSensitive && (k.T != QLatin1String("INFORMATION_SCHEMA") || t[i + 2].T != QLatin1String("COLUMNS")))
                out << QStringLiteral("\"Invalid object name '%1.%2'.\"").arg(k.T, t[i + 2].T);
            else
                out << CatalogColumnsSql();
            i += 2;
            continue;
        }
        // After the step over the dot i stands on the name. A "(" behind it means a function: a
        // table function is written out in place, a scalar one gets the dbo_ name under which Open
        // registers it. Without "(" it is a table, which SQLite knows without its schema.
        if (w == QLatin1String("dbo") && i + 2 < t.size() && t[i + 1].Is(".") && t[i + 2].K == Tok::Word) {
            const QString name = t[i + 2].Low();
            i += 2;
            if (i + 1 < t.size() && t[i + 1].Is("(")) {
                std::lock_guard<std::mutex> g(FState.Lock);
                const auto tf = FState.TableFunctions.find(name);
                if (tf != FState.TableFunctions.end()) {
                    // Collects the arguments up to the matching parenthesis. Only literals fit,
                    // because they are written into the function's select as text; a column as an
                    // argument is refused.
                    size_t j = i + 2;
                    int depth = 1;
                    Toks args;
                    for (; j < t.size(); ++j) {
                        if (t[j].Is("("))
                            ++depth;
                        else if (t[j].Is(")") && --depth == 0)
                            break;
                        args.push_back(t[j]);
                    }
                    if (j >= t.size())
                        unknown(QStringLiteral("unbalanced parentheses"));
                    const QStringList lits = literalArgs(args, QStringLiteral("function dbo.") + t[i].T);
                    if (lits.size() != tf->second.first)
                        unknown(QStringLiteral("function dbo.%1 with %2 arguments").arg(t[i].T).arg(lits.size()));
                    out << QStringLiteral("(") + fillTemplate(tf->second.second, lits) + QStringLiteral(")");
                    // Goes on behind the closing parenthesis, as the loop's own increment steps
                    // over it.
                    i = j;
                    continue;
                }
                if (!FState.Functions.count(name))
                    unknown(QStringLiteral("function dbo.") + t[i].T);
                out << QStringLiteral("dbo_") + name;
            } else {
                out << t[i].T; // a table of the dbo schema
            }
            continue;
        }
        if (paren) {
            const QString prev = i > 0 ? t[i - 1].Low() : QString();
            if (w == QLatin1String("isnull")) {
                out << QStringLiteral("ifnull");
                continue;
            }
            if (w == QLatin1String("right")) { // a join keyword of SQLite
                // In right('00'+x,2) the "+" is the third token after the function's name. Its
                // place is kept so that it becomes "||"; SQLite would otherwise add the two as
                // numbers.
                if (i + 3 < t.size() && t[i + 2].K == Tok::Str && t[i + 3].Is("+"))
                    concatAt = i + 3;
                out << QStringLiteral("tsql_right");
                continue;
            }
            if (prev == QLatin1String("as") && (w == QLatin1String("varchar") || w == QLatin1String("nvarchar"))) {
                out << k.T; // the type of a cast
                continue;
            }
            // In insert into t (a) the word before "(" is a table and not a call. A word left over
            // after these tests is refused by name, which points to the function that has to be
            // added.
            const bool tableName = prev == QLatin1String("into") || prev == QLatin1String("from") ||
                                   prev == QLatin1String("update") || prev == QLatin1String("join");
            if (!tableName && !keywordBeforeParen(w) && !knownFunction(w))
                unknown(QStringLiteral("function ") + k.T);
        }
        out << k.T;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace fakebo

namespace {

using namespace fakebo;

// Integers become 64-bit values, so functions given by tests see qint64 whatever the column's
// declared width.
QVariant fromValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return QVariant();
    }
}

// Types without a case of their own are returned as text. SQLITE_TRANSIENT makes SQLite copy the
// bytes, which is needed because the buffers here are local.
void setResult(sqlite3_context *ctx, const QVariant &r)
{
    if (r.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (r.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        sqlite3_result_int64(ctx, r.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, r.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = r.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray u = r.toString().toUtf8();
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

void callFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The user data is the address of an entry in the state's Functions, handed over by Open. The
    // entry has to stay in place while a connection registered with it is open.
    const auto *f = static_cast<const FakeBackOffice::TFunction *>(sqlite3_user_data(ctx));
    QVariantList args;
    for (int i = 0; i < argc; ++i)
        args << fromValue(argv[i]);
    setResult(ctx, (*f)(args));
}

// A null text gives null. A count below 0 is taken as 0 and gives an empty text, and a count
// beyond the length gives the whole text: right of 007 with 2 is 07.
void rightFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = fromValue(argv[0]).toString();
    setResult(ctx, s.right(qMax(0, sqlite3_value_int(argv[1]))));
}

// charindex(needle, haystack): the 1-based position of needle, 0 when absent, regardless of case
// as under the server's default collation.
void charindexFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString needle = fromValue(argv[0]).toString(), hay = fromValue(argv[1]).toString();
    // indexOf counts from 0 and gives -1 when nothing is found, so adding 1 yields the server's
    // result: b in abc is at 2, z at 0.
    sqlite3_result_int64(ctx, hay.indexOf(needle, 0, Qt::CaseInsensitive) + 1);
}

// The login's default schema.
void schemaNameFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_text(ctx, "dbo", -1, SQLITE_STATIC);
}

// COLLATIONPROPERTY(name, 'CodePage'); null for any other property or an unknown collation.
void collationPropertyFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString name = fromValue(argv[0]).toString();
    const int page = CollationCodePage(name);
    if (fromValue(argv[1]).toString().compare(QLatin1String("CodePage"), Qt::CaseInsensitive) == 0 && page > 0)
        sqlite3_result_int(ctx, page);
    else
        sqlite3_result_null(ctx);
}

// Reads the clock handed over by Open, so a test's clock decides what time the server has. The
// text has the form that the check on date columns accepts.
void getdateFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *clock = static_cast<const os::Clock *>(sqlite3_user_data(ctx));
    setResult(ctx, clock->Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// How the database's collation compares texts: without _CS regardless of case, without _WS
// regardless of width (a full-width Latin letter or the ideographic space is its narrow form).
enum : int { kCaseSensitive = 1, kWidthSensitive = 2 };

// Works on the whole parts between underscores: Chinese_PRC_CI_AS gives 0, Chinese_PRC_CS_AS_WS
// gives both flags, and so does a part beginning with BIN, since a binary collation tells both
// case and width apart.
int keyRuleOf(const QString &aCollation)
{
    int rule = 0;
    for (const QString &part : aCollation.split(QLatin1Char('_'))) {
        if (part.compare(QLatin1String("CS"), Qt::CaseInsensitive) == 0)
            rule |= kCaseSensitive;
        else if (part.compare(QLatin1String("WS"), Qt::CaseInsensitive) == 0)
            rule |= kWidthSensitive;
        else if (part.startsWith(QLatin1String("BIN"), Qt::CaseInsensitive))
            rule |= kCaseSensitive | kWidthSensitive;
    }
    return rule;
}

// The rule a handle's "tsql" collation reads; a connection of the back office follows the
// database's collation as it changes.
struct TKeyRule
{
    // Atomic because the collation callback reads it on every comparison and the connection
    // rewrites it between batches.
    std::atomic<int> Rule{0};
};

// The comparison key of a text that is not plain ASCII. Width is folded before case: the
// full-width A at 0xFF21 minus 0xFEE0 is 0x41, which then folds to a. Trailing blanks go last, so
// an ideographic space at the end is dropped as well once it has become a blank.
std::u32string foldedKey(const char *aText, int aLen, int aRule)
{
    const std::u32string in = QString::fromUtf8(aText, aLen).toStdU32String();
    std::u32string out;
    out.reserve(in.size());
    for (char32_t c : in) {
        if (!(aRule & kWidthSensitive)) {
            if (c >= 0xFF01 && c <= 0xFF5E)
                c -= 0xFEE0;
            else if (c == 0x3000)
                c = ' ';
        }
        if (!(aRule & kCaseSensitive))
            c = QChar::toCaseFolded(c);
        out.push_back(c);
    }
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return out;
}

// SQL Server's comparison of texts: trailing blanks do not count, and case and width as the
// collation says. Keys are compared with it on every index step, so plain ASCII is compared in place.
int tsqlCollation(void *aRule, int aLen1, const void *a1, int aLen2, const void *a2)
{
    // Returns below, at or above 0, as SQLite expects. Both ways through the function fold letters
    // to lower case and drop trailing blanks; they have to agree, since one index can hold ASCII
    // keys beside others and needs a single order.
    const TOwnMark own(TOwnMark::Collation);
    const int rule = static_cast<TKeyRule *>(aRule)->Rule.load(std::memory_order_relaxed);
    const auto *p1 = static_cast<const unsigned char *>(a1);
    const auto *p2 = static_cast<const unsigned char *>(a2);
    while (aLen1 > 0 && p1[aLen1 - 1] == ' ')
        --aLen1;
    while (aLen2 > 0 && p2[aLen2 - 1] == ' ')
        --aLen2;
    bool ascii = true;
    for (int i = 0; i < aLen1 && ascii; ++i)
        ascii = p1[i] < 0x80;
    for (int i = 0; i < aLen2 && ascii; ++i)
        ascii = p2[i] < 0x80;
    if (ascii) {
        const bool folds = !(rule & kCaseSensitive);
        const int n = qMin(aLen1, aLen2);
        for (int i = 0; i < n; ++i) {
            // 32 is the distance from an upper-case ASCII letter to its lower case. 'Abc  '
            // against 'abc' is cut to three bytes, folds to the same letters and comes out equal.
            const int c1 = folds && p1[i] >= 'A' && p1[i] <= 'Z' ? p1[i] + 32 : p1[i];
            const int c2 = folds && p2[i] >= 'A' && p2[i] <= 'Z' ? p2[i] + 32 : p2[i];
            if (c1 != c2)
                return c1 - c2;
        }
        return aLen1 - aLen2;
    }
    const std::u32string k1 = foldedKey(static_cast<const char *>(a1), aLen1, rule);
    const std::u32string k2 = foldedKey(static_cast<const char *>(a2), aLen2, rule);
    return k1.compare(k2);
}

// What every connection to the database needs, also the plain ones of Seed and Rows. The
// collation's rule is the database's as it stands; the returned holder changes it.
TKeyRule *prepareHandle(sqlite3 *aDb)
{
    PrepareFit(aDb);
    auto *rule = new TKeyRule;
    // SQLite owns the rule: it calls the deleter when the collation goes away with the handle. The
    // pointer returned is borrowed and valid only until then.
    sqlite3_create_collation_v2(aDb, "tsql", SQLITE_UTF8, rule, tsqlCollation,
                                [](void *p) { delete static_cast<TKeyRule *>(p); });
    sqlite3_create_function_v2(aDb, "tsql_right", 2, SQLITE_UTF8, nullptr, rightFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(aDb, "charindex", 2, SQLITE_UTF8, nullptr, charindexFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(aDb, "schema_name", 0, SQLITE_UTF8, nullptr, schemaNameFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(aDb, "collationproperty", 2, SQLITE_UTF8, nullptr, collationPropertyFunction, nullptr,
                               nullptr, nullptr);
    // Read from the database file itself, so a plain connection follows a collation set earlier.
    // getdate and the dbo_ functions are not registered here but in FakeConnection::Open.
    rule->Rule = keyRuleOf(DatabaseCollation(aDb));
    return rule;
}

// Opens the file for SQL written for SQLite directly. The preparation is needed even for a simple
// read: without the tsql collation SQLite cannot order or compare the text columns.
bool openPlain(vantora::SqliteConnection &c, const QString &aFile, QString &aErro)
{
    c.AddParam(QStringLiteral("Database"), aFile);
    if (!c.Open(aErro))
        return false;
    prepareHandle(c.Handle());
    return true;
}

// One client session. The steps reach it as their TRunContext through private inheritance, so
// users of the connection do not see that side. Its translations and prepared statements are its
// own; only the state is shared with other connections.
class FakeConnection : public vantora::IConnection, private TRunContext
{
public:
    explicit FakeConnection(std::shared_ptr<FakeBackOffice::TState> aState)
        : FState(std::move(aState))
    {}
    // The statements must be finalized before FInner is destroyed, because SQLite does not fully
    // close a handle that still has some.
    ~FakeConnection() override { DropPrepared(); }

    // Also notices that the session was dropped, and closes it then. It takes the state's lock,
    // which is not recursive, so callers must not hold it.
    bool Connected() override
    {
        std::lock_guard<std::mutex> g(FState->Lock);
        if (FState->StateCheckFails)
            throw std::runtime_error("[FreeTDS][SQL Server]Communication link failure");
        if (FInner.Connected() && FGeneration != FState->Generation) {
            QString ignored;
            CloseInner(ignored);
        }
        return FInner.Connected();
    }

    bool Open(QString &aErro) override
    {
        // Asked before the lock is taken, since Connected takes it too.
        if (Connected())
            return true;
        std::unique_lock<std::mutex> g(FState->Lock);
        if (Param(QStringLiteral("DriverID")).compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) != 0) {
            aErro = QStringLiteral("[ODBC]not a SQL Server connection");
            return false;
        }
        if (FState->Down) {
            aErro = kPrefix + QStringLiteral("Unable to connect to data source");
            return false;
        }
        FInner.ClearParams();
        // The file comes from the state, not from the client's Database parameter, which shows up
        // in LastLogin alone.
        FInner.AddParam(QStringLiteral("Database"), FState->File);
        if (!FInner.Open(aErro))
            return false;
        sqlite3 *db = FInner.Handle();
        // A test database need not survive a crash: no syncing, and the rollback journal in memory
        // rather than a file made and removed by every statement.
        sqlite3_exec(db, "pragma synchronous=off", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "pragma journal_mode=memory", nullptr, nullptr, nullptr);
        // Borrowed from the new handle; the pointer of an earlier session is replaced before a
        // batch can use it.
        FKeyRule = prepareHandle(db);
        FKeyRule->Rule = keyRuleOf(FState->Collation);
        sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8,
                                   const_cast<os::Clock *>(FState->Clock ? FState->Clock : &os::Clock::System()),
                                   getdateFunction, nullptr, nullptr, nullptr);
        for (auto &[name, fn] : FState->Functions)
            sqlite3_create_function_v2(db, ("dbo_" + name.toStdString()).c_str(), fn.first, SQLITE_UTF8, &fn.second,
                                       callFunction, nullptr, nullptr, nullptr);
        // Taken under the same lock as the functions just registered, so a function added later
        // raises the number and is noticed by the next Connected.
        FGeneration = FState->Generation;
        FState->LastLogin = Param(QStringLiteral("Server")) + QLatin1Char('|') + Param(QStringLiteral("User_Name")) +
                            QLatin1Char('|') + Param(QStringLiteral("Database"));
        return true;
    }

    bool Close(QString &aErro) override { return CloseInner(aErro); }

    vantora::TAnswer Exec(const QString &aSql, QString &aErro) override { return Run(aSql, nullptr, aErro); }
    vantora::TAnswer Query(const QString &aSql, vantora::TKvMemTable &aData, QString &aErro) override
    {
        return Run(aSql, &aData, aErro);
    }
    QString ErrorPrefix() const override { return kPrefix; }

protected:
    // The statement hook sees the start and the commit ("begin transaction", "commit
    // transaction") but Batches() does not list them; a dropped session undoes an open transaction.
    vantora::TAnswer DoStartTransaction(QString &aErro) override { return EndOrStart("begin transaction", aErro); }
    vantora::TAnswer DoCommit(QString &aErro) override { return EndOrStart("commit transaction", aErro); }
    // Asks neither the hook nor the state, so no fault can be injected into a rollback.
    vantora::TAnswer DoRollback(QString &aErro) override
    {
        const vantora::TAnswer a = FInner.Rollback(aErro);
        if (a != vantora::TAnswer::Done)
            aErro.replace(FInner.ErrorPrefix(), kPrefix);
        return a;
    }
    // A session belongs to the parameters it was opened with, so changing them ends it, along with
    // its prepared statements.
    void ParamsChanging() override
    {
        QString ignored;
        CloseInner(ignored);
    }

private:
    vantora::TAnswer EndOrStart(const char *aWhat, QString &aErro)
    {
        // Copied so that it is called without the lock; a hook may itself call DropConnections or
        // another method that takes it.
        FakeBackOffice::TStatementHook hook;
        {
            std::lock_guard<std::mutex> g(FState->Lock);
            hook = FState->StatementHook;
        }
        if (!Connected()) {
            aErro = kPrefix + QStringLiteral("connection is closed");
            return vantora::TAnswer::NoSession;
        }
        const TFault fault = hook ? hook(QString::fromLatin1(aWhat)) : TFault::None;
        if (const vantora::TAnswer unrun = FailedUnrun(fault, aErro); unrun != vantora::TAnswer::Done)
            return unrun;
        // Tells "begin transaction" from "commit transaction" by the first letter; a further kind
        // of call would need another test.
        const bool start = aWhat[0] == 'b';
        const vantora::TAnswer a = start ? FInner.StartTransaction(aErro) : FInner.Commit(aErro);
        if (a != vantora::TAnswer::Done)
            aErro.replace(FInner.ErrorPrefix(), kPrefix);
        // The commit has taken effect by now, yet the client hears that the session is gone, so it
        // cannot know whether its work was kept. After a start, closing undoes the transaction
        // just opened.
        if (a == vantora::TAnswer::Done && fault == TFault::ReplyLost) {
            // The session is gone with the reply: what it had not committed is undone.
            QString ignored;
            CloseInner(ignored);
            aErro = kPrefix + QStringLiteral("Communication link failure after the batch ran (injected)");
            return vantora::TAnswer::NoSession;
        }
        return a;
    }

    // The faults that fail a call before it runs, each with the server's text and its kind; Done
    // for the others.
    vantora::TAnswer FailedUnrun(TFault aFault, QString &aErro)
    {
        // Asked before the statement runs. ReplyLost falls under the default, because it has to
        // run first and is handled by the callers.
        switch (aFault) {
        case TFault::Refused: {
            std::lock_guard<std::mutex> g(FState->Lock);
            aErro = kPrefix + FakeBackOffice::RefusalText(FState->RefusalNative);
            return vantora::TAnswer::Refused;
        }
        case TFault::LinkLost: {
            // The session ends with the link: what it had not committed is undone.
            QString ignored;
            CloseInner(ignored);
            [[fallthrough]];
        }
        // The same answer as for a lost link, but reached directly the session here is left open.
        case TFault::Dead:
            aErro = kPrefix + QStringLiteral("Communication link failure (injected)");
            return vantora::TAnswer::NoSession;
        case TFault::KeyTaken:
            aErro =
                kPrefix + QStringLiteral("Violation of PRIMARY KEY constraint 'PK_injected'. Cannot insert duplicate "
                                         "key in object 'dbo.injected'. (injected)");
            return vantora::TAnswer::DuplicateKey;
        case TFault::Deadlock: {
            // The victim's transaction is undone by the server; its session goes on.
            QString ignored;
            FInner.Rollback(ignored);
            aErro =
                kPrefix + QStringLiteral("Transaction (Process ID 57) was deadlocked on lock resources with another "
                                         "process and has been chosen as the deadlock victim. Rerun the "
                                         "transaction. (injected)");
            return vantora::TAnswer::Transient;
        }
        case TFault::LockTimeout:
            aErro = kPrefix + QStringLiteral("Lock request time out period exceeded. (injected)");
            return vantora::TAnswer::Transient;
        case TFault::QueryTimeout:
            aErro = kPrefix + QStringLiteral("Query timeout expired (injected)");
            return vantora::TAnswer::Transient;
        default:
            return vantora::TAnswer::Done;
        }
    }

    vantora::TAnswer Run(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro)
    {
        // The order matters: the batch is recorded before the connection is checked and the hook
        // asked, so Batches also lists what failed there. Hook and collation are copied under the
        // lock and used without it.
        FakeBackOffice::TStatementHook hook;
        QString collation;
        {
            std::lock_guard<std::mutex> g(FState->Lock);
            if (FState->RecordBatches) {
                FState->Batches << aSql;
                FState->Timeouts << StatementTimeout();
            }
            hook = FState->StatementHook;
            collation = FState->Collation;
        }
        if (!Connected()) {
            aErro = kPrefix + QStringLiteral("connection is closed");
            return vantora::TAnswer::NoSession;
        }
        const TFault fault = hook ? hook(aSql) : TFault::None;
        if (const vantora::TAnswer unrun = FailedUnrun(fault, aErro); unrun != vantora::TAnswer::Done)
            return unrun;
        // The collation may have changed since the last batch, through another connection's test
        // setup, so the rule is set again before each run.
        if (FKeyRule) {
            const TOwnMark own(TOwnMark::Collation);
            FKeyRule->Rule = keyRuleOf(collation);
        }
        QString received;
        TOwnWork looked;
        const bool whole = Received(aSql, collation, received, aErro);
        looked.Count(); // the server's own reading of the batch
        if (!whole)
            return vantora::TAnswer::Refused;
        // The batch runs with its full effect and its answer is dropped. A caller that wanted rows
        // gets the same treatment of result sets, with a table of its own that is thrown away.
        if (fault == TFault::ReplyLost) {
            vantora::TKvMemTable ignored;
            QString ran;
            Execute(received, aData ? &ignored : nullptr, ran);
            aErro = kPrefix + QStringLiteral("Communication link failure after the batch ran (injected)");
            return vantora::TAnswer::NoSession;
        }
        return Execute(received, aData, aErro);
    }

    // Where the driver ends the batch: at a NUL (it sends it as a C string) or at a lone surrogate
    // half, which its conversion to the server's character set stops at; -1 when it goes whole.
    static qsizetype CutAt(const QString &aSql, bool &aUnconverted)
    {
        // A proper surrogate pair is stepped over as one character. For "select 'a" followed by a
        // NUL the result is 9. aUnconverted is set at a lone half and not at a NUL, because the
        // driver reports an error of its own just for the former.
        for (qsizetype i = 0; i < aSql.size(); ++i) {
            const QChar c = aSql[i];
            if (c.isHighSurrogate() && i + 1 < aSql.size() && aSql[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.unicode() == 0 || c.isSurrogate()) {
                aUnconverted = c.isSurrogate();
                return i;
            }
        }
        return -1;
    }

    // The batch as the server takes it: it ends where the driver cuts it (CutAt), and its literals,
    // none of them N'', are texts of the code page of the database's collation (what it cannot hold
    // is '?'). A batch that ends inside a literal is refused.
    static bool Received(const QString &aSql, const QString &aCollation, QString &aReceived, QString &aErro)
    {
        bool unconverted = false;
        const qsizetype cut = CutAt(aSql, unconverted);
        const QStringView sent = cut < 0 ? QStringView(aSql) : QStringView(aSql).left(cut);
        if (cut >= 0) {
            // The place of the quote that is open, -1 for none. In "select 'it''s" the quote at 7
            // is closed at 10 and opened again at 11, so the cut falls inside a literal and the
            // message quotes the s after it. A cut outside a literal is not refused: the rest is
            // simply missing.
            qsizetype open = -1;
            for (qsizetype i = 0; i < sent.size(); ++i)
                if (sent[i] == QLatin1Char('\''))
                    open = open < 0 ? i : -1; // a doubled quote closes and opens again
            if (open >= 0) {
                aErro = kPrefix + QStringLiteral("Unclosed quotation mark after the character string '") +
                        sent.mid(open + 1).toString() + QStringLiteral("'.");
                // FreeTDS's own record of the conversion it stopped (HY000, 2402) beside the server's (105).
                if (unconverted)
                    aErro += QLatin1Char('\n') + kPrefix +
                             QStringLiteral("Error converting characters into server's character set. Some "
                                            "character(s) could not be converted");
                return false;
            }
        }
        // ASCII reads the same in the server's code pages, so such a batch is spared the
        // conversion.
        const bool ascii = std::all_of(sent.begin(), sent.end(), [](QChar c) { return c.unicode() < 0x80; });
        aReceived = ascii ? sent.toString() : ServerText(sent.toString(), aCollation);
        return true;
    }

    // Done, else why the batch failed: a key met twice, a session dropped under it, or a refusal.
    vantora::TAnswer Execute(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro)
    {
        // Set by AsServerFailure while the steps run, so it must be cleared for each batch; it
        // turns a plain failure into DuplicateKey at the end.
        FKeyMetTwice = false;
        bool ok = false;
        TOwnWork looked;
        int epoch;
        {
            std::lock_guard<std::mutex> g(FState->Lock);
            // Read once, before translating. If the state changes meanwhile, the translation is
            // stored under the older number and will not be found under the new one.
            epoch = FState->ShapeEpoch;
        }
        TShapeOf shape;
        if (!QuickShape(aSql, shape))
            shape.Keepable = false; // comments, brackets: only the upgrade's shapes take them
        const TTranslationCache::TEntry *kept = shape.Keepable ? FCache.Find(shape.Key, epoch) : nullptr;
        if (!kept && shape.Keepable) {
            // A new shape: its tokens, cut as every batch is; the quick cut must agree.
            try {
                // The quick cut saves lexing for batches already known. For a new one both cuts
                // are compared, because a wrong key would run the batch with another's
                // translation; a difference fails the test and the shape is not kept.
                TShapeOf full = ShapeOf(lex(aSql));
                if (full.Key != shape.Key || full.Fills != shape.Fills || full.Keepable != shape.Keepable) {
                    ADD_FAILURE() << "the substitute's two cuts of a batch differ:\n" << aSql.toStdString();
                    full.Keepable = false;
                }
                shape = std::move(full);
            } catch (const UnknownShape &) {
                // The refusal is not reported here: the upgrade shapes may still take the batch,
                // and otherwise Shapes lexes it again and reports it.
                shape.Keepable = false;
            }
        }
        // A translation is stored only after FakeUpgradeShapes::Run declined the batch, so a kept
        // shape does not ask it again. Statements that the upgrade code passes back to Shapes come
        // without a shape and are translated each time.
        if (kept) {
            looked.Count();
            ok = Steps(kept->Steps, &shape, aData, aErro);
        } else if (!FakeUpgradeShapes::Run(
                       FInner.Handle(), aSql,
                       [this](const QString &s, vantora::TKvMemTable *d, QString &e) { return Shapes(s, d, e); }, ok,
                       aErro)) {
            looked.Count(); // not an upgrade batch: only looked at
            ok = Shapes(aSql, aData, aErro, shape.Keepable ? &shape : nullptr, epoch);
        }
        // Dropped while the batch ran: the server's session is gone, and so is its answer.
        std::lock_guard<std::mutex> g(FState->Lock);
        // Counts drops made by the thread running this batch, from its hook, a function or a
        // procedure. A drop by another thread is met at the next Connected, so it does not change
        // the answer of a batch already done.
        if (FGeneration != FState->Generation && FState->DroppedOn == std::this_thread::get_id()) {
            QString ignored;
            CloseInner(ignored);
            aErro = kPrefix + QStringLiteral("Communication link failure");
            return vantora::TAnswer::NoSession;
        }
        return ok ? vantora::TAnswer::Done : FKeyMetTwice ? vantora::TAnswer::DuplicateKey : vantora::TAnswer::Refused;
    }

    // aShape: the batch's shape, whose translation is kept for the batches of the same shape.
    bool Shapes(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro, const TShapeOf *aShape = nullptr,
                int aEpoch = 0)
    {
        try {
            TOwnWork parsed;
            // Parses the text with slots in place of its literals, so the steps suit later batches
            // that differ in the literals alone. Counting stops before the steps run, as their
            // time is the database's.
            if (aShape) {
                const TTranslationCache::TEntry *kept =
                    FCache.Store(aShape->Key, aEpoch, TParser(aShape->Slotted, *FState).Batch());
                parsed.Count();
                return Steps(kept->Steps, aShape, aData, aErro);
            }
            const auto steps = TParser(lex(aSql), *FState).Batch();
            parsed.Count();
            return Steps(steps, nullptr, aData, aErro);
        } catch (const UnknownShape &e) {
            aErro = QStringLiteral("[FakeBackOffice]unknown T-SQL shape: ") + QString::fromStdString(e.what());
            // Both a test failure and a refusal: the client gets an error to handle, and the test
            // fails even if the client swallows it.
            ADD_FAILURE() << "The substitute back office does not know this T-SQL shape (" << e.what() << "):\n"
                          << aSql.toStdString();
            return false;
        }
    }

    // The steps of a batch, their SQLite texts' slots filled from aShape's literals.
    bool Steps(const std::vector<TStepPtr> &aSteps, const TShapeOf *aShape, vantora::TKvMemTable *aData, QString &aErro)
    {
        // Kept and put back, so that a run started from within another leaves the outer batch's
        // literals in force.
        const TShapeOf *outer = FShape;
        FShape = aShape;
        bool taken = false;
        bool ok = true;
        for (const auto &s : aSteps)
            if (!s->Run(*this, aData, taken, aErro)) {
                ok = false;
                break;
            }
        FShape = outer;
        // A batch of writes alone is an error for a caller that asked for rows, though the writes
        // have been done.
        if (ok && aData && !taken) {
            aErro = kPrefix + QStringLiteral("the batch returned no result set");
            return false;
        }
        return ok;
    }

    bool Sqlite(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro) override
    {
        if (FShape && !FPlan) {
            // A kept shape's statement: compiled once, as a server keeps its plans, with the
            // literals bound.
            TOwnWork t;
            // Prepared statements belong to the handle they were made on, so a reopened session
            // starts afresh. A full store is emptied as a whole, not entry by entry.
            if (FPreparedOn != FInner.Handle() || FPrepared.size() >= TTranslationCache::MaxShapes)
                DropPrepared();
            auto it = FPrepared.find(aSql);
            if (it == FPrepared.end())
                it = FPrepared.insert(aSql, Prepare(aSql));
            // A null statement is remembered as well, so a text that takes no parameters is not
            // tried again but filled in as text below.
            if (sqlite3_stmt *st = it->Stmt) {
                for (size_t p = 0; p < it->Slots.size(); ++p)
                    Bind(st, int(p + 1), *FShape, it->Slots[p], it->Quoted[p]);
                t.Count();
                const bool ok = FInner.RunPrepared(st, aData, aErro);
                if (!ok)
                    AsServerFailure(aErro);
                // Lets go of the bound values; the statement stays for the next batch of the
                // shape.
                sqlite3_clear_bindings(st);
                return ok;
            }
            t.Count();
        }
        QString filled;
        if (FShape) {
            TOwnWork t;
            filled = FillSlots(aSql, FShape->Fills);
            t.Count();
        }
        const QString &sql = FShape ? filled : aSql;
        // Nothing is changed in this mode: each statement is put to SQLite behind "explain query
        // plan", and the detail lines are gathered in FPlan.
        if (FPlan) {
            vantora::TKvMemTable plan;
            if (FInner.Query(QStringLiteral("explain query plan ") + sql, plan, aErro) != vantora::TAnswer::Done)
                return false;
            for (int r = 0; r < plan.RecordCount(); ++r)
                *FPlan << plan.Value(r, QStringLiteral("detail")).toString();
            if (aData)
                *aData = std::move(plan);
            return true;
        }
        const bool ok = (aData ? FInner.Query(sql, *aData, aErro) : FInner.Exec(sql, aErro)) == vantora::TAnswer::Done;
        if (!ok)
            AsServerFailure(aErro);
        return ok;
    }

    // A failed statement's text in the server's words. A key met twice is reported as the server
    // reports it (2627 for a primary key, 2601 for a unique index), so that the client's retry meets
    // here what it meets there.
    void AsServerFailure(QString &aErro)
    {
        aErro.replace(FInner.ErrorPrefix(), kPrefix);
        sqlite3 *db = FInner.Handle();
        // Code and message must be read before UniqueIndexOf runs statements of its own on the
        // handle, as these replace them.
        const int code = sqlite3_extended_errcode(db);
        if (code != SQLITE_CONSTRAINT_PRIMARYKEY && code != SQLITE_CONSTRAINT_UNIQUE)
            return;
        FKeyMetTwice = true;
        // SQLite says "UNIQUE constraint failed: t.a, t.b".
        const QString said = QString::fromUtf8(sqlite3_errmsg(db));
        // "UNIQUE constraint failed: bill.shop, bill.no" gives the table bill and the columns shop
        // and no. For a primary key the message then names PK_bill, whatever name the script gave
        // the key.
        QStringList columns = said.mid(said.indexOf(QLatin1String(": ")) + 2).split(QLatin1String(", "));
        const QString table = columns.value(0).section(QLatin1Char('.'), 0, 0);
        for (QString &c : columns)
            c = c.section(QLatin1Char('.'), 1);
        aErro = kPrefix + (code == SQLITE_CONSTRAINT_PRIMARYKEY
                               ? QStringLiteral("Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate "
                                                "key in object 'dbo.%1'.")
                                     .arg(table)
                               : QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique "
                                                "index '%2'.")
                                     .arg(table, UniqueIndexOf(db, table, columns)));
    }

    // The name of the unique index of aTable over aColumns, as created.
    static QString UniqueIndexOf(sqlite3 *aDb, const QString &aTable, const QStringList &aColumns)
    {
        const auto rows = [aDb](const QString &aSql, int aColumn, int aFilterColumn = -1,
                                const char *aFilter = nullptr) {
            QStringList out;
            sqlite3_stmt *st = nullptr;
            const QByteArray q = aSql.toUtf8();
            if (sqlite3_prepare_v2(aDb, q.constData(), int(q.size()), &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    if (aFilterColumn < 0 ||
                        qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, aFilterColumn)), aFilter) == 0)
                        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, aColumn)));
            sqlite3_finalize(st);
            return out;
        };
        // The columns must agree in order too. Without a match the name stays empty and the
        // message quotes no index.
        for (const QString &index : rows(QStringLiteral("pragma index_list(\"%1\")").arg(aTable), 1, 2, "1"))
            if (rows(QStringLiteral("pragma index_info(\"%1\")").arg(index), 2) == aColumns)
                return index;
        return QString();
    }

    // A kept statement: its slots made parameters ?1 ... in their order (a text slot's quotes
    // dropped). Null where SQLite takes no parameter at a slot (a type's length): the literals
    // are then written into the text each time.
    struct TPrepared
    {
        sqlite3_stmt *Stmt = nullptr;
        std::vector<int> Slots;   // per parameter, its slot
        std::vector<bool> Quoted; // per parameter: in quotes, so bound as a text whatever its literal
    };
    TPrepared Prepare(const QString &aSql)
    {
        TPrepared p;
        QString text;
        text.reserve(aSql.size());
        // A slot is a number between two marker characters. With slot 3 in quotes and slot 5 bare,
        // a='3' and n=5 becomes a=?1 and n=?2, with Slots 3 and 5 and Quoted true and false.
        // Parameters count places, so a slot used twice gets two of them.
        for (qsizetype i = 0; i < aSql.size(); ++i) {
            const char16_t c = aSql[i].unicode();
            if (c != 0xE000 && c != 0xE002) {
                text += aSql[i];
                continue;
            }
            const qsizetype end = aSql.indexOf(QChar(0xE001), i + 1);
            p.Slots.push_back(QStringView(aSql).mid(i + 1, end - i - 1).toInt());
            const bool quoted = i > 0 && aSql[i - 1] == QLatin1Char('\'') && end + 1 < aSql.size() &&
                                aSql[end + 1] == QLatin1Char('\'');
            // The opening quote is already written and has to go, because '?1' in quotes would be
            // a text and not a parameter. The closing one is skipped below.
            if (quoted)
                text.chop(1);
            p.Quoted.push_back(quoted);
            text += QLatin1Char('?') + QString::number(p.Slots.size());
            i = quoted ? end + 1 : end;
        }
        const QByteArray u = text.toUtf8();
        if (sqlite3_prepare_v3(FInner.Handle(), u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &p.Stmt,
                               nullptr) != SQLITE_OK) {
            // Finalizing a null statement does nothing. The null left behind tells Sqlite to write
            // the literals into the text.
            sqlite3_finalize(p.Stmt);
            p.Stmt = nullptr;
        }
        FPreparedOn = FInner.Handle();
        return p;
    }
    static void Bind(sqlite3_stmt *aStmt, int aAt, const TShapeOf &aShape, int aSlot, bool aQuoted)
    {
        const QString &fill = aShape.Fills[aSlot];
        // A bound value is not parsed as SQL, so doubled quotes are made single here. Digits in
        // quotes are bound as text, so that the column converts them just as it would the literal.
        if (aShape.Texts[size_t(aSlot)] || aQuoted) {
            const QByteArray u = fill.contains(QLatin1String("''"))
                                     ? QString(fill).replace(QStringLiteral("''"), QStringLiteral("'")).toUtf8()
                                     : fill.toUtf8();
            sqlite3_bind_text(aStmt, aAt, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            return;
        }
        // 12 is bound as an integer and 12.5 as a double; a whole number too large for 64 bits
        // fails the first conversion and becomes a double as well.
        bool whole = false;
        const qint64 n = fill.toLongLong(&whole);
        if (whole)
            sqlite3_bind_int64(aStmt, aAt, n);
        else
            sqlite3_bind_double(aStmt, aAt, fill.toDouble());
    }
    void DropPrepared()
    {
        for (const TPrepared &p : std::as_const(FPrepared))
            sqlite3_finalize(p.Stmt);
        FPrepared.clear();
        FPreparedOn = nullptr;
    }
    bool CloseInner(QString &aErro)
    {
        DropPrepared(); // a handle with statements left is not closed
        return FInner.Close(aErro);
    }

    FakeBackOffice::TState &State() override { return *FState; }
    sqlite3 *Handle() override { return FInner.Handle(); }

    // Shared, so the state stays alive as long as a connection uses it, even after the
    // FakeBackOffice is gone.
    std::shared_ptr<FakeBackOffice::TState> FState;
    vantora::SqliteConnection FInner;
    // The state's Generation at the last Open; a difference means that the session was dropped or
    // that a function was added since.
    int FGeneration = -1;
    TKeyRule *FKeyRule = nullptr; // owned by FInner's handle
    TTranslationCache FCache;
    const TShapeOf *FShape = nullptr;    // the batch whose kept steps run, with its literals
    bool FKeyMetTwice = false;           // the running batch failed on a key met twice
    QHash<QString, TPrepared> FPrepared; // by the kept statement's SQLite text
    sqlite3 *FPreparedOn = nullptr;

public:
    // The plans of the batch's statements in place of running them.
    QStringList Plan(const QString &aSql)
    {
        // Goes straight to Execute, so the batch is neither recorded nor shown to the hook. A
        // batch without a select ends in the "no result set" error, which is expected here and
        // ignored.
        QStringList plan;
        FPlan = &plan;
        vantora::TKvMemTable ignored;
        QString erro;
        if (Execute(aSql, &ignored, erro) != vantora::TAnswer::Done && !erro.contains(QLatin1String("no result set")))
            ADD_FAILURE() << "no plan: " << erro.toStdString();
        // Points at a local list, so it must be reset before returning; later batches would
        // otherwise be explained rather than run.
        FPlan = nullptr;
        return plan;
    }

private:
    QStringList *FPlan = nullptr;
};

} // namespace

// Without a clock of its own the substitute uses the system's, chosen when a connection opens. A
// file that cannot be made fails the test at once, not at its first query.
FakeBackOffice::FakeBackOffice(const os::Clock *aClock)
    : FState(std::make_shared<TState>())
{
    FState->File = FDir.filePath(QStringLiteral("backoffice.db"));
    FState->Clock = aClock;
    // The catalogue answers before any table is made, as a server's does.
    vantora::SqliteConnection c;
    QString erro;
    if (!openPlain(c, FState->File, erro))
        ADD_FAILURE() << "the substitute back office cannot be made: " << erro.toStdString();
    else
        PrepareCatalog(c.Handle());
}

FakeBackOffice::~FakeBackOffice() = default;

std::unique_ptr<vantora::IConnection> FakeBackOffice::NewConnection()
{
    return std::make_unique<FakeConnection>(FState);
}

// For handles opened elsewhere. Their rule stays as it is read here and does not follow a later
// SetCollation.
void FakeBackOffice::PrepareSqlite(sqlite3 *aDb)
{
    prepareHandle(aDb);
}

// Takes SQLite's SQL and not T-SQL, over a short-lived connection of its own. It bypasses the
// hook, the recorded batches and SetDown, so a test can fill tables while the server counts as
// down.
void FakeBackOffice::Seed(const QString &aSqliteSql)
{
    vantora::SqliteConnection c;
    QString erro;
    if (!openPlain(c, FState->File, erro) || c.Exec(aSqliteSql, erro) != vantora::TAnswer::Done)
        ADD_FAILURE() << "seeding the substitute back office failed: " << erro.toStdString();
}

// Reads past the connections as Seed writes; uncommitted work of an open session is not seen. A
// failure fails the test and the table comes back as far as it was filled.
vantora::TKvMemTable FakeBackOffice::Rows(const QString &aSqliteSql)
{
    vantora::SqliteConnection c;
    vantora::TKvMemTable t;
    QString erro;
    if (!openPlain(c, FState->File, erro) || c.Query(aSqliteSql, t, erro) != vantora::TAnswer::Done)
        ADD_FAILURE() << "reading the substitute back office failed: " << erro.toStdString();
    return t;
}

void FakeBackOffice::AddFunction(const QString &aName, int aArgs, TFunction aFunction)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    // Translations depend on which functions are known, and the function itself is registered on
    // handles while opening. Hence both numbers rise, and open sessions end, with their
    // uncommitted work undone.
    ++FState->ShapeEpoch;
    FState->Functions[aName.toLower()] = {aArgs, std::move(aFunction)};
    ++FState->Generation; // connections reopen to see it
}

void FakeBackOffice::AddTableFunction(const QString &aName, int aArgs, const QString &aSqliteSelect)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    // The select is written into the translated text, so kept translations have to go. Nothing is
    // registered on a handle, so sessions may stay open.
    ++FState->ShapeEpoch;
    FState->TableFunctions[aName.toLower()] = {aArgs, aSqliteSelect};
}

void FakeBackOffice::AddProcedure(const QString &aName, int aArgs, TProcedure aProcedure)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    // The steps of a kept exec hold a copy of the procedure, so a replaced one would go unnoticed
    // without this.
    ++FState->ShapeEpoch;
    FState->Procedures[aName.toLower()] = {aArgs, std::move(aProcedure)};
}

void FakeBackOffice::AddProcedure(const QString &aName, int aArgs, const QString &aSqliteBody)
{
    // The body may hold several statements and gives back no rows; the arguments are written into
    // it as literals at each call.
    AddProcedure(aName, aArgs, [aSqliteBody](const QVariantList &aValues, const TSqliteRun &aRun, QString &aErro) {
        return aRun(FillArgs(aSqliteBody, aValues), nullptr, aErro);
    });
}

// With 7 and the text a'b, "insert into log values(?1,?2)" becomes insert into log
// values(7,'a''b'). Values other than null and texts are written as their plain text form.
QString FakeBackOffice::FillArgs(const QString &aSqliteTemplate, const QVariantList &aArgs)
{
    QStringList lits;
    for (const QVariant &v : aArgs)
        lits << (v.isNull()                                ? QStringLiteral("null")
                 : v.metaType().id() == QMetaType::QString ? fakebo::sqliteQuoted(v.toString())
                                                           : v.toString());
    return fakebo::fillTemplate(aSqliteTemplate, lits);
}

// Checked while opening, so sessions already open carry on; combine it with DropConnections to cut
// those off too.
void FakeBackOffice::SetDown(bool aDown)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->Down = aDown;
}

// Closes nothing itself: a connection notices the new number when it is next used and closes its
// session then. The thread is noted so that Execute can tell a drop made from within its own
// batch.
void FakeBackOffice::DropConnections()
{
    std::lock_guard<std::mutex> g(FState->Lock);
    ++FState->Generation;
    FState->DroppedOn = std::this_thread::get_id();
}

// Makes Connected throw, and with it Open and the running of batches, since they ask it first.
void FakeBackOffice::SetStateCheckFails(bool aFail)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->StateCheckFails = aFail;
}

void FakeBackOffice::SetStatementHook(TStatementHook aHook)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->StatementHook = std::move(aHook);
}

// Chooses the text that later injected refusals carry; which statement is refused is up to the
// hook.
void FakeBackOffice::SetRefusal(int aNative)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->RefusalNative = aNative;
}

QString FakeBackOffice::RefusalText(int aNative)
{
    switch (aNative) {
    case 2628:
        return QStringLiteral("String or binary data would be truncated in table 'dbo.injected', column 'injected'. "
                              "Truncated value: 'injected'.");
    case 245:
        return QStringLiteral("Conversion failed when converting the varchar value 'injected' to data type int.");
    case 8115:
        return QStringLiteral("Arithmetic overflow error converting numeric to data type numeric.");
    // A number without a text of its own gets the older, general message.
    default:
        return QStringLiteral("String or binary data would be truncated.");
    }
}

// Turning it off leaves what was recorded so far in place.
void FakeBackOffice::SetRecordBatches(bool aOn)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->RecordBatches = aOn;
}

QStringList FakeBackOffice::Batches() const
{
    std::lock_guard<std::mutex> g(FState->Lock);
    return FState->Batches;
}

// Filled together with Batches, so the same index means the same batch in both.
QList<int> FakeBackOffice::BatchTimeouts() const
{
    std::lock_guard<std::mutex> g(FState->Lock);
    return FState->Timeouts;
}

// The database file is changed first and the state last, so connections go on with the old rule
// until the tables have been refitted. An unknown name changes nothing and fails the test.
void FakeBackOffice::SetCollation(const QString &aCollation)
{
    if (!KnownCollation(aCollation)) {
        ADD_FAILURE() << "the substitute back office does not know the collation " << aCollation.toStdString();
        return;
    }
    vantora::SqliteConnection c;
    QString erro;
    bool ok = openPlain(c, FState->File, erro) &&
              c.Exec(QStringLiteral("update fake_database set collation_name=%1").arg(sqliteQuoted(aCollation)),
                     erro) == vantora::TAnswer::Done;
    vantora::TKvMemTable tables;
    ok = ok && c.Query(QStringLiteral("select distinct table_name from fake_columns"), tables, erro) ==
                   vantora::TAnswer::Done;
    for (int r = 0; ok && r < tables.RecordCount(); ++r)
        ok = RefitTable(c.Handle(), tables.Value(r, 0).toString(), erro);
    if (!ok)
        ADD_FAILURE() << "setting the substitute's collation failed: " << erro.toStdString();
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->Collation = aCollation;
    // Whether INFORMATION_SCHEMA is recognised in other spellings is settled while translating and
    // depends on the collation, so kept translations must go.
    ++FState->ShapeEpoch;
}

void FakeBackOffice::AddSchemaColumn(const QString &aSchema, const QString &aTable, const QString &aColumn,
                                     const QString &aType, int aLength)
{
    // The last value is the column's position: the number of columns the table has so far plus 1,
    // so the order of the calls is the order of the columns.
    Seed(QStringLiteral("insert into fake_schema_columns values(%1,%2,%3,%4,%5,"
                        "(select count(*) from fake_schema_columns where table_schema=%1 and table_name=%2)+1)")
             .arg(sqliteQuoted(aSchema), sqliteQuoted(aTable), sqliteQuoted(aColumn), sqliteQuoted(aType.toLower()))
             .arg(aLength));
}

// Uses a connection of its own, with the driver name that Open insists on, and leaves the sessions
// of the test alone.
QStringList FakeBackOffice::QueryPlan(const QString &aTsql)
{
    FakeConnection c(FState);
    c.AddParam(QStringLiteral("DriverID"), QStringLiteral("MSSQL"));
    QString erro;
    if (!c.Open(erro)) {
        ADD_FAILURE() << "no plan: " << erro.toStdString();
        return {};
    }
    return c.Plan(aTsql);
}

// Server, user and database of the last successful Open, joined by "|"; a refused attempt leaves
// the earlier value.
QString FakeBackOffice::LastLogin() const
{
    std::lock_guard<std::mutex> g(FState->Lock);
    return FState->LastLogin;
}

} // namespace testsupport
