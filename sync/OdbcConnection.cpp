/*
 * Runs SQL Server sessions over ODBC with one environment handle, kept until destruction, and at
 * most one connection handle, FDbc, which is null while closed. Open finds a named instance's
 * port, logs in and rewords a failed login for the user. Exec and Query run on a short-lived Stmt
 * that gathers SQLSTATEs and server message numbers; FailureOf turns these into a TAnswer, and
 * Failed also closes a link that is lost. Transactions switch autocommit off at the start and on
 * again at the end. Statements do not connect by themselves: before Open they answer NoSession.
 */
#include "sync/OdbcConnection.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvDateTime.h"
#include "sync/SqlServerLocator.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <chrono>
#include <vector>

// wide and fromWide move UTF-16 units across unchanged, and fromWide casts the pointer, so both
// depend on this size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

namespace vantora {
namespace {

using K = TKvMemTable::TFieldKind;

std::vector<SQLWCHAR> wide(const QString &aText)
{
    // The extra element is the terminating zero that SQL_NTS relies on; an empty text still gives
    // a one-element buffer with a valid data pointer.
    std::vector<SQLWCHAR> w(size_t(aText.size()) + 1, 0);
    for (qsizetype i = 0; i < aText.size(); ++i)
        w[size_t(i)] = SQLWCHAR(aText[i].unicode());
    return w;
}

QString fromWide(const SQLWCHAR *aText, qsizetype aLen)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(aText), aLen);
}

// Every diagnostic record of the handle, one a line. The driver manager's tag in front of the
// driver's own is dropped, so the server's messages start with the driver's prefix.
QString diagnostics(SQLSMALLINT aType, SQLHANDLE aHandle, QString *aStates = nullptr, QList<int> *aNatives = nullptr)
{
    // Records are read from 1 up until the call stops succeeding. aStates collects text such as
    // "42000 01000 ", and both lists are appended to, so repeated calls on one Stmt accumulate.
    QStringList lines;
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR msg[2048];
        SQLSMALLINT len = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(aType, aHandle, rec, state, &native, msg, SQLSMALLINT(std::size(msg)), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (aStates)
            *aStates += fromWide(state, 5) + QLatin1Char(' ');
        if (aNatives)
            aNatives->append(int(native));
        // len is the full length of the message even when it was cut to fit, so it is capped at
        // 2047, the units msg holds before its zero.
        QString line = fromWide(msg, qMin<qsizetype>(len, qsizetype(std::size(msg)) - 1));
        // The ten characters of "[unixODBC]" go, so the line begins with "[FreeTDS]".
        if (line.startsWith(QLatin1String("[unixODBC][FreeTDS]")))
            line.remove(0, 10);
        lines << line;
    }
    if (lines.isEmpty())
        return QStringLiteral("[ODBC]unknown error");
    return lines.join(QLatin1Char('\n'));
}

// Separators, braces, equals signs and outer blanks would be misread or trimmed in a bare value.
// An empty value stays bare, as in "PWD=;".
bool needsBraces(const QString &aValue)
{
    if (aValue.isEmpty())
        return false;
    if (aValue.front().isSpace() || aValue.back().isSpace())
        return true;
    for (const QChar c : aValue)
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('='))
            return true;
    return false;
}

QString attr(const QString &aName, const QString &aValue)
{
    if (!needsBraces(aValue))
        return aName + QLatin1Char('=') + aValue + QLatin1Char(';');
    // Inside braces only the closing one needs escaping, by doubling: the value a;b}c is written
    // as {a;b}}c}.
    QString v = aValue;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return aName + QLatin1String("={") + v + QLatin1String("};");
}

// Picks both the column's kind in the table and the C type readValue asks for. Decimals become
// doubles, so digits beyond a double's precision are rounded. Types not listed are fetched as text
// converted by the driver.
K kindOf(SQLSMALLINT aType)
{
    switch (aType) {
    case SQL_BIT:
        return K::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
        return K::Integer;
    case SQL_BIGINT:
        return K::Int64;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return K::Float;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
        return K::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return K::Blob;
    default:
        return K::String;
    }
}

