/*
 * Reads the "create table" statements of a T-SQL script into lists of columns and keys. Read turns
 * the text into tokens and looks for the statements; ReadTable cuts the bracketed body at its
 * outer commas and gives each piece to readKey or readColumn. The helpers work on token ranges
 * whose end is exclusive and move the index they are given past what they used. Inside a
 * definition, anything not understood is refused with a text in aErro, so that no part of a table
 * is silently lost; the first refusal ends the reading.
 */
#include "sync/TableScriptUtil.h"

namespace vantora {
namespace {

using TToks = TTsqlTokens;

bool fail(QString &aErro, const QString &aWhat)
{
    aErro = aWhat;
    return false;
}

// For messages only: i may already stand at the end of the range, where there is no token to name.
QString at(const TToks &t, size_t i, size_t aTo)
{
    return i < aTo ? t[i].T : QStringLiteral("the end");
}

bool sized(const QString &aType)
{
    // Compared with case, so the type must come in lower case, as readColumn stores it.
    static const QStringList s = {"char", "varchar", "nchar", "nvarchar", "binary", "varbinary"};
    return s.contains(aType);
}

// The index after the ")" that closes the "(" at aOpen; 0 when it is not closed before aTo.
size_t pastParen(const TToks &t, size_t aOpen, size_t aTo)
{
    // For "(a(1),b)" at index 0 the depth goes 1, 2, 1, 0 and the result is 8, one past the last
    // token. A found bracket gives at least 1, which leaves 0 free to mean failure.
    int depth = 0;
    for (size_t i = aOpen; i < aTo; ++i) {
        if (t[i].Is("("))
            ++depth;
        else if (t[i].Is(")") && --depth == 0)
            return i + 1;
    }
    return 0;
}

// Tokens as one text: a space only where two words or numbers would run together.
QString joined(const TToks &t, size_t aFrom, size_t aTo)
{
    QString out;
    for (size_t i = aFrom; i < aTo; ++i) {
        // "cast(0 as bit)" comes out just so: spaces stand around "as", none beside the brackets.
        // Names get their square brackets back, so that one holding a space still reads as a
        // single name.
        const bool wordy = t[i].K == TTsqlToken::Word || t[i].K == TTsqlToken::Num;
        if (i > aFrom && wordy && (t[i - 1].K == TTsqlToken::Word || t[i - 1].K == TTsqlToken::Num))
            out += QLatin1Char(' ');
        out += t[i].K == TTsqlToken::Name ? QLatin1Char('[') + t[i].T + QLatin1Char(']') : t[i].T;
    }
    return out;
}

// A default's value: a literal (N'...', a signed number), null, a bracketed expression or a call.
bool readDefault(const TToks &t, size_t &i, size_t aTo, QString &aValue, QString &aErro)
{
    const size_t from = i;
    // The sign is a token of its own, so "-1" takes two. The N of N'...' counts only when the
    // string starts right after it; an N standing apart is not a value.
    if (i < aTo && (t[i].Is("-") || t[i].Is("+")) && i + 1 < aTo && t[i + 1].K == TTsqlToken::Num)
        i += 2;
    else if (i < aTo && (t[i].K == TTsqlToken::Str || t[i].K == TTsqlToken::Num))
        ++i;
    else if (i + 1 < aTo && t[i].Is("N") && t[i + 1].K == TTsqlToken::Str && t[i + 1].At == t[i].At + 1)
        i += 2;
    else if (i < aTo && t[i].Is("("))
        i = pastParen(t, i, aTo);
    else if (i + 1 < aTo && t[i].K == TTsqlToken::Word && t[i + 1].Is("("))
        i = pastParen(t, i + 1, aTo);
    else if (i < aTo && t[i].Is("null"))
        ++i;
    else
        return fail(aErro, QStringLiteral("default without a value at ") + at(t, i, aTo));
    // pastParen left 0 for a bracket that does not close. The forms without brackets move i
    // forward, so they cannot end at 0.
    if (i == 0)
        return fail(aErro, QStringLiteral("a default without its \")\""));
    aValue = joined(t, from, i);
    return true;
}

// "clustered" or "nonclustered" after a key: the server's storage, nothing of the columns.
void skipClustering(const TToks &t, size_t &i, size_t aTo)
{
    if (i < aTo && (t[i].Is("clustered") || t[i].Is("nonclustered")))
        ++i;
}

// A column definition; a key it declares of itself goes to aKeys (refused when there are none).
bool readColumn(const TToks &t, size_t aFrom, size_t aTo, TTableScript::TColumn &c,
                std::vector<TTableScript::TKey> *aKeys, QString &aErro)
{
    c = {};
    size_t i = aFrom;
    if (i >= aTo || !t[i].IsName())
        return fail(aErro, QStringLiteral("a column without a name at ") + at(t, i, aTo));
    c.Name = t[i++].T;
    if (i >= aTo || !t[i].IsName())
        return fail(aErro, QStringLiteral("column ") + c.Name + QStringLiteral(" without a type"));
    c.Type = t[i++].Low();
    if (i < aTo && t[i].Is("(")) {
        // Accepts "(max)", "(n)" and "(p,s)". A comma is taken only after exactly one number,
        // which refuses "(max,1)" and "(10,2,1)"; "(10,)" fails at the next turn because a number
        // must follow.
        QList<int> numbers;
        bool max = false;
        ++i;
        for (;;) {
            if (i < aTo && t[i].Is("max") && numbers.isEmpty() && !max)
                max = true;
            else if (i < aTo && t[i].K == TTsqlToken::Num && !max)
                numbers << t[i].T.toInt();
            else
                return fail(aErro, QStringLiteral("the type of ") + c.Name + QStringLiteral(" at ") + at(t, i, aTo));
            ++i;
            if (i < aTo && t[i].Is(",") && numbers.size() == 1) {
                ++i;
                continue;
            }
            if (i < aTo && t[i].Is(")")) {
                ++i;
                break;
            }
            return fail(aErro, QStringLiteral("the type of ") + c.Name + QStringLiteral(" at ") + at(t, i, aTo));
        }
        if (sized(c.Type)) {
            if (numbers.size() > 1)
                return fail(aErro, QStringLiteral("the width of ") + c.Name);
            // -1 stands for max, which TypeText turns back into "(max)".
            c.Length = max ? -1 : numbers.value(0);
        } else if (max) {
            return fail(aErro, QStringLiteral("max for the type of ") + c.Name);
        } else {
            // A missing second number reads as 0: "decimal(10)" gets Precision 10 and Scale 0.
            c.Precision = numbers.value(0);
            c.Scale = numbers.value(1);
        }
    } else if (sized(c.Type)) {
        // T-SQL's defaults for a definition that gives no size: one character or byte here, 18
        // digits for decimal and numeric below.
        c.Length = 1;
    } else if (c.Type == QLatin1String("decimal") || c.Type == QLatin1String("numeric")) {
        c.Precision = 18;
    }
    QString constraint;
    // The options may come in any order. One not handled here, such as "identity" or "check", is
    // refused.
    while (i < aTo) {
        const TTsqlToken &k = t[i];
        if (k.Is("not") && i + 1 < aTo && t[i + 1].Is("null")) {
            c.Nullable = false;
            i += 2;
        } else if (k.Is("null")) {
            c.Nullable = true;
            ++i;
        } else if (k.Is("default")) {
            ++i;
            if (!readDefault(t, i, aTo, c.Default, aErro))
                return false;
        } else if (k.Is("collate") && i + 1 < aTo && t[i + 1].IsName()) {
            c.Collation = t[i + 1].T;
            i += 2;
        } else if (k.Is("constraint") && i + 1 < aTo && t[i + 1].IsName() && constraint.isEmpty()) {
            // Held for the option that follows and cleared after it. Only a key keeps the name;
            // before a default or a null rule it is dropped. A second name in a row is refused.
            constraint = t[i + 1].T;
            i += 2;
            continue; // names the option after it
        } else if ((k.Is("primary") && i + 1 < aTo && t[i + 1].Is("key")) || k.Is("unique")) {
            // There is no table to hold the key when a column is read by itself.
            if (!aKeys)
                return fail(aErro, QStringLiteral("a key on column ") + c.Name);
            const bool primary = k.Is("primary");
            i += primary ? 2 : 1;
            skipClustering(t, i, aTo);
            aKeys->push_back({constraint, primary, {c.Name}});
        } else {
            return fail(aErro, QStringLiteral("column option ") + k.T);
        }
        constraint.clear();
    }
    // Catches a name with nothing after it, as in "a int constraint c".
    if (!constraint.isEmpty())
        return fail(aErro, QStringLiteral("constraint ") + constraint + QStringLiteral(" without a rule"));
    return true;
}

// "[constraint <name>] primary key|unique [clustered|nonclustered] (a [asc|desc], ...) [with (...)] [on <group>]".
bool readKey(const TToks &t, size_t aFrom, size_t aTo, TTableScript::TKey &aKey, QString &aErro)
{
    size_t i = aFrom;
    aKey = {};
    // Reads t[aFrom] unchecked: the range must hold at least one token, which ReadTable ensures by
    // refusing empty pieces first.
    if (t[i].Is("constraint")) {
        if (i + 1 >= aTo || !t[i + 1].IsName())
            return fail(aErro, QStringLiteral("constraint without a name"));
        aKey.Name = t[i + 1].T;
        i += 2;
    }
    if (i + 1 < aTo && t[i].Is("primary") && t[i + 1].Is("key")) {
        aKey.Primary = true;
        i += 2;
    } else if (i < aTo && t[i].Is("unique")) {
        ++i;
    } else {
        return fail(aErro, QStringLiteral("table constraint ") + at(t, i, aTo));
    }
    skipClustering(t, i, aTo);
    if (i >= aTo || !t[i].Is("("))
        return fail(aErro, QStringLiteral("a key without columns"));
    ++i;
    for (;;) {
        if (i >= aTo || !t[i].IsName())
            return fail(aErro, QStringLiteral("a key's column at ") + at(t, i, aTo));
        aKey.Columns << t[i++].T;
        // The sort direction is accepted but not kept, so two keys that differ only in it read the
        // same.
        if (i < aTo && (t[i].Is("asc") || t[i].Is("desc")))
            ++i;
        if (i < aTo && t[i].Is(",")) {
            ++i;
            continue;
        }
        if (i < aTo && t[i].Is(")")) {
            ++i;
            break;
        }
        return fail(aErro, QStringLiteral("a key's columns at ") + at(t, i, aTo));
    }
    // The assignment inside the condition moves i past the options; 0, for a bracket that does not
    // close, makes the condition true and refuses the key.
    if (i + 1 < aTo && t[i].Is("with") && t[i + 1].Is("(") && !(i = pastParen(t, i + 1, aTo)))
        return fail(aErro, QStringLiteral("a key's options without their \")\""));
    if (i + 1 < aTo && t[i].Is("on") && t[i + 1].IsName())
        i += 2;
    // Whatever is left over before the end of the piece is an option not known here.
    if (i != aTo)
        return fail(aErro, QStringLiteral("a key's option ") + t[i].T);
    return true;
}

} // namespace

QString TTableScript::TColumn::TypeText() const
{
    // Gives the type with its defaults written out: a bare "nvarchar" reads "nvarchar(1)", a bare
    // "decimal" reads "decimal(18,0)". Two definitions that mean the same thus give the same text.
    if (Length > 0)
        return Type + QStringLiteral("(%1)").arg(Length);
    if (Length < 0)
        return Type + QStringLiteral("(max)");
    if (Type == QLatin1String("decimal") || Type == QLatin1String("numeric"))
        return Type + QStringLiteral("(%1,%2)").arg(Precision).arg(Scale);
    return Precision > 0 ? Type + QStringLiteral("(%1)").arg(Precision) : Type;
}

// The pointer leads into Columns and holds only until that list changes; null when no column has
// the name.
const TTableScript::TColumn *TTableScript::TTable::Find(const QString &aColumn) const
{
    for (const TColumn &c : Columns)
        if (c.Name.compare(aColumn, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The columns come in the order in which the key lists them, whether it was declared on a column
// or on the table; empty without a primary key.
QStringList TTableScript::TTable::PrimaryKey() const
{
    for (const TKey &k : Keys)
        if (k.Primary)
            return k.Columns;
    return {};
}

bool TTableScript::ReadColumn(const TTsqlTokens &aToks, size_t aFrom, size_t aTo, TColumn &aColumn, QString &aErro)
{
    // aTo is cut to the number of tokens, so a caller may pass a larger value to mean "to the
    // end".
    return readColumn(aToks, aFrom, qMin(aTo, aToks.size()), aColumn, nullptr, aErro);
}

bool TTableScript::ReadTable(const TTsqlTokens &t, size_t &aAt, TTable &aTable, QString &aErro)
{
    aTable = {};
    // Works on a copy of aAt, which moves only on success. After a failure aAt still points at the
    // "create", while aTable may be partly filled.
    size_t i = aAt;
    if (!(i + 1 < t.size() && t[i].Is("create") && t[i + 1].Is("table")))
        return fail(aErro, QStringLiteral("no create table"));
    i += 2;
    if (i >= t.size() || !t[i].IsName())
        return fail(aErro, QStringLiteral("create table without a name"));
    aTable.Name = t[i++].T;
    // Of a qualified name only the last part is kept: "dbo.Orders" gives "Orders".
    while (i + 1 < t.size() && t[i].Is(".") && t[i + 1].IsName()) {
        aTable.Name = t[i + 1].T;
        i += 2;
    }
    if (i >= t.size() || !t[i].Is("("))
        return fail(aErro, QStringLiteral("create table ") + aTable.Name + QStringLiteral(" without columns"));
    const size_t end = pastParen(t, i, t.size());
    if (end == 0)
        return fail(aErro, QStringLiteral("create table ") + aTable.Name + QStringLiteral(" without its \")\""));
    const size_t close = end - 1;
    size_t from = i + 1;
    int depth = 0;
    // Runs up to and including the closing bracket, which ends the last piece as a comma ends the
    // others. Commas at a greater depth do not split: "(a decimal(10,2), b int)" makes two pieces,
    // not three.
    for (size_t j = i + 1; j <= close; ++j) {
        if (j < close && t[j].Is("("))
            ++depth;
        else if (j < close && t[j].Is(")"))
            --depth;
        if (j < close && !(depth == 0 && t[j].Is(",")))
            continue;
        // Met by "()", by two commas in a row and by a comma right before the closing bracket.
        if (from == j)
            return fail(aErro, QStringLiteral("create table ") + aTable.Name + QStringLiteral(" with an empty column"));
        QString erro;
        bool read;
        if (t[from].Is("constraint") || t[from].Is("primary") || t[from].Is("unique")) {
            TKey key;
            read = readKey(t, from, j, key, erro);
            aTable.Keys.push_back(key);
        } else {
            aTable.Columns.emplace_back();
            // A key declared on the column joins the same list as the table's own constraints, in
            // the order of the text.
            read = readColumn(t, from, j, aTable.Columns.back(), &aTable.Keys, erro);
        }
        if (!read)
            return fail(aErro, QStringLiteral("create table ") + aTable.Name + QStringLiteral(": ") + erro);
        from = j + 1;
    }
    if (aTable.Columns.empty())
        return fail(aErro, QStringLiteral("create table ") + aTable.Name + QStringLiteral(" without columns"));
    i = end;
    // Where the server stores the table is skipped, as it says nothing about the columns.
    while (i + 1 < t.size() && (t[i].Is("on") || t[i].Is("textimage_on")) && t[i + 1].IsName())
        i += 2;
    aAt = i;
    return true;
}

bool TTableScript::Read(const QString &aSql, std::vector<TTable> &aTables, QString &aErro)
{
    aTables.clear();
    TTsqlTokens toks;
    if (!TTsqlLexer::Lex(aSql, toks, aErro))
        return false;
    for (size_t i = 0; i < toks.size();) {
        // Other statements are passed over token by token, so a script may hold anything that the
        // lexer accepts.
        if (!(toks[i].Is("create") && i + 1 < toks.size() && toks[i + 1].Is("table"))) {
            ++i;
            continue;
        }
        TTable table;
        // ReadTable moves i past the statement, so the search goes on behind it. On a failure
        // aTables keeps the tables read before it.
        if (!ReadTable(toks, i, table, aErro))
            return false;
        aTables.push_back(std::move(table));
    }
    return true;
}

} // namespace vantora
