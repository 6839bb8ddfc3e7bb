/*
 * Opens the SQL Server and SQLite connections and runs SQL text over them, turning what the driver
 * answers into a result and a text for the user. A write goes through Exec and a read through
 * SqlOpen; both take the connection's lock and call CheckConn, which reopens a dropped connection
 * before the statement is sent. SqlValue, SqlCount, SqlExists and the catalogue tests build on
 * SqlOpen and keep only part of its answer. The quoting functions make the literals that callers
 * put into the SQL. These calls nest, so the lock has to be recursive.
 */
#include "sync/DMUnit.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibDateUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "os/Paths.h"
#include "sync/ColumnWidthsUtil.h"
#include "sync/OdbcConnection.h"
#include "sync/SqliteConnection.h"

#include <QFileInfo>

namespace vantora {

std::atomic<bool> SqlLogSwitch{false};
std::atomic<int> DBLoginTimeout{15};
std::atomic<int> DBQueryTimeout{300};

namespace {

void dmLog(const QString &aText)
{
    // Statements may carry values of secrets; the log never does.
    TkvLib::Log(MaskSecrets(aText), false, 9);
}

bool isSqlServer(const IConnection &aConn)
{
    // A connection without a DriverID gives an empty text here and so counts as not SQL Server.
    return aConn.Param(QStringLiteral("DriverID")).compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0;
}

QString tagged(QString aText, const IConnection &aConn, const QString &aTag)
{
    const QString prefix = aConn.ErrorPrefix();
    // An empty prefix must be passed over: replacing an empty text would insert the tag between
    // all the characters.
    if (!prefix.isEmpty())
        aText.replace(prefix, aTag);
    return aText;
}

// The session options of a new login; a login that cannot have them is closed again.
bool optionsOrClose(TDM &aDM, IConnection &c, const QString &aFail, const QStringList &aSecrets, QString &aResult)
{
    QString erro;
    if (aDM.SetConnFormatOptions(erro, &c))
        return true;
    // The close gets a text of its own, so that its outcome cannot replace the cause still held in
    // erro.
    QString ignored;
    c.Close(ignored);
    aResult = aFail + MaskCredentials(erro, aSecrets);
    return false;
}

} // namespace

QString MaskCredentials(QString aText, const QStringList &aSecrets)
{
    // With the secret "ab", "login ab failed" becomes "login *** failed". An empty one, as for a
    // login without a password, would match at every position.
    for (const QString &secret : aSecrets)
        if (!secret.isEmpty())
            aText.replace(secret, QStringLiteral("***"));
    return aText;
}

QString SqlQuoted(const QString &aText)
{
    return TkvLibDate::SqlStr(aText);
}

QString SqlQuotedList(const QString &aCommaText)
{
    // Blank items are dropped and the rest trimmed: the items " a", "" and "b" give 'a','b'.
    QStringList quoted;
    for (const QString &item : TkvLibDate::SplitCommaText(aCommaText)) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            quoted << SqlQuoted(t);
    }
    // SQL Server does not accept "in ()", so an empty list still yields one literal.
    return quoted.isEmpty() ? SqlQuoted(QString()) : quoted.join(QLatin1Char(','));
}

// Unlike the comma-text form, this neither trims nor drops: an empty item stays in the list as ''.
QString SqlQuotedList(const QStringList &aItems)
{
    if (aItems.isEmpty())
        return SqlQuoted(QString());
    QStringList quoted;
    quoted.reserve(aItems.size());
    for (const QString &item : aItems)
        quoted << SqlQuoted(item);
    return quoted.join(QLatin1Char(','));
}

QString SqlQuotedDateTime(const TDateTime &aValue)
{
    const QDate d = aValue.Date();
    const QTime t = aValue.Time();
    // Zero padding keeps the width fixed, so 5:03:09 is written 05:03:09; fractions of a second
    // are dropped. The server reads year-month-day in this order because SetConnFormatOptions set
    // it at login.
    return SqlQuoted(QStringLiteral("%1-%2-%3 %4:%5:%6")
                         .arg(d.year(), 4, 10, QLatin1Char('0'))
                         .arg(d.month(), 2, 10, QLatin1Char('0'))
                         .arg(d.day(), 2, 10, QLatin1Char('0'))
                         .arg(t.hour(), 2, 10, QLatin1Char('0'))
                         .arg(t.minute(), 2, 10, QLatin1Char('0'))
                         .arg(t.second(), 2, 10, QLatin1Char('0')));
}