// Owns one statement handle and frees it on scope exit, closing any open cursor with it. Copying
// is disabled because two owners would free the same handle.
class Stmt
{
public:
    explicit Stmt(SQLHDBC aDbc) { SQLAllocHandle(SQL_HANDLE_STMT, aDbc, &FH); }
    ~Stmt()
    {
        if (FH)
            SQLFreeHandle(SQL_HANDLE_STMT, FH);
    }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    SQLHSTMT H() const { return FH; }
    // Reading the text also records the states and numbers, which is why they are mutable. A
    // failure whose text is not read through here reaches FailureOf without any codes.
    QString Erro() const { return diagnostics(SQL_HANDLE_STMT, FH, &States, &Natives); }
    mutable QString States;     // SQLSTATEs of the failures read so far
    mutable QList<int> Natives; // and the server's message numbers

private:
    SQLHSTMT FH = nullptr;
};

// ODBC 3 answers SQL_NO_DATA for an UPDATE or DELETE that touched no row, which is a success here.
bool ok(SQLRETURN aRc)
{
    return SQL_SUCCEEDED(aRc) || aRc == SQL_NO_DATA;
}

// Later statements of a batch report their errors only when their result is reached.
bool drain(const Stmt &aStmt, QString &aErro)
{
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(aStmt.H());
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            aErro = aStmt.Erro();
            return false;
        }
    }
}

// A long value piece by piece into aBuf, aTake called after each piece with aInd set; the last
// call's result, or SQL_SUCCESS once the driver has no more.
template<class TBuf, class TTake>
SQLRETURN readPieces(const Stmt &aStmt, SQLUSMALLINT aCol, SQLSMALLINT aCType, TBuf &aBuf, SQLLEN &aInd, TTake &&aTake)
{
    SQLRETURN rc;
    // The driver answers SQL_SUCCESS_WITH_INFO while more is left and SQL_SUCCESS with the last
    // piece. aBuf is a reference to an array, so sizeof gives its whole size and not that of a
    // pointer. A null value returns before aTake, leaving aInd for the caller to test.
    while ((rc = SQLGetData(aStmt.H(), aCol, aCType, aBuf, sizeof aBuf, &aInd)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc) || aInd == SQL_NULL_DATA)
            return rc;
        aTake();
        if (rc == SQL_SUCCESS)
            return rc;
    }
    return SQL_SUCCESS;
}

// Reads one column of the current row. Each case stores a value first and the null test after the
// switch replaces it, so a null integer ends as an empty QVariant and not as 0.
bool readValue(const Stmt &aStmt, SQLUSMALLINT aCol, K aKind, QVariant &aValue, QString &aErro)
{
    SQLLEN ind = 0;
    SQLRETURN rc;
    switch (aKind) {
    case K::Boolean: {
        unsigned char v = 0;
        rc = SQLGetData(aStmt.H(), aCol, SQL_C_BIT, &v, 0, &ind);
        aValue = bool(v);
        break;
    }
    case K::Integer: {
        SQLINTEGER v = 0;
        rc = SQLGetData(aStmt.H(), aCol, SQL_C_SLONG, &v, 0, &ind);
        aValue = int(v);
        break;
    }
    case K::Int64: {
        SQLBIGINT v = 0;
        rc = SQLGetData(aStmt.H(), aCol, SQL_C_SBIGINT, &v, 0, &ind);
        aValue = QVariant::fromValue<qint64>(v);
        break;
    }
    case K::Float: {
        double v = 0;
        rc = SQLGetData(aStmt.H(), aCol, SQL_C_DOUBLE, &v, 0, &ind);
        aValue = v;
        break;
    }
    case K::DateTime: {
        SQL_TIMESTAMP_STRUCT v{};
        rc = SQLGetData(aStmt.H(), aCol, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &ind);
        // fraction counts nanoseconds and QTime takes milliseconds: 123000000 becomes 123.
        aValue = QVariant::fromValue(TDateTime::FromDate(QDate(v.year, v.month, v.day),
                                                         QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000))));
        break;
    }
    case K::Blob: {
        QByteArray all;
        char buf[8192];
        // ind is what was left before this call, not what the call delivered. A value of 20000
        // bytes reports 20000, 11808 and 3616, and the pieces taken are 8192, 8192 and 3616.
        rc = readPieces(aStmt, aCol, SQL_C_BINARY, buf, ind, [&] {
            const SQLLEN got = (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf)) ? SQLLEN(sizeof buf) : ind;
            all.append(buf, qsizetype(got));
        });
        aValue = all;
        break;
    }
    case K::String:
    default: {
        QString all;
        SQLWCHAR buf[4096];
        rc = readPieces(aStmt, aCol, SQL_C_WCHAR, buf, ind, [&] {
            // ind counts bytes while got counts UTF-16 units. For 5000 units the first call
            // reports 10000 bytes and 4095 units are taken; the second reports 1810 bytes and the
            // remaining 905 follow.
            const qsizetype room = qsizetype(std::size(buf)) - 1; // the driver ends each piece with a zero
            const qsizetype got = (ind == SQL_NO_TOTAL || ind / qsizetype(sizeof(SQLWCHAR)) > room)
                                      ? room
                                      : ind / qsizetype(sizeof(SQLWCHAR));
            all += fromWide(buf, got);
        });
        aValue = all;
        break;
    }
    }
    if (!SQL_SUCCEEDED(rc)) {
        aErro = aStmt.Erro();
        return false;
    }
    if (ind == SQL_NULL_DATA)
        aValue = QVariant();
    return true;
}

