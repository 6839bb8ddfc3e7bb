// What the server refuses of the values written into its tables, for the substitute: texts longer
// than their column in the code page's bytes, numbers that do not fit their column's type.
#include "tests/support/FakeBackOfficeOwnWork.h"
#include "tests/support/FakeBackOfficeShapes.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <iconv.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace testsupport::fakebo {
namespace {

// Shared by the varchar and nvarchar branches of fitFunction. Like the other refusals it carries
// no driver prefix; rawExec adds one for the statements that it runs itself.
const char *const kTruncated = "String or binary data would be truncated.";
// max_length has two readings: a length for the text types and the precision for decimal and
// numeric, with num_scale beside it. ordinal keeps the column order, which an insert without a
// column list depends on. The "if not exists" lets DeclareColumns and ForgetColumn put this text
// in front of their own statements whether or not the table is there.
const char *const kCatalog =
    "create table if not exists fake_columns(table_name text collate tsql, column_name text collate tsql, "
    "data_type text, max_length int, num_scale int, ordinal int, primary key(table_name, column_name));";
const char *const kDefaultCollation = "Chinese_PRC_CI_AS";

// Expects the table name in lower case already, the spelling under which RefitTable creates the
// pair. "if exists" makes it harmless for a table without triggers, and the closing semicolon lets
// a caller append further statements.
QString dropTriggers(const QString &aTable)
{
    return QStringLiteral("drop trigger if exists \"fake_fit_%1_i\"; drop trigger if exists \"fake_fit_%1_u\";")
        .arg(aTable);
}

QString lowerName(const QString &aText)
{
    return aText.toLower();
}

// Can run several statements in one text. SQLite stops at the first that fails, and what ran
// before it stays unless the caller has a transaction open. aErro is written on failure only, with
// the prefix of the server's driver so that it reads like a server error.
bool rawExec(sqlite3 *aDb, const QString &aSql, QString &aErro)
{
    char *msg = nullptr;
    if (sqlite3_exec(aDb, aSql.toUtf8().constData(), nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    aErro = QStringLiteral("[FreeTDS][SQL Server]") + QString::fromUtf8(msg ? msg : "error");
    // The message was allocated by SQLite, so it must go back through sqlite3_free; a null pointer
    // is allowed there.
    sqlite3_free(msg);
    return false;
}

// A quote inside the text is doubled, so it's becomes 'it''s' and cannot end the literal early.
QString quotedText(const QString &aText)
{
    return QLatin1Char('\'') + QString(aText).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The iconv name of the collation's code page; null for UTF-8.
const char *pageOf(const QString &aCollation)
{
    // Tested before the prefixes, because a UTF-8 collation can begin with one of them:
    // Latin1_General_100_CI_AS_SC_UTF8 would otherwise be measured in CP1252.
    if (aCollation.contains(QLatin1String("_UTF8"), Qt::CaseInsensitive))
        return nullptr;
    if (aCollation.startsWith(QLatin1String("Chinese_Taiwan"), Qt::CaseInsensitive))
        return "CP950";
    if (aCollation.startsWith(QLatin1String("Latin1_General"), Qt::CaseInsensitive) ||
        aCollation.startsWith(QLatin1String("SQL_Latin1_General"), Qt::CaseInsensitive))
        return "CP1252";
    // Any name that matched nothing above lands here too, so a caller that must tell unknown
    // collations apart has to ask KnownCollation first, as CollationCodePage does.
    return "CP936";
}

// UTF-8 text in the page's bytes as the server converts it: a character the page lacks is one '?',
// or under a collation without supplementary-character support one '?' per UTF-16 unit. None of
// the pages holds a supplementary character; they are counted here, not by iconv, which drops
// some of them (the tag characters) without a trace.
QByteArray pageBytes(const QByteArray &aUtf8, const char *aPage, bool aSupplementary)
{
    iconv_t cd = iconv_open(aPage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("the substitute's iconv lacks a code page");
    QByteArray out;
    char buf[4096];
    const char *const end = aUtf8.constData() + aUtf8.size();
    char *in = const_cast<char *>(aUtf8.constData());
    // Each round converts the run up to the next supplementary character through iconv, then
    // counts that character by hand. In UTF-8 those characters take four bytes and start at 0xF0
    // or above, which is what the scan for stop looks for.
    while (in < end) {
        char *stop = in;
        while (stop < end && static_cast<unsigned char>(*stop) < 0xF0)
            ++stop;
        size_t left = size_t(stop - in);
        while (left > 0) {
            char *o = buf;
            size_t room = sizeof buf;
            // iconv moves in and left forward itself, also when it fails, so what was converted
            // before a bad character is kept by the append below and the next round goes on from
            // there.
            const size_t rc = iconv(cd, &in, &left, &o, &room);
            out.append(buf, qsizetype(o - buf));
            // E2BIG only says that buf is full; its content has been taken over, so the loop goes
            // on with an empty buffer. After a success left is 0 and the loop ends.
            if (rc != size_t(-1) || errno == E2BIG)
                continue;
            const unsigned char lead = static_cast<unsigned char>(*in);
            // in now points at the character the page lacks. Its first byte tells how many bytes
            // to step over, so that one character gives one '?': a Thai letter such as ก (E0 B8
            // 81) is skipped as 3 bytes under CP936. The minimum with left keeps a sequence cut
            // short at the end from running past it.
            const size_t n = std::min<size_t>(left, lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1);
            out.append('?');
            in += n;
            left -= n;
        }
        if (stop < end) {
            // An emoji is a surrogate pair in UTF-16, hence two '?' and two bytes of the column
            // without supplementary-character support, and one with it.
            out.append(aSupplementary ? "?" : "??");
            in = stop + std::min<qsizetype>(4, end - stop);
        }
    }
    iconv_close(cd);
    return out;
}

// The way back from pageBytes. A byte that does not decode becomes '?' and is stepped over singly,
// so the loop ends for broken input as well.
QString fromPage(const QByteArray &aBytes, const char *aPage)
{
    iconv_t cd = iconv_open("UTF-8", aPage);
    QByteArray out;
    char buf[4096];
    char *in = const_cast<char *>(aBytes.constData());
    size_t left = size_t(aBytes.size());
    while (left > 0) {
        char *o = buf;
        size_t room = sizeof buf;
        const size_t rc = iconv(cd, &in, &left, &o, &room);
        out.append(buf, qsizetype(o - buf));
        if (rc == size_t(-1) && errno != E2BIG) {
            out.append('?');
            ++in;
            --left;
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

// "_SC" is the part of a collation name that announces supplementary-character support; the answer
// decides between one and two '?' in pageBytes.
bool supplementary(const QString &aCollation)
{
    return aCollation.contains(QLatin1String("_SC"), Qt::CaseInsensitive);
}

// Bytes of the text in the collation's code page, blanks at the end left out: the server drops
// those silently when they do not fit.
qsizetype codePageBytes(const unsigned char *aText, int aLen, const QString &aCollation)
{
    // "AB" followed by three blanks counts as 2 and so fits a varchar(2). Blanks at the start or
    // in the middle still count.
    while (aLen > 0 && aText[aLen - 1] == ' ')
        --aLen;
    // Plain ASCII takes one byte per character in each of the pages pageOf can name, and for a
    // UTF-8 collation the bytes at hand are already the right count. Both cases return without
    // opening iconv, which matters because this runs for the text columns of every checked row.
    bool ascii = true;
    for (int i = 0; i < aLen && ascii; ++i)
        ascii = aText[i] < 0x80;
    const char *page = pageOf(aCollation);
    if (ascii || !page)
        return aLen;
    // fromRawData does not copy, which is fine as the bytes stay in place for the length of this
    // call. 白色 is 6 bytes in UTF-8 but 4 in CP936, so it fits a varchar(4).
    return pageBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(aText), aLen), page,
                     supplementary(aCollation))
        .size();
}

// The n types are measured in UTF-16 units, which is what QString::size counts: 白色 is 2, a single
// emoji is 2 as well. Blanks at the end are left out as in codePageBytes.
qsizetype utf16Units(const unsigned char *aText, int aLen)
{
    QString s = QString::fromUtf8(reinterpret_cast<const char *>(aText), aLen);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s.size();
}

// Min and Max are both allowed values. Name is the type's name as it appears in the refusals.
struct TWhole
{
    qint64 Min, Max;
    const char *Name;
};

// The result points at one static object per type, so callers may compare pointers to recognise
// bigint, whose refusals are worded differently. Null means that the type is not an integer type.
// The names match in lower case only.
const TWhole *wholeType(const QString &aType)
{
    static const TWhole kInt{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), "int"};
    static const TWhole kSmall{-32768, 32767, "smallint"};
    static const TWhole kTiny{0, 255, "tinyint"};
    static const TWhole kBig{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), "bigint"};
    if (aType == QLatin1String("int"))
        return &kInt;
    if (aType == QLatin1String("smallint"))
        return &kSmall;
    if (aType == QLatin1String("tinyint"))
        return &kTiny;
    if (aType == QLatin1String("bigint"))
        return &kBig;
    return nullptr;
}

// A whole number written as the server reads a varchar for an integer type: blanks around, a sign.
bool wholeText(const QString &aText, bool &aOverflow, qint64 &aValue)
{
    // The return value and aOverflow answer different questions: false means that the text is no
    // whole number ("12.5", "abc", a lone sign), while true with aOverflow set means a well-formed
    // number beyond 64 bits. aValue counts only when the result is true and aOverflow is false.
    const QString t = aText.trimmed();
    aOverflow = false;
    if (t.isEmpty()) {
        aValue = 0; // an empty text is 0 for the integer types
        return true;
    }
    qsizetype i = (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ? 1 : 0;
    if (i == t.size())
        return false;
    // QChar::isDigit also accepts the digits of other scripts; the comparison with '9' narrows it
    // to the ASCII ones.
    for (qsizetype j = i; j < t.size(); ++j)
        if (!t[j].isDigit() || t[j].unicode() > '9')
            return false;
    bool ok = false;
    // The form has been checked above, so a failure here can only mean too many digits.
    aValue = t.toLongLong(&ok);
    aOverflow = !ok;
    return true;
}

// [sign] digits [. digits], as the server reads a varchar for a decimal.
bool decimalText(const QString &aText, double &aValue)
{
    const QString t = aText.trimmed();
    qsizetype i = (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) ? 1 : 0;
    int digits = 0, points = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('.'))
            ++points;
        else if (t[i].isDigit() && t[i].unicode() <= '9')
            ++digits;
        else
            return false;
    }
    // ".5" and "5." pass, while an empty text, a lone sign or a lone point has no digit and is
    // refused. This differs from wholeText, where an empty text is 0. An exponent such as "1e3"
    // was already turned away in the loop.
    if (digits == 0 || points > 1)
        return false;
    aValue = t.toDouble();
    return true;
}

// Whether a value rounded to aScale places keeps at most aPrecision - aScale digits before the point.
bool fitsDecimal(double aValue, int aPrecision, int aScale)
{
    // The check is done on the value shifted to a whole number. For precision 5 and scale 2 the
    // limit is 100000: 999.99 gives 99999 and fits, 999.996 rounds to 100000 and does not.
    const double rounded = std::round(std::fabs(aValue) * std::pow(10.0, aScale));
    return rounded < std::pow(10.0, aPrecision);
}

// A decimal text ([sign] digits [. digits]) rounded to aScale places half away from zero, as the
// server converts to a decimal of fewer places; done on the digits, since a double of 1.005 is
// below it. False when more than aPrecision - aScale digits are left before the point.
bool roundedDecimal(const QString &aText, int aPrecision, int aScale, QString &aOut)
{
    // The text must already have the right form, since nothing here checks it; putFunction runs
    // decimalText over a quoted literal first. aOut is set only when the result is true.
    QString t = aText.trimmed();
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString places = point < 0 ? QString() : t.mid(point + 1);
    // Rounding half away from zero depends on nothing but the first dropped digit. With scale 2,
    // "1.005" has the places "005"; the third is 5, so the digits 100 go up to 101 and the result
    // is "1.01".
    const bool up = places.size() > aScale && places[aScale] >= QLatin1Char('5');
    // Places that are missing are filled with zeros, so "1.5" at scale 2 is written as "1.50".
    places = places.left(aScale).leftJustified(aScale, QLatin1Char('0'));
    QString digits = whole + places;
    if (up) {
        // The carry runs leftwards through the nines, across the point, since whole part and
        // places are one string here. "9.995" at scale 2 has the digits 999, which turn into 000
        // and get a 1 in front: 1000, that is "10.00".
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits[i] == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    // The split is counted from the right, because the carry may have made the string one digit
    // longer.
    whole = digits.left(digits.size() - aScale);
    places = digits.right(aScale);
    // Zeros at the front must not count against the precision: "007" has one digit, not three.
    while (whole.size() > 1 && whole[0] == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // A whole part of 0 is let through whatever the type, as decimal(2,2) leaves no digit before
    // the point and must still take 0.25.
    if (whole != QLatin1String("0") && whole.size() > aPrecision - aScale)
        return false;
    // A negative number that rounds away to nothing loses its sign: "-0.001" at scale 2 is "0.00",
    // not "-0.00".
    const bool zero = whole == QLatin1String("0") &&
                      std::none_of(places.cbegin(), places.cend(), [](QChar c) { return c >= '1' && c <= '9'; });
    aOut = (negative && !zero ? QStringLiteral("-") : QString()) + whole +
           (aScale > 0 ? QLatin1Char('.') + places : QString());
    return true;
}

// A column's row of fake_columns without its names. Length is the precision when Type is decimal
// or numeric.
struct TDeclared
{
    QString Type;
    int Length = 0, Scale = 0;
};

bool askCatalogue(sqlite3 *aDb, const QString &aTable, const QString &aColumn, TDeclared &aOut)
{
    sqlite3_stmt *st = nullptr;
    bool found = false;
    // "#n": the n-th column, for an insert without a column list
    const bool byPlace = aColumn.startsWith(QLatin1Char('#'));
    // The place is counted over the rows in ordinal order, not compared with the ordinal itself,
    // so gaps in the numbering do no harm. "#1" becomes offset 0.
    const char *const sql = byPlace ? "select data_type, max_length, num_scale from fake_columns where table_name=?1 "
                                      "order by ordinal limit 1 offset ?2"
                                    : "select data_type, max_length, num_scale from fake_columns where table_name=?1 "
                                      "and column_name=?2";
    // When the statement cannot be prepared, for example because fake_columns does not exist, the
    // column simply counts as undeclared.
    if (sqlite3_prepare_v2(aDb, sql, -1, &st, nullptr) == SQLITE_OK) {
        // Table names are stored in lower case. The column name is bound as asked and left to the
        // tsql collation of its column to compare.
        const QByteArray t = aTable.toLower().toUtf8(), c = aColumn.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        if (byPlace)
            sqlite3_bind_int(st, 2, aColumn.mid(1).toInt() - 1);
        else
            sqlite3_bind_text(st, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            found = true;
            aOut.Type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            aOut.Length = sqlite3_column_int(st, 1);
            aOut.Scale = sqlite3_column_int(st, 2);
        }
    }
    sqlite3_finalize(st);
    return found;
}

// The catalogue's answers to tsql_put, kept per connection: every value of an insert or update
// asks, and a query each time cost more than the client's own work. A change of fake_columns, or
// of fake_database, whose collation decides which name a column answers to, through any
// connection moves the epoch on when it is made and again when its transaction ends (other
// connections see it then, or it is undone): every connection then asks the catalogue again.
std::atomic<quint64> GCatalogEpoch{0};

// One per connection, created in PrepareFit and shared by tsql_put and the three hooks.
struct TPutMemo
{
    // The counter starts at 0, so this value differs from it and the first call begins with a
    // fresh memo.
    quint64 Epoch = ~quint64(0);
    bool Changed = false; // this connection changed the catalogue in its open transaction
    // By the table and the column as asked (the n-th column as "#n"): its declared type, if any.
    QHash<QByteArray, QHash<QByteArray, std::optional<TDeclared>>> Types;
};

void catalogueWritten(void *aMemo, int, const char *, const char *aTable, sqlite3_int64)
{
    if (sqlite3_stricmp(aTable, "fake_columns") == 0 || sqlite3_stricmp(aTable, "fake_database") == 0) {
        // The flag is what lets transactionEnded pass over the many transactions that touch
        // neither table; without it every commit would empty the memos of all connections.
        static_cast<TPutMemo *>(aMemo)->Changed = true;
        ++GCatalogEpoch;
    }
}

// Serves the commit and the rollback hook alike, since both can make an answer kept during the
// transaction wrong.
void transactionEnded(void *aMemo)
{
    auto *memo = static_cast<TPutMemo *>(aMemo);
    if (memo->Changed) {
        memo->Changed = false;
        ++GCatalogEpoch;
    }
}

const std::optional<TDeclared> &declaredColumn(sqlite3_context *ctx, sqlite3_value *aTable, sqlite3_value *aColumn)
{
    auto *memo = static_cast<TPutMemo *>(sqlite3_user_data(ctx));
    // The epoch is read before the catalogue is asked. If another connection changes the catalogue
    // meanwhile, the memo carries the older number and the next call drops it.
    const quint64 epoch = GCatalogEpoch.load();
    if (memo->Epoch != epoch) {
        memo->Types.clear();
        memo->Epoch = epoch;
    }
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(aTable));
    const auto *c = reinterpret_cast<const char *>(sqlite3_value_text(aColumn));
    const int tLen = sqlite3_value_bytes(aTable), cLen = sqlite3_value_bytes(aColumn);
    // The lookup borrows SQLite's bytes without copying them; the inserts below make real copies,
    // because those bytes do not outlive the call while the keys do.
    auto table = memo->Types.find(QByteArray::fromRawData(t, tLen));
    if (table == memo->Types.end())
        table = memo->Types.insert(QByteArray(t, tLen), {});
    if (const auto kept = table->constFind(QByteArray::fromRawData(c, cLen)); kept != table->cend())
        return *kept;
    // A column that is not in the catalogue is kept as an empty optional, so that it too is asked
    // for only once per epoch. The reference returned points into the hash and is good until the
    // memo is next changed, which is enough for its use within one call of putFunction.
    std::optional<TDeclared> found;
    TDeclared d;
    if (askCatalogue(sqlite3_context_db_handle(ctx), QString::fromUtf8(t, tLen), QString::fromUtf8(c, cLen), d))
        found = d;
    return *table->insert(QByteArray(c, cLen), found);
}

void resultText(sqlite3_context *ctx, const QString &aText)
{
    const QByteArray u = aText.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// A bare number as SQLite reads it: whole in 64 bits, else a double.
void resultNumber(sqlite3_context *ctx, const QString &aNumber)
{
    // "12" becomes an integer; "12.5" and whole numbers beyond 64 bits become doubles.
    bool ok = false;
    const qint64 whole = aNumber.toLongLong(&ok);
    if (ok)
        sqlite3_result_int64(ctx, whole);
    else
        sqlite3_result_double(ctx, aNumber.toDouble());
}

// tsql_put(literal, form, table, column): a literal written straight into a column (a value of
// an insert or an update's set), judged as the server converts it to the column's type before
// SQLite's column affinity makes a number of a text. form: 0 a text, 1 a number, 2 a negative
// number (the literal its digits).
void putFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const TOwnMark own(TOwnMark::Literal);
    const QString literal =
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    // The minus sign arrives through form 2 and is put back in front, so that range checks and
    // rounding see the signed number: -32768 fits a smallint although 32768 does not.
    const int form = sqlite3_value_int(argv[1]);
    const QString number = form == 2 ? QLatin1Char('-') + literal : literal;
    const std::optional<TDeclared> &declared = declaredColumn(ctx, argv[2], argv[3]);
    const bool known = declared.has_value();
    const TDeclared d = declared.value_or(TDeclared());
    QByteArray refusal;
    // From here refusal stays empty as long as the value is acceptable. The integer and decimal
    // branches return the converted value themselves; whatever leaves the chain without a refusal
    // goes on as it was written.
    if (!known) {
        // not a table made through the substitute: as SQLite takes it
    } else if (const TWhole *w = wholeType(d.Type)) {
        const bool big = w == wholeType(QStringLiteral("bigint"));
        bool overflow = false;
        qint64 value = 0;
        if (form == 0) {
            if (!wholeText(literal, overflow, value))
                refusal =
                    big ? QByteArray("Error converting data type varchar to bigint.")
                        : QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                              .arg(literal, QLatin1String(w->Name))
                              .toUtf8();
            else if (overflow || value < w->Min || value > w->Max)
                refusal = big ? QByteArray("Error converting data type varchar to bigint.")
                              : QStringLiteral("The conversion of the varchar value '%1' overflowed an %2 column.")
                                    .arg(literal, QLatin1String(w->Name))
                                    .toUtf8();
        } else {
            // A number with a point is a numeric, cut to its whole part for an integer column.
            wholeText(number.section(QLatin1Char('.'), 0, 0), overflow, value);
            // The point and what follows were cut off, not rounded, so 255.9 goes into a tinyint
            // as 255 while 256 is refused.
            if (overflow || value < w->Min || value > w->Max)
                refusal = QByteArray("Arithmetic overflow error converting expression to data type ") + w->Name + '.';
        }
        // The converted number is handed on rather than the text: ' 12 ' is stored as 12 and '' as
        // 0.
        if (refusal.isEmpty()) {
            sqlite3_result_int64(ctx, value);
            return;
        }
    } else if (d.Type == QLatin1String("decimal") || d.Type == QLatin1String("numeric")) {
        // decimalText serves only as a check of the form here; its double is ignored because the
        // digits are rounded as text. The order matters, as roundedDecimal relies on that check. A
        // number that was not quoted skips it.
        double ignored = 0;
        QString rounded;
        if (form == 0 && !decimalText(literal, ignored))
            refusal = "Error converting data type varchar to numeric.";
        else if (!roundedDecimal(number, d.Length, d.Scale, rounded))
            refusal = form == 0 ? "Arithmetic overflow error converting varchar to data type numeric."
                                : "Arithmetic overflow error converting numeric to data type numeric.";
        if (refusal.isEmpty()) {
            resultText(ctx, rounded);
            return;
        }
    }
    // Texts, bit and the date types arrive here unjudged; they are left to tsql_fit, which the
    // table's triggers call for the row.
    if (!refusal.isEmpty())
        sqlite3_result_error(ctx, refusal.constData(), int(refusal.size()));
    else if (form == 0)
        resultText(ctx, literal);
    else
        resultNumber(ctx, number);
}

// A datetime text of the form the substitute takes whose date or time does not exist.
bool impossibleDateTime(const QString &aText)
{
    // "2023-02-30 10:00:00" has this form and no such day, so it is impossible; "2023-02-30"
    // without a time does not match and is not judged here.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})(\\.\\d{1,3})?$"));
    const QRegularExpressionMatch m = form.match(aText.trimmed());
    if (!m.hasMatch())
        return false; // the column's own check refuses the other forms
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return !date.isValid() || m.captured(4).toInt() > 23 || m.captured(5).toInt() > 59 || m.captured(6).toInt() > 59;
}

// tsql_fit(value, type, length or precision, scale): 1, or the server's refusal as the error.
void fitFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const TOwnMark own(TOwnMark::Fit);
    sqlite3_value *v = argv[0];
    // The type is taken before the value is read as text, since reading it that way may convert
    // the value and leave its type unreliable.
    const int kind = sqlite3_value_type(v);
    // NULL fits every type; whether the column allows it is not decided here.
    if (kind == SQLITE_NULL) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    const int n = sqlite3_value_int(argv[2]);
    const int scale = sqlite3_value_int(argv[3]);
    // The collation comes in as an argument instead of being read from the database. The answer
    // thus depends on the arguments alone, as the deterministic flag in PrepareFit promises.
    const QString collation = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[4])));
    QByteArray refusal;
    const auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    };
    if (type == QLatin1String("varchar") || type == QLatin1String("char") || type == QLatin1String("nvarchar") ||
        type == QLatin1String("nchar")) {
        const auto *p = sqlite3_value_text(v);
        const int len = sqlite3_value_bytes(v);
        // A number written to a text column is measured by its text, so 12345 needs 5 and is
        // refused by a varchar(4).
        const qsizetype used =
            type.startsWith(QLatin1Char('n')) ? utf16Units(p, len) : codePageBytes(p, len, collation);
        if (used > n)
            refusal = kTruncated;
    } else if (const TWhole *w = wholeType(type)) {
        if (kind == SQLITE_TEXT) {
            bool overflow = false;
            qint64 value = 0;
            if (!wholeText(text(), overflow, value)) {
                refusal =
                    w == wholeType(QStringLiteral("bigint"))
                        ? QByteArray("Error converting data type varchar to bigint.")
                        : QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                              .arg(text(), QLatin1String(w->Name))
                              .toUtf8();
            } else if (overflow || value < w->Min || value > w->Max) {
                refusal = w == wholeType(QStringLiteral("bigint"))
                              ? QByteArray("Error converting data type varchar to bigint.")
                              : QStringLiteral("The conversion of the varchar value '%1' overflowed an %2 column.")
                                    .arg(text(), QLatin1String(w->Name))
                                    .toUtf8();
            }
        } else {
            const double d = sqlite3_value_double(v);
            // Integers are compared as 64-bit values, because a double cannot tell neighbouring
            // numbers apart near the ends of bigint. Other numbers are cut to their whole part
            // first, as in putFunction: 255.9 fits a tinyint.
            const bool fits = kind == SQLITE_INTEGER
                                  ? (sqlite3_value_int64(v) >= w->Min && sqlite3_value_int64(v) <= w->Max)
                                  : (std::trunc(d) >= double(w->Min) && std::trunc(d) <= double(w->Max));
            if (!fits)
                refusal = QByteArray("Arithmetic overflow error converting expression to data type ") + w->Name + '.';
        }
    } else if (type == QLatin1String("bit")) {
        // A number of any size is accepted for a bit. A text must be true or false in any case of
        // letters, or a whole number, which by wholeText includes the empty text.
        if (kind == SQLITE_TEXT) {
            const QString t = text().trimmed();
            bool overflow = false;
            qint64 value = 0;
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0 &&
                t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && !wholeText(t, overflow, value))
                refusal = QStringLiteral("Conversion failed when converting the varchar value '%1' to data type bit.")
                              .arg(text())
                              .toUtf8();
        }
    } else if (type == QLatin1String("datetime") || type == QLatin1String("smalldatetime") ||
               type == QLatin1String("date")) {
        if (kind == SQLITE_TEXT && impossibleDateTime(text()))
            refusal = QStringLiteral("The conversion of a varchar data type to a %1 data type resulted in an "
                                     "out-of-range value.")
                          .arg(type)
                          .toUtf8();
    } else if (type == QLatin1String("decimal") || type == QLatin1String("numeric")) {
        double d = 0;
        if (kind == SQLITE_TEXT) {
            if (!decimalText(text(), d))
                refusal = "Error converting data type varchar to numeric.";
            else if (!fitsDecimal(d, n, scale))
                refusal = "Arithmetic overflow error converting varchar to data type numeric.";
        } else {
            d = sqlite3_value_double(v);
            // It only chooses the wording: the refusal speaks of an int for a whole number in the
            // int range and of a numeric for others. 100000 for a decimal(5,2) is refused as an
            // int.
            const bool small = kind == SQLITE_INTEGER && sqlite3_value_int64(v) >= std::numeric_limits<qint32>::min() &&
                               sqlite3_value_int64(v) <= std::numeric_limits<qint32>::max();
            if (!fitsDecimal(d, n, scale))
                refusal = QByteArray("Arithmetic overflow error converting ") + (small ? "int" : "numeric") +
                          " to data type numeric.";
        }
    }
    // The 1 is a mere filler for the trigger's select. The error is what counts: it aborts the
    // insert or update that fired the trigger.
    if (refusal.isEmpty())
        sqlite3_result_int(ctx, 1);
    else
        sqlite3_result_error(ctx, refusal.constData(), int(refusal.size()));
}