TDM::TDM()
    : TDM(std::make_unique<OdbcConnection>(), std::make_unique<SqliteConnection>())
{}

// A null argument is replaced here, so FDConnection and FSqliteConn can dereference their pointers
// without a test.
TDM::TDM(std::unique_ptr<IConnection> aMain, std::unique_ptr<IConnection> aSqlite)
    : FMain(aMain ? std::move(aMain) : std::make_unique<OdbcConnection>())
    , FSqlite(aSqlite ? std::move(aSqlite) : std::make_unique<SqliteConnection>())
{}

TDM::~TDM() = default;

bool TDM::SQLiteConn(QString &aResult, const QString &aDBFile, IConnection *aSqlConn, bool aReadOnly)
{
    IConnection &c = aSqlConn ? *aSqlConn : *FSqlite;
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    try {
        QString file = os::FromWindowsPath(aDBFile);
        // A name without a directory is taken from the program's own: "a.db" becomes ProgramDir()
        // followed directly by "a.db".
        if (!file.contains(QLatin1Char('/')))
            file = os::ProgramDir() + file;
        // Tested before the close, so a wrong path leaves the present connection and its
        // parameters as they were. SQLite by default creates a missing file on opening, which
        // would hide the mistake.
        if (!QFileInfo(file).isFile()) {
            aResult = QStringLiteral("数据文件不存在") + file;
            return false;
        }
        QString erro;
        // A failed close does not end the call, and its text may remain in aResult beside a true
        // result.
        if (!c.Close(erro))
            aResult = QStringLiteral("断开连接出错，") + erro;
        // AddParam only appends and Param returns the first match, so without clearing, the old
        // values would win over the new ones.
        c.ClearParams();
        c.AddParam(QStringLiteral("DriverID"), QStringLiteral("SQLite"));
        c.AddParam(QStringLiteral("Database"), file);
        c.AddParam(QStringLiteral("LockingMode"), QStringLiteral("normal"));
        if (aReadOnly)
            c.AddParam(QStringLiteral("OpenMode"), QStringLiteral("ReadOnly"));
        erro.clear();
        // An Open that fails without a text falls through to the Connected test below, which
        // supplies a general message.
        if (!c.Open(erro) && !erro.isEmpty()) {
            aResult = QStringLiteral("连接出错，") + erro;
            return false;
        }
        if (!c.Connected()) {
            aResult = QStringLiteral("连接数据文件“") + QFileInfo(file).fileName() + QStringLiteral("”失败");
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        aResult = QStringLiteral("连接出错，") + QString::fromUtf8(e.what());
    }
    return false;
}

bool TDM::SQLServerConn(QString &aResult, const QString &aHost, const QString &aUser, const QString &aPwd,
                        const QString &aDatabase, IConnection *aConn, bool aReadWidths)
{
    IConnection &c = Conn(aConn);
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    const QStringList secrets{aPwd};
    try {
        c.ClearParams();
        c.AddParam(QStringLiteral("DriverID"), QStringLiteral("MSSQL"));
        c.AddParam(QStringLiteral("Server"), aHost);
        c.AddParam(QStringLiteral("User_Name"), aUser);
        c.AddParam(QStringLiteral("Password"), aPwd);
        c.AddParam(QStringLiteral("Database"), aDatabase);
        // A negative setting is sent as 0, which means no limit: -5 becomes "0".
        c.AddParam(QStringLiteral("LoginTimeout"), QString::number(qMax(0, DBLoginTimeout.load())));
        c.AddParam(QStringLiteral("QueryTimeout"), QString::number(qMax(0, DBQueryTimeout.load())));
        QString erro;
        if (!c.Open(erro) && !erro.isEmpty()) {
            aResult = QStringLiteral("连接数据库失败：") + MaskSecrets(MaskCredentials(erro, secrets));
            return false;
        }
        if (!c.Connected()) {
            aResult = QStringLiteral("连接数据库失败");
            return false;
        }
        // The options come before anything else is run on the new login; if they fail, the
        // connection is already closed on return.
        if (!optionsOrClose(*this, c, QStringLiteral("连接数据库失败："), secrets, aResult))
            return false;
        QString unread; // logged; the set held before, or the counted-high one, serves then
        if (aReadWidths)
            TColumnWidths::Load(c, unread);
        return true;
    } catch (const std::exception &e) {
        aResult = QStringLiteral("连接数据库失败：") + MaskCredentials(QString::fromUtf8(e.what()), secrets);
    }
    return false;
}

bool TDM::SetConnFormatOptions(QString &aResult, IConnection *aConn)
{
    IConnection &c = Conn(aConn);
    if (!isSqlServer(c))
        return true;
    QString erro;
    // Sent on the connection itself and not through TDM::Exec, which calls CheckConn, which calls
    // this method after a reopen: the two would call each other.
    if (c.Exec(QStringLiteral("set dateformat ymd"), erro) == TAnswer::Done)
        return true;
    aResult = tagged(erro, c, QStringLiteral("[执行]"));
    return false;
}

bool TDM::TestConnected(IConnection &aConn, bool &aUp, QString &aResult)
{
    try {
        // Connected may throw; caught here, a failed test stays distinct from a link that is down.
        // aUp is set only when the result is true.
        aUp = aConn.Connected();
        return true;
    } catch (const std::exception &e) {
        aResult = QStringLiteral("检测数据库连接失败：") + QString::fromUtf8(e.what());
        return false;
    }
}

bool TDM::CheckConn(QString &aResult, IConnection *aConn)
{
    IConnection &c = Conn(aConn);
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    bool up = false;
    if (!TestConnected(c, up, aResult))
        return false;
    if (up)
        return true;
    // The transaction flag stays set until Commit or Rollback, so later statements are turned away
    // here too until the caller ends the transaction.
    if (c.InTransaction()) {
        aResult = QStringLiteral("数据库连接已断开，事务已撤销");
        return false;
    }
    // Set in advance for the case where the reopen fails without a text or the link is still down
    // afterwards.
    aResult = QStringLiteral("数据库未连接");
    // The caller passes no password here, so the one to mask is taken from the parameters the
    // connection will open with.
    const QStringList secrets{c.Param(QStringLiteral("Password"))};
    QString erro;
    if (!c.Open(erro) && !erro.isEmpty()) {
        aResult = QStringLiteral("数据库重连失败：") + MaskCredentials(erro, secrets);
        return false;
    }
    if (!TestConnected(c, up, aResult) || !up)
        return false;
    // A new login starts with the server's defaults again.
    if (!optionsOrClose(*this, c, QStringLiteral("数据库重连失败："), secrets, aResult))
        return false;
    dmLog(QStringLiteral("[DM]数据库已重新连接"));
    if (isSqlServer(c) && !c.WidthsRead() && !c.WidthsOf().isEmpty()) {
        QString unread; // logged
        TColumnWidths::Load(c, unread);
    }
    return true;
}

bool TDM::SqlExec(QString &aResult, const QString &aSql, IConnection *aSqlConn)
{
    // Refused, NoSession and Transient all become false; a caller that must tell them apart uses
    // SqlWrite.
    return SqlWrite(aResult, aSql, aSqlConn) == TWrite::Written;
}

bool TDM::SqlExecUpsert(QString &aResult, const QString &aSql, IConnection *aSqlConn)
{
    return SqlWriteUpsert(aResult, aSql, aSqlConn) == TWrite::Written;
}

TWrite TDM::SqlWrite(QString &aResult, const QString &aSql, IConnection *aSqlConn)
{
    return AsWrite(Exec(Conn(aSqlConn), aSql, aResult));
}

TWrite TDM::SqlWriteUpsert(QString &aResult, const QString &aSql, IConnection *aSqlConn)
{
    IConnection &c = Conn(aSqlConn);
    // Held over both runs, so no other thread sharing this connection can put a statement between
    // them; Exec takes it again inside.
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    const TAnswer first = Exec(c, aSql, aResult);
    if (first != TAnswer::DuplicateKey)
        return AsWrite(first);
    // Nothing locks between the check and the insert: another session's row came in between.
    // Run again, the check now finds it and the statement takes its update.
    dmLog(QStringLiteral("[DM]主键已被其他会话写入，改为更新：") + aResult);
    // Without this, a successful second run would return with the first run's error text. There is
    // no third run: a second duplicate key comes back as Refused.
    aResult.clear();
    return AsWrite(Exec(c, aSql, aResult));
}

TAnswer TDM::Exec(IConnection &c, const QString &aSql, QString &aResult)
{
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    // NoSession here means the statement was not sent.
    if (!CheckConn(aResult, &c))
        return TAnswer::NoSession;
    QString erro;
    const TAnswer a = c.Exec(aSql, erro);
    if (a == TAnswer::Done) {
        if (SqlLogSwitch)
            dmLog(QStringLiteral("[DM]SqlExec：") + aSql);
        return a;
    }
    // Failures are logged whatever SqlLogSwitch says. The log gets the driver's text with the
    // statement, the caller only the tagged text.
    dmLog(QStringLiteral("[DM]SqlExec ERRO：") + erro + QStringLiteral("\r\n") + aSql);
    aResult = tagged(erro, c, QStringLiteral("[执行]"));
    return a;
}

bool TDM::SqlOpen(QString &aResult, TKvMemTable &aQry, const QString &aSql, IConnection *aSqlConn)
{
    IConnection &c = Conn(aSqlConn);
    std::lock_guard<std::recursive_mutex> g(c.Lock());
    if (!CheckConn(aResult, &c))
        return false;
    QString erro;
    if (c.Query(aSql, aQry, erro) == TAnswer::Done) {
        if (SqlLogSwitch)
            dmLog(QStringLiteral("[DM]SqlOpen：") + aSql);
        return true;
    }
    // Closed so that rows from an earlier query are not taken for this one's. When CheckConn
    // fails, aQry has not been touched.
    aQry.Close();
    dmLog(QStringLiteral("[DM]SqlOpen ERRO：") + erro + QStringLiteral("\r\n") + aSql);
    aResult = tagged(erro, c, QStringLiteral("[查询]"));
    return false;
}

QVariant TDM::SqlValue(const QString &aSql, const QVariant &aDefValue, const QString &aField, IConnection *aSqlConn)
{
    TKvMemTable qry;
    QString erro;
    // A failed query, no row, an unknown field and a null value all give aDefValue, and the error
    // text is dropped. Only the first row is read, and an empty aField means its first column.
    if (!SqlOpen(erro, qry, aSql, aSqlConn) || qry.RecordCount() == 0 || qry.FieldCount() == 0)
        return aDefValue;
    const int field = aField.isEmpty() ? 0 : qry.FieldIndex(aField);
    if (field < 0)
        return aDefValue;
    const QVariant v = qry.Value(0, field);
    return v.isNull() ? aDefValue : v;
}

int TDM::SqlCount(const QString &aSql, IConnection *aSqlConn)
{
    TKvMemTable qry;
    QString erro;
    if (!SqlOpen(erro, qry, aSql, aSqlConn))
        return -1;
    // This counts the rows fetched, not a value in them: "select count(*) ..." gives 1 whatever
    // the table holds.
    return qry.RecordCount();
}

bool TDM::SqlExists(const QString &aSql, QString &aErro, IConnection *aSqlConn)
{
    TKvMemTable qry;
    if (!SqlOpen(aErro, qry, aSql, aSqlConn))
        return false;
    // False covers a failed query as well as an empty result.
    return qry.RecordCount() > 0;
}

bool TDM::TableExists(const QString &aTable, IConnection *aSqlConn)
{
    if (aTable.isEmpty())
        return false;
    // A failed query counts as -1 and so reads as no such table. A null aSqlConn means the main
    // connection, so callers pass the SQLite one.
    return SqlCount(QStringLiteral("select sql from sqlite_master where name=") + SqlQuoted(aTable), aSqlConn) > 0;
}

bool TDM::FieldExists(const QString &aTable, const QString &aField, IConnection *aSqlConn)
{
    if (aTable.isEmpty() || aField.isEmpty())
        return false;
    // Searches the stored create statement as text: for the field Qty the pattern is '%Qty %',
    // which finds "Qty int".
    return SqlCount(QStringLiteral("select sql from sqlite_master where name=") + SqlQuoted(aTable) +
                        QStringLiteral(" and sql like ") + SqlQuoted(QLatin1Char('%') + aField + QStringLiteral(" %")),
                    aSqlConn) > 0;
}

} // namespace vantora