// Connection exceptions (class 08) and a timed-out link leave no usable session behind.
bool linkLost(const QString &aStates)
{
    for (const QString &st : aStates.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (st.startsWith(QLatin1String("08")) || st == QLatin1String("HYT01"))
            return true;
    return false;
}

// A missing, non-numeric, zero or negative parameter gives 0, which callers take as "no time-out
// set".
SQLULEN seconds(const IConnection &aConn, const char *aName)
{
    bool ok = false;
    const int v = aConn.Param(QString::fromLatin1(aName)).toInt(&ok);
    return ok && v > 0 ? SQLULEN(v) : 0;
}

bool fetch(const Stmt &st, SQLULEN aTimeout, const QString &aSql, TKvMemTable &aData, QString &aErro)
{
    // The limit has to be on the handle before execution; at 0 the driver's default is left alone.
    if (const SQLULEN t = aTimeout)
        SQLSetStmtAttr(st.H(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(t), 0);
    auto sql = wide(aSql);
    SQLRETURN rc = SQLExecDirectW(st.H(), sql.data(), SQL_NTS);
    if (!ok(rc)) {
        aErro = st.Erro();
        return false;
    }
    // Row counts of statements before the query come first.
    SQLSMALLINT cols = 0;
    // A batch such as an INSERT followed by a SELECT first yields a result without columns, so
    // results are skipped until one has some. If the column count cannot be read the loop ends
    // with cols at 0, and the check below reports it.
    while (SQL_SUCCEEDED(SQLNumResultCols(st.H(), &cols)) && cols == 0) {
        rc = SQLMoreResults(st.H());
        if (rc == SQL_NO_DATA) {
            aErro = QStringLiteral("[ODBC]query returned no result set");
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) {
            aErro = st.Erro();
            return false;
        }
    }
    if (cols <= 0) {
        aErro = st.Erro();
        return false;
    }
    // Rows are gathered in a local table and moved to aData only after everything has succeeded,
    // so a failure halfway leaves the caller's table as it was.
    TKvMemTable data;
    std::vector<K> kinds;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(st.H(), c, name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size,
                                           &digits, &nullable))) {
            aErro = st.Erro();
            return false;
        }
        kinds.push_back(kindOf(type));
        // The reported length may exceed the buffer for a long column name, hence the cap at 255
        // units.
        data.AddField(fromWide(name, qMin<qsizetype>(nameLen, qsizetype(std::size(name)) - 1)), kinds.back());
    }
    while ((rc = SQLFetch(st.H())) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc)) {
            aErro = st.Erro();
            return false;
        }
        const int row = data.Append();
        // Columns are read in ascending order, which SQLGetData demands of drivers without the
        // any-order extension. ODBC numbers them from 1, the table and kinds from 0.
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
            QVariant v;
            if (!readValue(st, c, kinds[c - 1], v, aErro))
                return false;
            data.SetValue(row, c - 1, v);
        }
    }
    // An error raised after the SELECT in the same batch surfaces only here, and it turns the
    // whole query into a failure even though the rows were read.
    if (!drain(st, aErro))
        return false;
    data.Open();
    aData = std::move(data);
    return true;
}

