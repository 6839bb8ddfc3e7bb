#include "tests/support/FakeBackOffice.h"

#include "sync/SqliteConnection.h"
#include "tests/support/FakeUpgradeShapes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <thread>
#include <stdexcept>

namespace testsupport {

struct FakeBackOffice::TState
{
    mutable std::mutex Lock;
    QString File;
    const os::Clock *Clock = nullptr;
    bool Down = false;
    bool StateCheckFails = false;
    int Generation = 0;
    std::thread::id DroppedOn; // the thread of the last DropConnections
    QStringList Batches;
    QString LastLogin;
    std::map<QString, std::pair<int, TFunction>> Functions; // lower-case name
};

namespace {

const QString kPrefix = QStringLiteral("[FreeTDS][SQL Server]");

// A shape the substitute does not know: the batch fails and so does the running test.
struct UnknownShape : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void unknown(const QString &aWhat)
{
    throw UnknownShape(aWhat.toStdString());
}

struct Tok
{
    enum Kind { Word, Str, Num, Punct } K;
    QString T;
    QString Low() const { return T.toLower(); }
    bool Is(const char *aText) const { return K != Str && T.compare(QLatin1String(aText), Qt::CaseInsensitive) == 0; }
};

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

std::vector<Tok> lex(const QString &s)
{
    std::vector<Tok> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    unknown(QStringLiteral("unterminated string literal"));
                if (s[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            out.push_back({Tok::Str, s.mid(i, j - i + 1)});
            i = j + 1;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Tok::Num, s.mid(i, j - i)});
            i = j;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(s[j]))
                ++j;
            if (j < n && s[j] == QLatin1Char('\'') && j - i == 1 && (c == QLatin1Char('N') || c == QLatin1Char('n')))
                unknown(QStringLiteral("N'' literal"));
            out.push_back({Tok::Word, s.mid(i, j - i)});
            i = j;
        } else if ((c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*'))) {
            unknown(QStringLiteral("comment"));
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            unknown(QStringLiteral("quoted name ") + c);
        } else {
            QString p(c);
            if (i + 1 < n) {
                const QString two = s.mid(i, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                    two == QLatin1String("!="))
                    p = two;
            }
            out.push_back({Tok::Punct, p});
            i += p.size();
        }
    }
    return out;
}

// Words that may stand before "(" without being a function call.
bool keywordBeforeParen(const QString &w)
{
    static const QStringList k = {"and", "or",   "not",     "in",   "exists", "values", "where",
                                  "on",  "from", "select",  "as",   "when",   "then",   "else",
                                  "is",  "like", "between", "join", "union",  "all",    "set"};
    return k.contains(w);
}

bool knownFunction(const QString &w)
{
    static const QStringList f = {"count",    "sum", "min",   "max",   "avg",   "ifnull",
                                  "coalesce", "abs", "upper", "lower", "right", "getdate"};
    return f.contains(w);
}

// Words of T-SQL that the substitute has no translation for.
bool unknownWord(const QString &w)
{
    static const QStringList u = {"top",    "nolock", "with", "declare",     "begin", "end",   "exec",     "execute",
                                  "output", "merge",  "tran", "transaction", "go",    "print", "raiserror"};
    return u.contains(w) || w.startsWith(QLatin1Char('@')) || w.startsWith(QLatin1Char('#'));
}

struct Node
{
    bool IsIf = false;
    bool Negate = false;
    QString Sql; // a simple statement, or the condition's subquery
    bool IsSelect = false;
    std::unique_ptr<Node> Then, Else; // if: the branches
};

class Parser
{
public:
    Parser(std::vector<Tok> aToks, const FakeBackOffice::TState &aState)
        : FT(std::move(aToks))
        , FState(aState)
    {}