bool checked(const TColumnType &aType)
{
    static const QStringList texts = {"char", "varchar", "nchar", "nvarchar"};
    static const QStringList numbers = {"int",     "smallint", "tinyint",  "bigint",        "bit",
                                        "decimal", "numeric",  "datetime", "smalldatetime", "date"};
    // A text column with a length of zero or below has no limit to check, and a type outside both
    // lists gets no call in the triggers.
    return (texts.contains(aType.Type) && aType.Length > 0) || numbers.contains(aType.Type);
}

} // namespace

// Values are judged in two places: tsql_put converts a literal on its way into a column, and
// tsql_fit, called by the triggers of RefitTable, judges the row about to be written. The triggers
// live in the database but the functions belong to the connection, so this must run on each
// connection that writes to such tables; otherwise SQLite reports an unknown function.
void PrepareFit(sqlite3 *aDb)
{
    // SQLite owns the memo through the destructor given with tsql_put. The hooks borrow the same
    // pointer, so it has to live as long as they are set.
    auto *memo = new TPutMemo;
    // Not marked deterministic, unlike tsql_fit, because the same arguments give another answer
    // once the catalogue has changed.
    sqlite3_create_function_v2(aDb, "tsql_put", 4, SQLITE_UTF8, memo, putFunction, nullptr, nullptr,
                               [](void *p) { delete static_cast<TPutMemo *>(p); });
    // The connection's only hooks: nothing else of the substitute or of the data layer sets them.
    sqlite3_update_hook(aDb, catalogueWritten, memo);
    sqlite3_commit_hook(
        aDb,
        [](void *p) {
            transactionEnded(p);
            // Zero lets the commit go through; any other value would make SQLite turn it into a
            // rollback.
            return 0;
        },
        memo);
    sqlite3_rollback_hook(aDb, transactionEnded, memo);
    sqlite3_create_function_v2(aDb, "tsql_fit", 5, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fitFunction, nullptr,
                               nullptr, nullptr);
}