// The calls that need the link: true, with the text, when it is closed (no session).
bool closed(const void *aDbc, QString &aErro)
{
    if (aDbc)
        return false;
    aErro = QStringLiteral("[ODBC]connection is closed");
    return true;
}

// The server gave the statement up for the moment, not for its data: a deadlock victim, a lock
// or query time-out.
bool transient(const QString &aStates, const QList<int> &aNatives)
{
    // Either source is enough: an SQLSTATE or the server's message number, 1205 for a deadlock
    // victim and 1222 for a lock request that timed out.
    for (const QString &st : aStates.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (st == QLatin1String("40001") || st == QLatin1String("HYT00"))
            return true;
    return aNatives.contains(1205) || aNatives.contains(1222);
}

// ---- why a login failed, in the user's words ----

QString S(const char *aText)
{
    return QString::fromUtf8(aText);
}

QString unknownHost(const TSqlServerAddress &aWhere)
{
    return S("找不到服务器 ") + aWhere.Host + S("：请检查服务器地址");
}

// Words the outcomes of the port look-up, which happens before any login, so there are no ODBC
// diagnostics to draw on and aDetail is used only for outcomes without a wording of their own.
QString instanceFailure(const TSqlServerAddress &aWhere, TReach aReach, int aSeconds, const QString &aDetail)
{
    switch (aReach) {
    case TReach::NoAnswer:
        return aWhere.Place(0) + S(" 在 ") + QString::number(aSeconds) +
               S(" 秒内没有应答：请检查服务器地址和实例名、服务器上的 SQL Server Browser "
                 "服务是否已启动、防火墙是否放行 UDP "
                 "1434 端口，或在服务器地址中写明端口（服务器,端口）");
    case TReach::Refused:
        return S("服务器 ") + aWhere.Host + S(" 上没有运行 SQL Server Browser 服务，查不到实例 ") + aWhere.Instance +
               S(" 的端口：请启动该服务，或在服务器地址中写明端口（服务器,端口）");
    case TReach::NoTcp:
        return aWhere.Place(0) + S(" 没有启用 TCP/IP 连接：请在 SQL Server 配置管理器中启用它");
    case TReach::HostUnknown:
        return unknownHost(aWhere);
    default:
        return S("查询") + aWhere.Place(0) + S(" 的端口失败：") + aDetail;
    }
}

// Empty when the failure is not the server's (the driver manager's own, a missing driver).
QString loginFailure(const IConnection &aConn, const TSqlServerAddress &aWhere, int aInstancePort,
                     const QString &aStates, const QList<int> &aNatives, bool aWholeTime, int aSeconds)
{
    // States are in record order, so this tests the first one. IM codes, such as IM002 for an
    // unknown data source or driver, are the driver manager's, and the empty result makes Open
    // show the driver's text alone.
    if (aStates.startsWith(QLatin1String("IM")))
        return QString();
    const QString at = aWhere.Place(aInstancePort);
    const QString user = aConn.Param(QStringLiteral("User_Name"));
    // A server message number proves that the server was reached, so these cases are settled
    // before any guess about the network.
    if (aNatives.contains(18456) || aNatives.contains(18452))
        return at + S(" 拒绝了登录：登录名 ") + user + S(" 或其密码不对");
    if (aNatives.contains(4060) || aNatives.contains(911))
        return at + S(" 上没有数据库 ") + aConn.Param(QStringLiteral("Database")) + S("，或登录名 ") + user +
               S(" 无权打开它");
    const QString noAnswer = at + S(" 在 ") + QString::number(aSeconds) + S(" 秒内没有应答");
    // A login that took the whole time-out met silence, whether at the port or beyond it.
    if (aWholeTime)
        return noAnswer + S("：请检查服务器地址和端口、网络和防火墙");
    // A port written in the address wins over the looked-up one, and SQL Server's usual 1433
    // serves when neither is known.
    const int port = aWhere.Port > 0 ? aWhere.Port : aInstancePort > 0 ? aInstancePort : 1433;
    QString detail;
    // The driver's diagnostics do not separate these causes well enough, so a plain TCP connection
    // is tried to see how far one gets. This runs only after a failed login and adds its own wait
    // to it.
    switch (ProbeTcp(aWhere.Host, port, 2000, detail)) {
    case TReach::Refused:
        return at + S(" 拒绝连接：该端口上没有 SQL Server 在监听，请检查端口、SQL Server 服务是否已启动、是否已启用 "
                      "TCP/IP");
    case TReach::NoAnswer:
        return noAnswer + S("：请检查服务器地址和端口、网络和防火墙");
    case TReach::HostUnknown:
        return unknownHost(aWhere);
    case TReach::Answered:
        return at + S(" 接受了连接，但登录没有完成：请检查该端口上是否是 SQL Server");
    default:
        return S("连不上") + at + S("：") + detail;
    }
}

} // namespace