    std::vector<std::unique_ptr<Node>> Batch()
    {
        std::vector<std::unique_ptr<Node>> out;
        while (FP < FT.size()) {
            if (FT[FP].Is(";")) {
                ++FP;
                continue;
            }
            out.push_back(Statement());
        }
        return out;
    }

private:
    std::unique_ptr<Node> Statement()
    {
        if (FP >= FT.size())
            unknown(QStringLiteral("a statement is missing at the end"));
        auto node = std::make_unique<Node>();
        const QString head = FT[FP].Low();
        if (head == QLatin1String("if")) {
            ++FP;
            node->IsIf = true;
            if (FP < FT.size() && FT[FP].Is("not")) {
                node->Negate = true;
                ++FP;
            }
            if (!(FP + 1 < FT.size() && FT[FP].Is("exists") && FT[FP + 1].Is("(")))
                unknown(QStringLiteral("if without exists(...)"));
            FP += 2;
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
            std::vector<Tok> sub(FT.begin() + long(start), FT.begin() + long(FP - 1));
            if (sub.empty() || !sub.front().Is("select"))
                unknown(QStringLiteral("exists without select"));
            node->Sql = Translate(sub);
            node->Then = Statement();
            if (FP < FT.size() && FT[FP].Is("else")) {
                ++FP;
                node->Else = Statement();
            }
            return node;
        }
        if (head != QLatin1String("select") && head != QLatin1String("insert") && head != QLatin1String("update") &&
            head != QLatin1String("delete"))
            unknown(QStringLiteral("statement ") + FT[FP].T);
        const size_t start = FP++;
        int depth = 0;
        bool selectTaken = head == QLatin1String("select");
        while (FP < FT.size()) {
            const Tok &t = FT[FP];
            if (t.Is("("))
                ++depth;
            else if (t.Is(")"))
                --depth;
            else if (depth == 0 && t.K == Tok::Word) {
                const QString w = t.Low();
                if (w == QLatin1String("if") || w == QLatin1String("else") || w == QLatin1String("insert") ||
                    w == QLatin1String("update") || w == QLatin1String("delete"))
                    break;
                if (w == QLatin1String("select")) {
                    const bool afterUnion = FT[FP - 1].Is("union") || FT[FP - 1].Is("all");
                    if (!afterUnion && (selectTaken || head != QLatin1String("insert")))
                        break;
                    selectTaken = true;
                }
            } else if (depth == 0 && t.Is(";"))
                break;
            ++FP;
        }
        std::vector<Tok> toks(FT.begin() + long(start), FT.begin() + long(FP));
        node->IsSelect = head == QLatin1String("select");
        node->Sql = Translate(toks);
        return node;
    }

    QString Translate(const std::vector<Tok> &t) const
    {
        QStringList out;
        for (size_t i = 0; i < t.size(); ++i) {
            const Tok &k = t[i];
            const bool paren = i + 1 < t.size() && t[i + 1].Is("(");
            if (k.K == Tok::Punct && k.T == QLatin1String("+") &&
                ((i > 0 && t[i - 1].K == Tok::Str) || (i + 1 < t.size() && t[i + 1].K == Tok::Str)))
                unknown(QStringLiteral("\"+\" joining texts"));
            if (k.K != Tok::Word) {
                out << k.T;
                continue;
            }
            const QString w = k.Low();
            if (unknownWord(w))
                unknown(QStringLiteral("T-SQL word ") + k.T);
            if (w == QLatin1String("dbo") && i + 2 < t.size() && t[i + 1].Is(".") && t[i + 2].K == Tok::Word) {
                const QString name = t[i + 2].Low();
                i += 2;
                if (i + 1 < t.size() && t[i + 1].Is("(")) {
                    std::lock_guard<std::mutex> g(FState.Lock);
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
                    out << QStringLiteral("tsql_right");
                    continue;
                }
                const bool tableName = prev == QLatin1String("into") || prev == QLatin1String("from") ||
                                       prev == QLatin1String("update") || prev == QLatin1String("join");
                if (!tableName && !keywordBeforeParen(w) && !knownFunction(w))
                    unknown(QStringLiteral("function ") + k.T);
            }
            out << k.T;
        }
        return out.join(QLatin1Char(' '));
    }

