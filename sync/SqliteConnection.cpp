/*
 * Runs SQL text on a local SQLite file and copies the first result set into a TKvMemTable. Exec
 * and Query pass their text to run, which prepares one statement after another and lets stepAll
 * execute it; RunPrepared gives the caller's own statement straight to stepAll. A column's kind
 * comes from its declared type or, without one, from its first value that is not null. FDb is the
 * only state: null means closed, and Exec and Query then answer NoSession without touching SQLite.
 */
#include "sync/SqliteConnection.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvDateTime.h"

#include <sqlite3.h>

namespace vantora {
namespace {

using K = TKvMemTable::TFieldKind;

// The message belongs to the latest call on the handle, so it has to be read before a finalize,
// reset or close. A null handle means that SQLite could not even allocate one.
QString errorText(sqlite3 *aDb, const QString &aPrefix)
{
    return aPrefix + QString::fromUtf8(aDb ? sqlite3_errmsg(aDb) : "out of memory");
}

bool hasAny(const QString &aType, std::initializer_list<const char *> aParts)
{
    for (const char *p : aParts)
        if (aType.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

bool declaredKind(const char *aDecl, K &aKind)
{
    if (!aDecl || !*aDecl)
        return false;
    // The first match wins and the parts are looked for anywhere in the name: "BIGINT" becomes
    // Int64, "DECIMAL(18,2)" becomes Float through "DEC". A type that matches nothing returns
    // false and leaves aKind as it was, so the caller falls back on the values.
    const QString t = QString::fromUtf8(aDecl);
    if (hasAny(t, {"DATE", "TIME"}))
        aKind = K::DateTime;
    else if (hasAny(t, {"BIT", "BOOL"}))
        aKind = K::Boolean;
    else if (hasAny(t, {"INT"}))
        aKind = K::Int64;
    else if (hasAny(t, {"CHAR", "TEXT", "CLOB"}))
        aKind = K::String;
    else if (hasAny(t, {"REAL", "FLOA", "DOUB", "DEC", "NUM", "MONEY"}))
        aKind = K::Float;
    else if (hasAny(t, {"BLOB"}))
        aKind = K::Blob;
    else
        return false;
    return true;
}

K valueKind(int aType)
{
    switch (aType) {
    case SQLITE_INTEGER:
        return K::Int64;
    case SQLITE_FLOAT:
        return K::Float;
    case SQLITE_BLOB:
        return K::Blob;
    default:
        return K::String;
    }
}

QString columnText(sqlite3_stmt *aStmt, int aCol)
{
    // The text is fetched before its length, because fetching may convert the value and the length
    // must be that of the UTF-8 form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(aStmt, aCol));
    return QString::fromUtf8(p, sqlite3_column_bytes(aStmt, aCol));
}

QVariant columnValue(sqlite3_stmt *aStmt, int aCol, K aKind)
{
    // The stored type is read before any value, since a fetch that converts the column leaves its
    // type undefined.
    const int type = sqlite3_column_type(aStmt, aCol);
    if (type == SQLITE_NULL)
        return QVariant();
    switch (aKind) {
    case K::Int64:
    case K::Integer:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(aStmt, aCol));
    case K::Float:
        return sqlite3_column_double(aStmt, aCol);
    case K::Boolean:
        if (type == SQLITE_TEXT) {
            const QString s = columnText(aStmt, aCol);
            return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
        }
        return sqlite3_column_int64(aStmt, aCol) != 0;
    case K::DateTime: {
        // A number is taken as the TDateTime value itself, fraction included; only text goes
        // through the parsing below.
        if (type != SQLITE_TEXT)
            return QVariant::fromValue(TDateTime(sqlite3_column_double(aStmt, aCol)));
        // Stored texts are ISO, whatever the process-wide display formats are.
        const QString t = columnText(aStmt, aCol).trimmed();
        // "2024-03-05 07:08:09" splits into its first 10 characters and what follows index 10. The
        // separator is not looked at, so "T" serves as well as a space. A date alone means
        // midnight; a date or time that does not parse gives a null value, not an error.
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return QVariant();
        QTime tm(0, 0);
        if (t.size() > 10) {
            const QString rest = t.mid(11);
            // "07:08:09" has 8 characters; anything longer must carry milliseconds, as
            // "07:08:09.123" does.
            tm = QTime::fromString(rest, rest.size() > 8 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
            if (!tm.isValid())
                return QVariant();
        }
        return QVariant::fromValue(TDateTime::FromDate(d, tm));
    }
    case K::Blob: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(aStmt, aCol));
        return QByteArray(p, sqlite3_column_bytes(aStmt, aCol));
    }
    case K::String:
        break;
    }
    return columnText(aStmt, aCol);
}

// Steps a prepared statement to its end; its rows go to aData when that is given and the
// statement has columns (aTaken tells whether they did).
bool stepAll(sqlite3 *aDb, sqlite3_stmt *stmt, TKvMemTable *aData, bool &aTaken, const QString &aPrefix, QString &aErro)
{
    aTaken = false;
    const int cols = sqlite3_column_count(stmt);
    const bool collect = aData && cols > 0;
    // String is the fallback for a column that has neither a declared type nor a single value.
    std::vector<K> kinds(size_t(cols), K::String);
    std::vector<bool> known(size_t(cols), false);
    std::vector<bool> inferred(size_t(cols), false);
    // Rows are held here until the statement has ended, so a failure halfway leaves aData with its
    // former fields and rows.
    std::vector<std::vector<QVariant>> rows;
    int rc;
    // Rows that nobody collects are still stepped through, so that the statement runs to its end
    // and its errors show.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!collect)
            continue;
        std::vector<QVariant> row(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            if (!known[size_t(c)]) {
                if (declaredKind(sqlite3_column_decltype(stmt, c), kinds[size_t(c)]))
                    known[size_t(c)] = true;
                else if (sqlite3_column_type(stmt, c) != SQLITE_NULL) {
                    kinds[size_t(c)] = valueKind(sqlite3_column_type(stmt, c));
                    known[size_t(c)] = true;
                    // Only guessed kinds may widen. With the values 1 and 2.5 the column starts as
                    // Int64 and turns Float at the second row, so 2.5 is not cut to 2; a declared
                    // INT stays Int64.
                    inferred[size_t(c)] = true;
                }
            }
            // An expression whose first value was whole may hold fractions further down.
            if (inferred[size_t(c)] && kinds[size_t(c)] == K::Int64 && sqlite3_column_type(stmt, c) == SQLITE_FLOAT)
                kinds[size_t(c)] = K::Float;
            row[size_t(c)] = columnValue(stmt, c, kinds[size_t(c)]);
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        aErro = errorText(aDb, aPrefix);
        return false;
    }
    if (collect) {
        // Without rows the loop above never looked at the declarations, so an empty result gets
        // its field kinds here.
        for (int c = 0; c < cols; ++c)
            if (!known[size_t(c)])
                declaredKind(sqlite3_column_decltype(stmt, c), kinds[size_t(c)]);
        aData->Close();
        aData->ClearFields();
        for (int c = 0; c < cols; ++c)
            aData->AddField(QString::fromUtf8(sqlite3_column_name(stmt, c)), kinds[size_t(c)]);
        for (auto &r : rows) {
            const int i = aData->Append();
            for (int c = 0; c < cols; ++c)
                aData->SetValue(i, c, r[size_t(c)]);
        }
        aData->Open();
        aTaken = true;
    }
    return true;
}

// Runs every statement of the batch; the rows of the first one that has columns go to aData.
bool run(sqlite3 *aDb, const QString &aSql, TKvMemTable *aData, const QString &aPrefix, QString &aErro)
{
    const QByteArray utf8 = aSql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    bool taken = false;
    while (tail < end) {
        // Each statement is prepared only after the one before it has run, so a batch may create a
        // table and then use it. When one fails, the batch stops, and what earlier statements did
        // is not undone here.
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(aDb, tail, int(end - tail), &stmt, &next) != SQLITE_OK) {
            aErro = errorText(aDb, aPrefix);
            return false;
        }
        tail = next;
        if (!stmt)
            continue; // blanks or a lone ";"
        bool took = false;
        // Once a result set has been taken, later ones run without a target: "select 1; select 2"
        // leaves the 1 in aData.
        const bool ok = stepAll(aDb, stmt, taken ? nullptr : aData, took, aPrefix, aErro);
        sqlite3_finalize(stmt);
        if (!ok)
            return false;
        taken = taken || took;
    }
    // This is found out only after the whole batch has run, so Query may fail although its
    // statements took effect.
    if (aData && !taken) {
        aErro = aPrefix + QStringLiteral("query returned no result set");
        return false;
    }
    return true;
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    QString ignored;
    Close(ignored);
}

// Drops the open file, so that the next Open reads Database, OpenMode and LockingMode afresh.
void SqliteConnection::ParamsChanging()
{
    QString ignored;
    Close(ignored);
}

bool SqliteConnection::Open(QString &aErro)
{
    if (FDb)
        return true;
    const QString file = Param(QStringLiteral("Database"));
    if (file.isEmpty()) {
        aErro = ErrorPrefix() + QStringLiteral("no database file given");
        return false;
    }
    sqlite3 *db = nullptr;
    const bool readOnly =
        Param(QStringLiteral("OpenMode")).compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0;
    // Without ReadOnly a missing file is created; with it, opening a missing file fails.
    // SQLITE_OPEN_URI lets the parameter also be a "file:" URI.
    const int rc = sqlite3_open_v2(
        file.toUtf8().constData(), &db,
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        aErro = errorText(db, ErrorPrefix());
        // SQLite usually hands out a handle even when opening fails; it carries the message and
        // must be closed all the same.
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    const QString mode = Param(QStringLiteral("LockingMode"));
    if (!mode.isEmpty()) {
        QString erro;
        // Any value other than "exclusive" counts as normal.
        const bool exclusive = mode.compare(QLatin1String("exclusive"), Qt::CaseInsensitive) == 0;
        if (!run(db,
                 exclusive ? QStringLiteral("pragma locking_mode=exclusive")
                           : QStringLiteral("pragma locking_mode=normal"),
                 nullptr, ErrorPrefix(), erro)) {
            aErro = erro;
            sqlite3_close(db);
            return false;
        }
    }
    // Set last, so a failure on the way leaves the connection closed.
    FDb = db;
    return true;
}

bool SqliteConnection::Close(QString &aErro)
{
    if (!FDb)
        return true;
    bool ok = true;
    // sqlite3_close refuses while statements are still unfinalized, such as a caller's prepared
    // ones. sqlite3_close_v2 then lets go of the handle and SQLite frees it with the last of them.
    // Either way FDb ends null, so false does not mean that the connection is still open.
    if (sqlite3_close(FDb) != SQLITE_OK) {
        ok = false;
        aErro = errorText(FDb, ErrorPrefix());
        sqlite3_close_v2(FDb);
    }
    FDb = nullptr;
    return ok;
}

TAnswer SqliteConnection::Exec(const QString &aSql, QString &aErro)
{
    if (!FDb) {
        aErro = ErrorPrefix() + QStringLiteral("connection is closed");
        return TAnswer::NoSession;
    }
    return run(FDb, aSql, nullptr, ErrorPrefix(), aErro) ? TAnswer::Done : TAnswer::Refused;
}

TAnswer SqliteConnection::Query(const QString &aSql, TKvMemTable &aData, QString &aErro)
{
    if (!FDb) {
        aErro = ErrorPrefix() + QStringLiteral("connection is closed");
        return TAnswer::NoSession;
    }
    return run(FDb, aSql, &aData, ErrorPrefix(), aErro) ? TAnswer::Done : TAnswer::Refused;
}

bool SqliteConnection::RunPrepared(sqlite3_stmt *aStmt, TKvMemTable *aData, QString &aErro)
{
    bool taken = false;
    const bool ok = stepAll(FDb, aStmt, aData, taken, ErrorPrefix(), aErro);
    // Reset comes after stepAll has read the error text. It keeps the bound values, and the
    // statement remains the caller's to finalize.
    sqlite3_reset(aStmt);
    if (ok && aData && !taken) {
        aErro = ErrorPrefix() + QStringLiteral("query returned no result set");
        return false;
    }
    return ok;
}

TAnswer SqliteConnection::DoStartTransaction(QString &aErro)
{
    return Exec(QStringLiteral("begin"), aErro);
}

TAnswer SqliteConnection::DoCommit(QString &aErro)
{
    return Exec(QStringLiteral("commit"), aErro);
}

TAnswer SqliteConnection::DoRollback(QString &aErro)
{
    // SQLite may already have rolled back by itself after a serious error; a "rollback" sent then
    // would fail for want of a transaction.
    if (!FDb || sqlite3_get_autocommit(FDb))
        return TAnswer::Done; // closed, or no transaction open: nothing to undo
    return Exec(QStringLiteral("rollback"), aErro);
}

} // namespace vantora