OdbcConnection::OdbcConnection(QString aDriver)
    : FDriver(std::move(aDriver))
{}

// The connection goes before the environment, because ODBC refuses to free an environment that
// still has connections.
OdbcConnection::~OdbcConnection()
{
    QString ignored;
    Close(ignored);
    if (FEnv)
        SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
}

bool OdbcConnection::Connected()
{
    if (!FDbc)
        return false;
    // Asks for the driver's last known state of the link. If the attribute cannot be read the link
    // counts as alive; if it is dead the handle is closed here, so this query can change the
    // object's state.
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(FDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE) {
        QString ignored;
        Close(ignored);
        return false;
    }
    return true;
}

// The order matters when one failure carries several codes: "40001 08S01" is a lost session, since
// retrying on a dead link would be useless. Whatever matches no group, including a failure without
// codes, is Refused.
TAnswer OdbcConnection::FailureOf(const QString &aStates, const QList<int> &aNatives)
{
    if (linkLost(aStates))
        return TAnswer::NoSession;
    if (transient(aStates, aNatives))
        return TAnswer::Transient;
    if (aNatives.contains(2627) || aNatives.contains(2601))
        return TAnswer::DuplicateKey;
    return TAnswer::Refused;
}

// Callers must have freed their statements and copied the diagnostics first, since a lost session
// closes FDbc here. The closing error is dropped so that the original one stays in the caller's
// text.
TAnswer OdbcConnection::Failed(const QString &aStates, const QList<int> &aNatives)
{
    const TAnswer failure = FailureOf(aStates, aNatives);
    if (FDbc && failure == TAnswer::NoSession) {
        QString ignored;
        Close(ignored);
    }
    return failure;
}

// Open returns at once while FDbc is set, so the old session must go for changed parameters to
// take effect.
void OdbcConnection::ParamsChanging()
{
    QString ignored;
    Close(ignored);
}

