// The reader of the client's create table scripts, and the T-SQL tokens it reads them from.
#include "sync/ColumnWidthsUtil.h"
#include "sync/TableScriptUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// A column as one line: name type length precision scale null|not-null default.
std::string Shown(const TTableScript::TColumn &c)
{
    // The two-argument arg fills %1 and %2 in one pass, so a marker inside the name is not
    // replaced by the type. An empty default leaves a space at the end, which trimmed() removes,
    // as in "plat_id int 0 0 0 not-null".
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(c.Name, c.Type)
        .arg(c.Length)
        .arg(c.Precision)
        .arg(c.Scale)
        .arg(c.Nullable ? QStringLiteral("null") : QStringLiteral("not-null"), c.Default)
        .trimmed()
        .toStdString();
}

// A key as "pk|uq name: a,b".
std::string Shown(const TTableScript::TKey &k)
{
    // An unnamed key keeps the space before its colon, so the expected text is "pk : k" and not
    // "pk: k".
    return ((k.Primary ? QStringLiteral("pk ") : QStringLiteral("uq ")) + k.Name + QStringLiteral(": ") +
            k.Columns.join(QLatin1Char(',')))
        .toStdString();
}

struct TReadCase
{
    // Becomes the last part of the test's name, so it must be unique and hold letters, digits or
    // underscores, as gtest demands.
    const char *Name;
    const char *Sql;
    // Per table: "table" then its columns and keys, as Shown gives them.
    std::vector<std::vector<std::string>> Tables;
};

// gtest finds this through the namespace of the type and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const TReadCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class TableScriptRead : public ::testing::TestWithParam<TReadCase>
{
};

} // namespace

TEST_P(TableScriptRead, GivesTheTablesWithTheirColumnsAndKeys)
{
    const TReadCase &c = GetParam();
    std::vector<TTableScript::TTable> tables;
    QString erro;
    ASSERT_TRUE(TTableScript::Read(QString::fromUtf8(c.Sql), tables, erro)) << erro.toStdString();
    std::vector<std::vector<std::string>> shown;
    for (const TTableScript::TTable &t : tables) {
        // The name opens the row and the loops below append to it, columns first. A key written
        // inside a column therefore stands after the last column, as "pk : k" does in
        // KeysOfTheColumns.
        shown.push_back({t.Name.toStdString()});
        for (const TTableScript::TColumn &col : t.Columns)
            shown.back().push_back(Shown(col));
        for (const TTableScript::TKey &k : t.Keys)
            shown.back().push_back(Shown(k));
    }
    EXPECT_EQ(shown, c.Tables);
}

// In the expected rows a length of -1 is max. Types written without a size get a default: char
// becomes length 1, numeric becomes precision 18 and scale 0, while int and datetime keep zeros. A
// column that says nothing of null counts as nullable, and a default stays as written, with its
// quotes or parentheses, so default '' differs from no default at all.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TableScriptRead,
    ::testing::Values(
        TReadCase{"ClientScript",
                  "-- The carriers.\n"
                  "create table ecp_t_x (\n"
                  "    plat_id  int           not null, -- the platform\n"
                  "    exp_no   varchar(50)   not null,\n"
                  "    exp_name nvarchar(100) null,\n"
                  "    qty      decimal(18,4) null,\n"
                  "    flag     int           default 0,\n"
                  "    memo     varchar(20)   default '',\n"
                  "    primary key (plat_id, exp_no)\n"
                  ")",
                  {{"ecp_t_x", "plat_id int 0 0 0 not-null", "exp_no varchar 50 0 0 not-null",
                    "exp_name nvarchar 100 0 0 null", "qty decimal 0 18 4 null", "flag int 0 0 0 null 0",
                    "memo varchar 20 0 0 null ''", "pk : plat_id,exp_no"}}},
        TReadCase{"UpgradeScriptWithBracketsAndBatches",
                  "if not exists(select 1 from sysobjects where name='t_item')\r\n"
                  "CREATE TABLE [dbo].[t_item]([item_no] [varchar](20) NOT NULL, [memo] [nvarchar](max) NULL,\r\n"
                  "  CONSTRAINT [PK_t_item] PRIMARY KEY CLUSTERED ([item_no] ASC) WITH (PAD_INDEX = OFF) ON "
                  "[PRIMARY]) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\r\ngo\r\n"
                  "create table dbo.t_two (c char, d numeric, e datetime default (getdate()))\r\nGO\r\n",
                  {{"t_item", "item_no varchar 20 0 0 not-null", "memo nvarchar -1 0 0 null", "pk PK_t_item: item_no"},
                   {"t_two", "c char 1 0 0 null", "d numeric 0 18 0 null", "e datetime 0 0 0 null (getdate())"}}},
        TReadCase{"KeysOfTheColumns",
                  "create table t(k int not null primary key, u varchar(8) constraint uq_u unique nonclustered, "
                  "n int constraint df_n default -1, s varchar(4) default N'x' collate Chinese_PRC_CI_AS)",
                  {{"t", "k int 0 0 0 not-null", "u varchar 8 0 0 null", "n int 0 0 0 null -1",
                    "s varchar 4 0 0 null N'x'", "pk : k", "uq uq_u: u"}}},
        TReadCase{"NoTableOutsideLiteralsAndComments",
                  "insert into t_log values('create table x(a int)') /* create table y(b int) */ -- create table z",
                  {}}),
    [](const ::testing::TestParamInfo<TReadCase> &aInfo) { return std::string(aInfo.param.Name); });