bool RefitTable(sqlite3 *aDb, const QString &aTable, QString &aErro)
{
    const QString table = lowerName(aTable);
    // The old pair goes first, since creating a trigger under an existing name fails, and the new
    // pair is built from what the catalogue holds now.
    if (!rawExec(aDb, dropTriggers(table), aErro))
        return false;
    sqlite3_stmt *st = nullptr;
    const QByteArray q = QStringLiteral("select column_name, data_type, max_length, num_scale from fake_columns "
                                        "where table_name=%1 order by ordinal")
                             .arg(quotedText(table))
                             .toUtf8();
    if (sqlite3_prepare_v2(aDb, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
        aErro = QStringLiteral("[FreeTDS][SQL Server]") + QString::fromUtf8(sqlite3_errmsg(aDb));
        sqlite3_finalize(st);
        return false;
    }
    QStringList calls;
    // The collation becomes a fixed part of the trigger's text. After a change of fake_database a
    // table is measured by the old one until this function runs for it again.
    const QString collation = quotedText(DatabaseCollation(aDb));
    while (sqlite3_step(st) == SQLITE_ROW) {
        TColumnType t;
        t.Column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        t.Type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        t.Length = sqlite3_column_int(st, 2);
        t.Scale = sqlite3_column_int(st, 3);
        if (checked(t))
            calls << QStringLiteral("tsql_fit(new.\"%1\",'%2',%3,%4,%5)")
                         .arg(t.Column, t.Type)
                         .arg(t.Length)
                         .arg(t.Scale)
                         .arg(collation);
    }
    sqlite3_finalize(st);
    // A table with no column to check is left without triggers, and that counts as success.
    if (calls.isEmpty())
        return true;
    // One select calls the checks of the whole row, such as
    // tsql_fit(new."name",'varchar',20,0,'Chinese_PRC_CI_AS'). The triggers fire before the write,
    // so a refused row does not reach the table.
    const QString body = QStringLiteral(" begin select ") + calls.join(QLatin1Char(',')) + QStringLiteral("; end");
    return rawExec(aDb,
                   QStringLiteral("create trigger \"fake_fit_%1_i\" before insert on \"%1\"").arg(table) + body +
                       QStringLiteral("; create trigger \"fake_fit_%1_u\" before update on \"%1\"").arg(table) + body,
                   aErro);
}

bool DeclareColumns(sqlite3 *aDb, const QString &aTable, const std::vector<TColumnType> &aColumns, QString &aErro)
{
    QString sql = QString::fromLatin1(kCatalog);
    // A column declared again keeps its place and only its type changes; a new one goes behind the
    // others, so with three columns declared the next gets ordinal 4.
    for (const TColumnType &c : aColumns)
        sql += QStringLiteral("insert or replace into fake_columns values(%1,%2,%3,%4,%5,"
                              "coalesce((select ordinal from fake_columns where table_name=%1 and column_name=%2),"
                              "(select count(*) from fake_columns where table_name=%1)+1));")
                   .arg(quotedText(lowerName(aTable)), quotedText(c.Column), quotedText(c.Type))
                   .arg(c.Length)
                   .arg(c.Scale);
    // The catalogue must be filled before RefitTable reads it, and the table itself must exist by
    // then, as the triggers are created on it.
    return rawExec(aDb, sql, aErro) && RefitTable(aDb, aTable, aErro);
}

bool ForgetColumn(sqlite3 *aDb, const QString &aTable, const QString &aColumn, QString &aErro)
{
    const QString table = lowerName(aTable);
    // The triggers name the column, and SQLite will not drop a column that a trigger uses, so they
    // go along with the catalogue row. They are not made again here: until RefitTable runs, the
    // table's other columns are without their tsql_fit check.
    return rawExec(aDb,
                   dropTriggers(table) + QString::fromLatin1(kCatalog) +
                       QStringLiteral("delete from fake_columns where table_name=%1 and column_name=%2")
                           .arg(quotedText(table), quotedText(aColumn)),
                   aErro);
}

// The text is a select in brackets, to be put where a query names a table. A varchar(20) shows 20
// characters and 20 bytes, an nvarchar(20) shows 20 and 40, and types that are not text show null
// for lengths and collation. It reads fake_database and fake_schema_columns, so PrepareCatalog
// must have run.
QString CatalogColumnsSql()
{
    // The view INFORMATION_SCHEMA.COLUMNS of the server over the substitute's catalogue: the
    // tables made through it in dbo, and the columns a test adds for other schemas (first, as a
    // server may well give them when asked for no order).
    return QStringLiteral(
        "(select table_schema, table_name, column_name, ordinal as ordinal_position, data_type,"
        " case when data_type in ('char','varchar','nchar','nvarchar') then max_length end as character_maximum_length,"
        " case when data_type in ('char','varchar') then max_length when data_type in ('nchar','nvarchar') then"
        " case when max_length<0 then -1 else 2*max_length end end as character_octet_length,"
        " case when data_type in ('char','varchar','nchar','nvarchar') then"
        " (select collation_name from fake_database) end as collation_name"
        " from (select table_schema, table_name, column_name, ordinal, data_type, max_length from fake_schema_columns"
        " union all select 'dbo', table_name, column_name, ordinal, data_type, max_length from fake_columns))");
}

void PrepareCatalog(sqlite3 *aDb)
{
    // The tsql collation has to be registered on the connection before this, or SQLite refuses the
    // tables. The default collation is inserted only into an empty fake_database, so a further
    // call on the same database keeps a collation that was set in between.
    const QString sql = QString::fromLatin1(kCatalog) +
                        QStringLiteral("create table if not exists fake_database(collation_name text not null);"
                                       "insert into fake_database select %1 where not exists(select 1 from "
                                       "fake_database);"
                                       "create table if not exists fake_schema_columns(table_schema text collate "
                                       "tsql, table_name text collate tsql, column_name text collate tsql, "
                                       "data_type text, max_length int, ordinal int);")
                            .arg(quotedText(QLatin1String(kDefaultCollation)));
    QString erro;
    // There is no aErro to report through here, so a failure is thrown.
    if (!rawExec(aDb, sql, erro))
        throw std::runtime_error(erro.toStdString());
}

QString DatabaseCollation(sqlite3 *aDb)
{
    // Stays the answer when fake_database is missing or empty, so callers get a usable name in
    // those cases too.
    QString collation = QLatin1String(kDefaultCollation);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(aDb, "select collation_name from fake_database", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        collation = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return collation;
}

bool KnownCollation(const QString &aCollation)
{
    // Only the start of the name is compared, without regard to case; what follows it is not
    // examined.
    static const QStringList starts = {"Chinese_PRC_", "Chinese_Taiwan_", "Latin1_General_", "SQL_Latin1_General_"};
    return std::any_of(starts.begin(), starts.end(),
                       [&](const QString &s) { return aCollation.startsWith(s, Qt::CaseInsensitive); });
}

int CollationCodePage(const QString &aCollation)
{
    // Needed because pageOf answers CP936 for names it does not know; here 0 says that the
    // collation is unknown.
    if (!KnownCollation(aCollation))
        return 0;
    const char *page = pageOf(aCollation);
    // The number is the page's name without "CP", so "CP936" gives 936. 65001 is the Windows
    // number for UTF-8.
    return page ? QByteArray(page).mid(2).toInt() : 65001;
}

// The text goes into the page and back, so a character that the page lacks returns as '?': under
// CP936 白ก comes back as 白?. It shares pageBytes with the length check, so both agree on what
// becomes of such a character.
QString ServerText(const QString &aText, const QString &aCollation)
{
    const char *page = pageOf(aCollation);
    if (!page)
        return aText; // UTF-8 holds every character
    return fromPage(pageBytes(aText.toUtf8(), page, supplementary(aCollation)), page);
}

} // namespace testsupport::fakebo
