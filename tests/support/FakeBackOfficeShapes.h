#pragma once
// The inside of the substitute back office, for the sources that teach it further T-SQL shapes.
// A batch is cut into tokens, then into steps: at each statement the table of shapes is asked, in
// order, whether the statement is its own; the first that says yes parses it into a step. A shape
// set is a function that appends its shapes to the table; FakeBackOffice.cpp lists the sets.
#include "sync/TsqlLexerUtil.h"
#include "tests/support/FakeBackOffice.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testsupport {

struct FakeBackOffice::TState
{
    mutable std::mutex Lock;
    QString Collation = QStringLiteral("Chinese_PRC_CI_AS"); // as fake_database holds it
    QList<int> Timeouts;                                     // beside Batches
    QString File;
    const os::Clock *Clock = nullptr;
    bool Down = false;
    bool StateCheckFails = false;
    int Generation = 0;
    std::thread::id DroppedOn; // the thread of the last DropConnections
    QStringList Batches;
    bool RecordBatches = true;
    TStatementHook StatementHook;
    int RefusalNative = 8152;
    QString LastLogin;
    // By lower-case name.
    std::map<QString, std::pair<int, TFunction>> Functions;
    std::map<QString, std::pair<int, QString>> TableFunctions; // argument count, select template
    std::map<QString, std::pair<int, TProcedure>> Procedures;
    // By lower-case column name: declared a number in every table made by create table.
    std::map<QString, bool> NumberColumns;
    // Moves on whenever a change here can change how a batch translates (functions, procedures,
    // number columns): the translations kept before it are made again.
    int ShapeEpoch = 0;
};

} // namespace testsupport

namespace testsupport::fakebo {

// A shape the substitute does not know: the batch fails and so does the running test.
struct UnknownShape : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void unknown(const QString &aWhat);

// Nanoseconds this process spent turning T-SQL batches into SQLite steps (cutting, matching the
// shapes, translating), not running them: work the real server does not need of the client.
std::atomic<qint64> &TranslationNs();
// The same work's CPU time on the calling thread (its CLOCK_THREAD_CPUTIME_ID), in nanoseconds: what
// a caller takes out of its own thread's CPU time.
qint64 ThreadTranslationCpuNs();

using Tok = vantora::TTsqlToken;
using Toks = vantora::TTsqlTokens;

// The client's batches cut into tokens; a comment, a bracketed name or an N'' literal is a shape
// the substitute does not know.
Toks lex(const QString &aSql);

// What a step may do while it runs: SQLite statements on the caller's connection.
class TRunContext
{
public:
    virtual ~TRunContext() = default;
    virtual bool Sqlite(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro) = 0;
    virtual FakeBackOffice::TState &State() = 0;
    virtual sqlite3 *Handle() = 0; // the connection's database, for the catalogue
};

// One statement of a batch. A step that yields rows fills aData when it is not taken yet and
// then marks it taken: a query returns the first result set of its batch.
struct TStep
{
    virtual ~TStep() = default;
    virtual bool Run(TRunContext &aCtx, vantora::TKvMemTable *aData, bool &aTaken, QString &aErro) = 0;
};
using TStepPtr = std::unique_ptr<TStep>;

// A step from a function, for shapes that need no class of their own.
TStepPtr MakeStep(std::function<bool(TRunContext &, vantora::TKvMemTable *, bool &, QString &)> aRun);

class TParser
{
public:
    TParser(Toks aToks, const FakeBackOffice::TState &aState);

    std::vector<TStepPtr> Batch();
    TStepPtr Statement(); // the statement at the position, by the table of shapes

    bool AtEnd() const { return FP >= FT.size(); }
    bool At(const char *aWord, size_t aAhead = 0) const;
    const Tok &Peek(size_t aAhead = 0) const; // fails on the end
    Tok Take();
    void Expect(const char *aWord);
    // After the "(" just taken: the tokens up to the matching ")", which is taken too.
    Toks TakeParenthesised();
    // A plain select/insert/update/delete: the tokens up to the next statement.
    Toks TakeSimpleStatement();
    // Plain T-SQL tokens into SQLite text (functions, dbo. names, literals).
    QString Translate(const Toks &aToks) const;
    const FakeBackOffice::TState &State() const { return FState; }
    // The batch's tokens and the position, for a shape read by a reader of its own.
    const Toks &Tokens() const { return FT; }
    size_t Position() const { return FP; }
    void Seek(size_t aAt) { FP = aAt; }

private:
    bool comparedWithNumberColumn(const Toks &aToks, size_t aAt) const;

    Toks FT;
    const FakeBackOffice::TState &FState;
    size_t FP = 0;
};

struct TShape
{
    const char *Name;
    std::function<bool(const TParser &)> Matches; // at the statement's first token
    std::function<TStepPtr(TParser &)> Parse;
};
using TShapeTable = std::vector<TShape>;

void AddCoreShapes(TShapeTable &aTable);
void AddUpdateFromShapes(TShapeTable &aTable); // before the core set: its plain update would take them

// The table of every shape set, built once.
const TShapeTable &Shapes();

// The server's refusals of values (tsql_fit): a text longer than its char/varchar column in bytes
// of the database collation's code page (nchar/nvarchar: in UTF-16 units), a number that does not fit an int, bigint,
// smallint, tinyint, bit or decimal(p,s) column. The declared types of the tables made through the substitute are kept
// in its catalogue fake_columns; two triggers of each table call tsql_fit on every checked column and are remade when
// its columns change. A literal written straight into a column goes through tsql_put first, which converts it from
// its written form before SQLite's column affinity would make a number of a text (each connection keeps the types it
// asked for until fake_columns or fake_database changes).
struct TColumnType
{
    QString Column;
    QString Type;   // lower case
    int Length = 0; // width or precision; -1 for max
    int Scale = 0;
};
void PrepareFit(sqlite3 *aDb); // registers tsql_fit
// Records (or changes) the columns and remakes the table's triggers.
bool DeclareColumns(sqlite3 *aDb, const QString &aTable, const std::vector<TColumnType> &aColumns, QString &aErro);
// Before a column is dropped: its record and the table's triggers go (RefitTable makes them again).
bool ForgetColumn(sqlite3 *aDb, const QString &aTable, const QString &aColumn, QString &aErro);
bool RefitTable(sqlite3 *aDb, const QString &aTable, QString &aErro);
// SQLite text of the server's INFORMATION_SCHEMA.COLUMNS, as a parenthesised select.
QString CatalogColumnsSql();
// The catalogue's tables (the columns, the database's collation, other schemas' columns), made
// when missing; throws when they cannot be made.
void PrepareCatalog(sqlite3 *aDb);
QString DatabaseCollation(sqlite3 *aDb);
// The collations the substitute knows (Chinese_PRC_*, Chinese_Taiwan_*, Latin1_General_*,
// SQL_Latin1_General_*), their code page as COLLATIONPROPERTY gives it (0 for any other).
bool KnownCollation(const QString &aCollation);
int CollationCodePage(const QString &aCollation);
// A non-N literal as the server keeps it under aCollation, by the substitute's own iconv: what the
// code page lacks is '?' (one per UTF-16 unit without _SC).
QString ServerText(const QString &aText, const QString &aCollation);

} // namespace testsupport::fakebo