// A script is refused as a whole: in the last case the table t can be read, yet Read returns false
// because of text(max) in u.
TEST(TableScript, WhatItCannotReadIsRefusedWithTheReason)
{
    const struct
    {
        const char *Sql;
        const char *Reason;
    } cases[] = {
        {"create table t(a int identity(1,1))", "column option identity"},
        {"create table t(a int, constraint fk foreign key (a) references u(a))", "table constraint foreign"},
        {"create table t(a varchar(10,2))", "the width of a"},
        {"create table t(a int, b)", "column b without a type"},
        {"create table t(a int,, b int)", "an empty column"},
        {"create table t(a int", "without its"},
        {"create table t(a int default)", "default without a value"},
        {"create table t(a varchar(9) 'x')", "column option 'x'"},
        {"create table t(a int) create table u(b text(max))", "max for the type of b"},
    };
    for (const auto &c : cases) {
        std::vector<TTableScript::TTable> tables;
        QString erro;
        EXPECT_FALSE(TTableScript::Read(QString::fromUtf8(c.Sql), tables, erro)) << c.Sql;
        EXPECT_TRUE(erro.contains(QLatin1String(c.Reason))) << c.Sql << ": " << erro.toStdString();
    }
}

// ReadColumn takes tokens and the range to read, from the first index up to but not including the
// second, so one column can be read without a create table around it.
TEST(TableScript, AColumnOfAnAlterTableIsReadAlone)
{
    TTsqlTokens toks;
    QString erro;
    ASSERT_TRUE(TTsqlLexer::Lex(QStringLiteral("memo varchar(max) not null default ''"), toks, erro));
    TTableScript::TColumn c;
    ASSERT_TRUE(TTableScript::ReadColumn(toks, 0, toks.size(), c, erro)) << erro.toStdString();
    EXPECT_EQ(Shown(c), "memo varchar -1 0 0 not-null ''");
    EXPECT_EQ(c.TypeText(), QStringLiteral("varchar(max)"));
    // The tokens and the column are used again without being cleared, so Lex and ReadColumn have
    // to replace what the first round left; a leftover memo token would give the wrong type here.
    ASSERT_TRUE(TTsqlLexer::Lex(QStringLiteral("q decimal(18,4)"), toks, erro));
    ASSERT_TRUE(TTableScript::ReadColumn(toks, 0, toks.size(), c, erro)) << erro.toStdString();
    EXPECT_EQ(c.TypeText(), QStringLiteral("decimal(18,4)"));
    ASSERT_TRUE(TTsqlLexer::Lex(QStringLiteral("k int primary key"), toks, erro));
    EXPECT_FALSE(TTableScript::ReadColumn(toks, 0, toks.size(), c, erro)); // a key needs its table
}