    std::vector<Tok> FT;
    const FakeBackOffice::TState &FState;
    size_t FP = 0;
};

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
    const auto *f = static_cast<const FakeBackOffice::TFunction *>(sqlite3_user_data(ctx));
    QVariantList args;
    for (int i = 0; i < argc; ++i)
        args << fromValue(argv[i]);
    setResult(ctx, (*f)(args));
}

void rightFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = fromValue(argv[0]).toString();
    setResult(ctx, s.right(qMax(0, sqlite3_value_int(argv[1]))));
}

void getdateFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *clock = static_cast<const os::Clock *>(sqlite3_user_data(ctx));
    setResult(ctx, clock->Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

class FakeConnection : public vantora::IConnection
{
public:
    explicit FakeConnection(std::shared_ptr<FakeBackOffice::TState> aState)
        : FState(std::move(aState))
    {}

    bool Connected() override
    {
        std::lock_guard<std::mutex> g(FState->Lock);
        if (FState->StateCheckFails)
            throw std::runtime_error("[FreeTDS][SQL Server]Communication link failure");
        if (FInner.Connected() && FGeneration != FState->Generation) {
            QString ignored;
            FInner.Close(ignored);
        }
        return FInner.Connected();
    }

    bool Open(QString &aErro) override
    {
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
        FInner.AddParam(QStringLiteral("Database"), FState->File);
        if (!FInner.Open(aErro))
            return false;
        sqlite3 *db = FInner.Handle();
        sqlite3_exec(db, "pragma synchronous=off", nullptr, nullptr,
                     nullptr); // a test database need not survive a crash
        sqlite3_create_function_v2(db, "tsql_right", 2, SQLITE_UTF8, nullptr, rightFunction, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8,
                                   const_cast<os::Clock *>(FState->Clock ? FState->Clock : &os::Clock::System()),
                                   getdateFunction, nullptr, nullptr, nullptr);
        for (auto &[name, fn] : FState->Functions)
            sqlite3_create_function_v2(db, ("dbo_" + name.toStdString()).c_str(), fn.first, SQLITE_UTF8, &fn.second,
                                       callFunction, nullptr, nullptr, nullptr);
        FGeneration = FState->Generation;
        FState->LastLogin = Param(QStringLiteral("Server")) + QLatin1Char('|') + Param(QStringLiteral("User_Name")) +
                            QLatin1Char('|') + Param(QStringLiteral("Database"));
        return true;
    }

    bool Close(QString &aErro) override { return FInner.Close(aErro); }

    bool Exec(const QString &aSql, QString &aErro) override { return Run(aSql, nullptr, aErro); }
    bool Query(const QString &aSql, vantora::TKvMemTable &aData, QString &aErro) override
    {
        return Run(aSql, &aData, aErro);
    }
    QString ErrorPrefix() const override { return kPrefix; }

protected:
    void ParamsChanging() override
    {
        QString ignored;
        FInner.Close(ignored);
    }

private:
    bool Run(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro)
    {
        {
            std::lock_guard<std::mutex> g(FState->Lock);
            FState->Batches << aSql;
        }
        if (!Connected()) {
            aErro = kPrefix + QStringLiteral("connection is closed");
            return false;
        }
        bool ok = false;
        if (!FakeUpgradeShapes::Run(
                FInner.Handle(), aSql,
                [this](const QString &s, vantora::TKvMemTable *d, QString &e) { return Shapes(s, d, e); }, ok, aErro))
            ok = Shapes(aSql, aData, aErro);
        // Dropped while the batch ran: the server's session is gone, and so is its answer.
        std::lock_guard<std::mutex> g(FState->Lock);
        if (FGeneration != FState->Generation && FState->DroppedOn == std::this_thread::get_id()) {
            QString ignored;
            FInner.Close(ignored);
            aErro = kPrefix + QStringLiteral("Communication link failure");
            return false;
        }
        return ok;
    }

    bool Shapes(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro)
    {
        try {
            const auto nodes = Parser(lex(aSql), *FState).Batch();
            bool taken = false;
            for (const auto &n : nodes)
                if (!RunNode(*n, aData, taken, aErro))
                    return false;
            if (aData && !taken) {
                aErro = kPrefix + QStringLiteral("the batch returned no result set");
                return false;
            }
            return true;
        } catch (const UnknownShape &e) {
            aErro = QStringLiteral("[FakeBackOffice]unknown T-SQL shape: ") + QString::fromStdString(e.what());
            ADD_FAILURE() << "The substitute back office does not know this T-SQL shape (" << e.what() << "):\n"
                          << aSql.toStdString();
            return false;
        }
    }

    bool RunNode(const Node &aNode, vantora::TKvMemTable *aData, bool &aTaken, QString &aErro)
    {
        if (aNode.IsIf) {
            vantora::TKvMemTable r;
            if (!Sqlite(QStringLiteral("select exists(") + aNode.Sql + QStringLiteral(")"), &r, aErro))
                return false;
            const bool hit = r.Value(0, 0).toLongLong() != 0;
            const Node *branch = hit != aNode.Negate ? aNode.Then.get() : aNode.Else.get();
            return !branch || RunNode(*branch, aData, aTaken, aErro);
        }
        if (aNode.IsSelect && aData && !aTaken) {
            aTaken = true;
            return Sqlite(aNode.Sql, aData, aErro);
        }
        return Sqlite(aNode.Sql, nullptr, aErro);
    }

    bool Sqlite(const QString &aSql, vantora::TKvMemTable *aData, QString &aErro)
    {
        const bool ok = aData ? FInner.Query(aSql, *aData, aErro) : FInner.Exec(aSql, aErro);
        if (!ok)
            aErro.replace(FInner.ErrorPrefix(), kPrefix);
        return ok;
    }

    std::shared_ptr<FakeBackOffice::TState> FState;
    vantora::SqliteConnection FInner;
    int FGeneration = -1;
};

} // namespace