QString OdbcConnection::ConnectionString(const IConnection &aParams, const QString &aDriver, int aInstancePort)
{
    QString server = aParams.Param(QStringLiteral("Server"));
    QString port;
    // "db1,1450" becomes SERVER=db1 and PORT=1450.
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    // With a looked-up port the instance name is cut off, since the port alone identifies the
    // instance: "db1\SALES" with 50123 gives SERVER=db1 and PORT=50123.
    if (aInstancePort > 0) {
        server = TSqlServerAddress::Parse(server).Host;
        port = QString::number(aInstancePort);
    }
    // The driver's name is always braced.
    QString s = QStringLiteral("DRIVER={") + QString(aDriver).replace(QLatin1Char('}'), QLatin1String("}}")) +
                QStringLiteral("};");
    s += attr(QStringLiteral("SERVER"), server);
    if (!port.isEmpty())
        s += attr(QStringLiteral("PORT"), port);
    s += attr(QStringLiteral("UID"), aParams.Param(QStringLiteral("User_Name")));
    s += attr(QStringLiteral("PWD"), aParams.Param(QStringLiteral("Password")));
    s += attr(QStringLiteral("DATABASE"), aParams.Param(QStringLiteral("Database")));
    s += QStringLiteral("ClientCharset=UTF-8;");
    // A pinned protocol version: the driver's version probing waits without a time-out for a
    // host that accepts and never answers.
    s += QStringLiteral("TDS_Version=7.3;");
    return s;
}

// Does nothing when already open. FDbc is set only after a successful login, so a failure leaves
// the object closed and ready for another try.
bool OdbcConnection::Open(QString &aErro)
{
    if (FDbc)
        return true;
    if (!FEnv) {
        SQLHENV env = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
            aErro = QStringLiteral("[ODBC]the driver manager cannot be initialised");
            return false;
        }
        // The ODBC version must be declared before a connection handle can be allocated from the
        // environment.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        FEnv = env;
    }
    const auto start = std::chrono::steady_clock::now();
    const int timeout = int(seconds(*this, "LoginTimeout"));
    const TSqlServerAddress where = TSqlServerAddress::Parse(Param(QStringLiteral("Server")));
    // A named instance's port is asked here, within the login time-out: the driver's own look-up
    // ignores it. Without a time-out the look-up still ends, at the default's 15 s: a browser that
    // has not answered by then will not.
    int instancePort = 0;
    // Skipped when the address names a port, since there is nothing left to look up.
    if (!where.Instance.isEmpty() && where.Port == 0) {
        QString detail;
        const int wait = timeout > 0 ? timeout : 15;
        const TReach r = LookupInstancePort(where.Host, where.Instance, wait * 1000, instancePort, detail);
        if (r != TReach::Answered) {
            aErro = instanceFailure(where, r, wait, detail);
            return false;
        }
    }
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &dbc))) {
        aErro = diagnostics(SQL_HANDLE_ENV, FEnv);
        return false;
    }
    // The look-up's time comes off the login's share. With a time-out of 15 s and 4.6 s spent,
    // whole seconds are counted and 11 remain. The floor of 1 matters because 0 would mean waiting
    // without limit. The attribute must be set before connecting.
    if (timeout > 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        const SQLULEN left = SQLULEN(qMax<qint64>(1, timeout - spent.count()));
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(left), 0);
    }
    auto cs = wide(ConnectionString(*this, FDriver, instancePort));
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, cs.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        QString states;
        QList<int> natives;
        // Diagnostics live in the handle, so they are read before it is freed.
        const QString driver = diagnostics(SQL_HANDLE_DBC, dbc, &states, &natives);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        // Measured from before the port look-up, with 300 ms of slack for a driver that gives up
        // slightly early: at 15 s the mark is 14.7 s.
        const bool wholeTime =
            timeout > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout * 1000 - 300);
        // The user's wording comes first and the driver's text follows on the next lines, so the
        // technical detail is kept.
        const QString cause = loginFailure(*this, where, instancePort, states, natives, wholeTime, timeout);
        aErro = cause.isEmpty() ? driver : cause + QLatin1Char('\n') + driver;
        return false;
    }
    FDbc = dbc;
    return true;
}

// Closing a closed connection succeeds. A failed disconnect is reported, yet FDbc is null
// afterwards either way, so a later Open starts with a fresh handle.
bool OdbcConnection::Close(QString &aErro)
{
    if (!FDbc)
        return true;
    bool done = true;
    if (InTransaction())
        SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK); // the driver refuses to leave one open
    if (!SQL_SUCCEEDED(SQLDisconnect(FDbc))) {
        aErro = diagnostics(SQL_HANDLE_DBC, FDbc);
        done = false;
    }
    SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    FDbc = nullptr;
    return done;
}