// ParseScript keeps a width for char, varchar, nchar and nvarchar columns of a fixed size. The
// varchar(max) and int columns have no entry, and Find returns null for them.
TEST(TableScript, TheScriptedWidthsAreTheFixedTextColumns)
{
    TKvColumnWidths w;
    QString erro;
    ASSERT_TRUE(TColumnWidths::ParseScript(
        QStringLiteral("-- t\nif not exists(select 1 from sysobjects where name='t')\ncreate table [dbo].[t] (\n"
                       "  a varchar(50) not null, b nvarchar(20), c char(2), d nchar, e varchar(max), f int,\n"
                       "  primary key (a))\ngo\ncreate table u (g varchar(7))"),
        w, erro))
        << erro.toStdString();
    // Turns a lookup into one text to compare: "20 wide" is size 20 with the Wide flag, which the
    // n types carry.
    const auto width = [&](const char *aTable, const char *aColumn) {
        const TKvColumnWidths::TWidth *f = w.Find(QString::fromLatin1(aTable), QString::fromLatin1(aColumn));
        return f ? std::to_string(f->Size) + (f->Wide ? " wide" : "") : std::string("none");
    };
    EXPECT_EQ(width("t", "a"), "50");
    EXPECT_EQ(width("t", "b"), "20 wide");
    EXPECT_EQ(width("t", "c"), "2");
    EXPECT_EQ(width("t", "d"), "1 wide");
    EXPECT_EQ(width("t", "e"), "none");
    EXPECT_EQ(width("t", "f"), "none");
    EXPECT_EQ(width("u", "g"), "7");
    // The client's own scripts all read.
    ASSERT_NE(TColumnWidths::Scripted().Find(QStringLiteral("ecp_t_order"), QStringLiteral("order_no")), nullptr);
    // The ASSERT_NE above must stay in front: it ends the test before a null result is
    // dereferenced here.
    EXPECT_EQ(TColumnWidths::Scripted().Find(QStringLiteral("ecp_t_order"), QStringLiteral("order_no"))->Size, 50);
    EXPECT_FALSE(TColumnWidths::ParseScript(QStringLiteral("create table v (h varchar(3) identity)"), w, erro));
}

TEST(TsqlLexer, CutsTheTextIntoTokensAndRefusesWhatTheCallerRefuses)
{
    TTsqlTokens toks;
    QString erro;
    ASSERT_TRUE(TTsqlLexer::Lex(QStringLiteral("select [a b],N'x''y' -- c\n/* d */ from t where n<>1.5"), toks, erro));
    std::vector<std::string> shown;
    for (const TTsqlToken &t : toks)
        shown.push_back(std::to_string(int(t.K)) + ":" + t.T.toStdString());
    // The number is the token kind as an int, so it depends on the order of the enumerators: 0 a
    // bare word, 1 a bracketed name, 2 a string, 3 a number, 4 a symbol. Comments leave no token,
    // brackets are dropped, the string keeps its quotes and the doubled one, and N is a word of
    // its own.
    const std::vector<std::string> expected = {"0:select", "1:a b",   "4:,", "0:N",  "2:'x''y'", "0:from",
                                               "0:t",      "0:where", "0:n", "4:<>", "3:1.5"};
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(toks[1].Is("a b")) << "a bracketed name is no keyword";
    // N and its literal touch, so their positions differ by one; a word n followed by a separate
    // string would lie further apart.
    EXPECT_EQ(toks[4].At, toks[3].At + 1);

    const struct
    {
        const char *Sql;
        const char *Reason;
    } refused[] = {
        {"select 1 -- c", "comment"},    {"select 1 /* c */", "comment"},
        {"select [a]", "quoted name ["}, {"select \"a\"", "quoted name \""},
        {"select N'x'", "N'' literal"},  {"select 'x", "unterminated string literal"},
    };
    // Without this argument Lex accepted comments, a bracketed name and an N literal above; with
    // the flags set each is an error.
    TTsqlLexer::TRefuse all;
    all.Comments = all.QuotedNames = all.NLiterals = true;
    for (const auto &r : refused) {
        EXPECT_FALSE(TTsqlLexer::Lex(QString::fromUtf8(r.Sql), toks, erro, all)) << r.Sql;
        EXPECT_EQ(erro.toStdString(), r.Reason) << r.Sql;
    }
    // A missing closing bracket is an error even when no refusals are asked for.
    EXPECT_TRUE(TTsqlLexer::Lex(QStringLiteral("select n 'x' from [t"), toks, erro) == false);
    EXPECT_EQ(erro, QStringLiteral("unterminated name"));
}