FakeBackOffice::FakeBackOffice(const os::Clock *aClock)
    : FState(std::make_shared<TState>())
{
    FState->File = FDir.filePath(QStringLiteral("backoffice.db"));
    FState->Clock = aClock;
}

FakeBackOffice::~FakeBackOffice() = default;

std::unique_ptr<vantora::IConnection> FakeBackOffice::NewConnection()
{
    return std::make_unique<FakeConnection>(FState);
}

void FakeBackOffice::Seed(const QString &aSqliteSql)
{
    vantora::SqliteConnection c;
    c.AddParam(QStringLiteral("Database"), FState->File);
    QString erro;
    if (!c.Open(erro) || !c.Exec(aSqliteSql, erro))
        ADD_FAILURE() << "seeding the substitute back office failed: " << erro.toStdString();
}

vantora::TKvMemTable FakeBackOffice::Rows(const QString &aSqliteSql)
{
    vantora::SqliteConnection c;
    c.AddParam(QStringLiteral("Database"), FState->File);
    vantora::TKvMemTable t;
    QString erro;
    if (!c.Open(erro) || !c.Query(aSqliteSql, t, erro))
        ADD_FAILURE() << "reading the substitute back office failed: " << erro.toStdString();
    return t;
}

void FakeBackOffice::AddFunction(const QString &aName, int aArgs, TFunction aFunction)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->Functions[aName.toLower()] = {aArgs, std::move(aFunction)};
    ++FState->Generation; // connections reopen to see it
}

void FakeBackOffice::SetDown(bool aDown)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->Down = aDown;
}

void FakeBackOffice::DropConnections()
{
    std::lock_guard<std::mutex> g(FState->Lock);
    ++FState->Generation;
    FState->DroppedOn = std::this_thread::get_id();
}

void FakeBackOffice::SetStateCheckFails(bool aFail)
{
    std::lock_guard<std::mutex> g(FState->Lock);
    FState->StateCheckFails = aFail;
}

QStringList FakeBackOffice::Batches() const
{
    std::lock_guard<std::mutex> g(FState->Lock);
    return FState->Batches;
}

QString FakeBackOffice::LastLogin() const
{
    std::lock_guard<std::mutex> g(FState->Lock);
    return FState->LastLogin;
}

} // namespace testsupport