// Shared frame of Exec and Query: aRun gets a new statement and returns whether it succeeded,
// having read the errors through Erro if not. The codes are copied out because they disappear with
// the Stmt.
template<class F>
TAnswer OdbcConnection::OnStatement(F &&aRun)
{
    QString states;
    QList<int> natives;
    bool done;
    {
        // Freed before Failed, which may close the link under it.
        Stmt st(FDbc);
        done = aRun(st);
        states = st.States;
        natives = st.Natives;
    }
    return done ? TAnswer::Done : Failed(states, natives);
}

TAnswer OdbcConnection::Exec(const QString &aSql, QString &aErro)
{
    if (closed(FDbc, aErro))
        return TAnswer::NoSession;
    return OnStatement([&](const Stmt &st) {
        if (const SQLULEN t = SQLULEN(StatementTimeout()))
            SQLSetStmtAttr(st.H(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(t), 0);
        // A named buffer, because the driver reads the text through the pointer while executing.
        auto sql = wide(aSql);
        if (!ok(SQLExecDirectW(st.H(), sql.data(), SQL_NTS))) {
            aErro = st.Erro();
            return false;
        }
        // Without going through the remaining results, an error in the second statement of a batch
        // would pass as Done.
        return drain(st, aErro);
    });
}

TAnswer OdbcConnection::Query(const QString &aSql, TKvMemTable &aData, QString &aErro)
{
    if (closed(FDbc, aErro))
        return TAnswer::NoSession;
    return OnStatement([&](const Stmt &st) { return fetch(st, SQLULEN(StatementTimeout()), aSql, aData, aErro); });
}

// Used both to begin a transaction and to return from one. Off means that the next statement opens
// a transaction which lasts until SQLEndTran.
TAnswer OdbcConnection::SetAutoCommit(bool aOn, QString &aErro)
{
    if (closed(FDbc, aErro))
        return TAnswer::NoSession;
    const SQLRETURN rc =
        SQLSetConnectAttrW(FDbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(aOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(rc))
        return TAnswer::Done;
    QString states;
    QList<int> natives;
    aErro = diagnostics(SQL_HANDLE_DBC, FDbc, &states, &natives);
    return Failed(states, natives);
}

// Ends the transaction and restores autocommit. The first error wins: trouble with the switch is
// reported only if the commit or rollback itself went through.
TAnswer OdbcConnection::EndTransaction(bool aCommit, QString &aErro)
{
    if (closed(FDbc, aErro))
        return TAnswer::NoSession;
    QString states;
    QList<int> natives;
    TAnswer answer = TAnswer::Done;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, FDbc, aCommit ? SQL_COMMIT : SQL_ROLLBACK))) {
        aErro = diagnostics(SQL_HANDLE_DBC, FDbc, &states, &natives);
        answer = states.isEmpty() ? TAnswer::Refused : Failed(states, natives);
    }
    // Back to one transaction a statement, whatever the end gave: the link is reused afterwards.
    QString erro;
    // Failed may have closed the link just above, and then there is no mode left to restore.
    if (const TAnswer on = FDbc ? SetAutoCommit(true, erro) : TAnswer::Done;
        on != TAnswer::Done && answer == TAnswer::Done) {
        aErro = erro;
        answer = on;
    }
    return answer;
}

// Nothing is sent as a BEGIN TRANSACTION of its own; ODBC starts the transaction with the next
// statement.
TAnswer OdbcConnection::DoStartTransaction(QString &aErro)
{
    return SetAutoCommit(false, aErro);
}

// On a closed link this answers NoSession, unlike a rollback, because the work cannot be claimed
// as committed.
TAnswer OdbcConnection::DoCommit(QString &aErro)
{
    return EndTransaction(true, aErro);
}

TAnswer OdbcConnection::DoRollback(QString &aErro)
{
    if (!FDbc)
        return TAnswer::Done; // the server undid it with the session
    return EndTransaction(false, aErro);
}

} // namespace vantora
