// The server's joined update, "update A set A.c=e,... from T A, (select ...) B where ...", as
// SQLite's "update T as A set c=e,... from (select ...) as B where ...": SQLite names the target
// after "update", takes unqualified columns in "set" and must not see the target in "from" again.
#include "tests/support/FakeBackOfficeShapes.h"

namespace testsupport::fakebo {
namespace {

// The pieces of aToks[aFrom, aTo) between commas outside parentheses.
std::vector<Toks> splitTopLevel(const Toks &aToks, size_t aFrom, size_t aTo)
{
    std::vector<Toks> pieces(1);
    int depth = 0;
    for (size_t i = aFrom; i < aTo; ++i) {
        const Tok &t = aToks[i];
        if (t.Is("("))
            ++depth;
        else if (t.Is(")"))
            --depth;
        if (depth == 0 && t.Is(",")) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(t);
    }
    for (const Toks &p : pieces)
        if (p.empty())
            unknown(QStringLiteral("update ... from with an empty list item"));
    return pieces;
}

// The first position at or after aFrom of aWord outside parentheses; aToks.size() when none.
size_t topLevel(const Toks &aToks, size_t aFrom, const char *aWord)
{
    int depth = 0;
    for (size_t i = aFrom; i < aToks.size(); ++i) {
        if (aToks[i].Is("("))
            ++depth;
        else if (aToks[i].Is(")"))
            --depth;
        else if (depth == 0 && aToks[i].K == Tok::Word && aToks[i].Is(aWord))
            return i;
    }
    return aToks.size();
}

TStepPtr parseUpdateFrom(TParser &p)
{
    const Toks t = p.TakeSimpleStatement();
    const QString alias = t[1].T;
    const size_t from = topLevel(t, 3, "from");
    const size_t where = topLevel(t, from, "where");
    if (from >= t.size())
        unknown(QStringLiteral("update ") + alias + QStringLiteral(" set ... without from"));

    QStringList sets;
    for (const Toks &a : splitTopLevel(t, 3, from)) {
        if (a.size() < 5 || a[0].T.compare(alias, Qt::CaseInsensitive) != 0 || !a[1].Is(".") || a[2].K != Tok::Word ||
            !a[3].Is("="))
            unknown(QStringLiteral("update ... from: an assignment that is not ") + alias +
                    QStringLiteral(".column=..."));
        sets << a[2].T + QStringLiteral("=") + p.Translate(Toks(a.begin() + 4, a.end()));
    }

    QString target;
    QStringList sources;
    for (const Toks &s : splitTopLevel(t, from + 1, where)) {
        const QString name = s.back().T;
        if (name.compare(alias, Qt::CaseInsensitive) == 0) {
            const bool plain = s.size() == 2 && s[0].K == Tok::Word;
            if (!plain || !target.isEmpty())
                unknown(QStringLiteral("update ... from: the target ") + alias +
                        QStringLiteral(" is not one plain table"));
            target = s[0].T;
        } else {
            sources << p.Translate(s);
        }
    }
    if (target.isEmpty())
        unknown(QStringLiteral("update ... from without its target ") + alias);

    QString sql = QStringLiteral("update ") + target + QStringLiteral(" as ") + alias + QStringLiteral(" set ") +
                  sets.join(QLatin1Char(','));
    if (!sources.isEmpty())
        sql += QStringLiteral(" from ") + sources.join(QLatin1Char(','));
    if (where < t.size())
        sql += QStringLiteral(" ") + p.Translate(Toks(t.begin() + long(where), t.end()));
    return MakeStep([sql](TRunContext &c, vantora::TKvMemTable *, bool &, QString &aErro) {
        return c.Sqlite(sql, nullptr, aErro);
    });
}

} // namespace

void AddUpdateFromShapes(TShapeTable &aTable)
{
    aTable.push_back({"update A set A.column=... from",
                      [](const TParser &p) {
                          return p.At("update") && p.At("set", 2) && p.At(".", 4) && p.Peek(1).K == Tok::Word &&
                                 p.Peek(3).K == Tok::Word && p.Peek(1).T.compare(p.Peek(3).T, Qt::CaseInsensitive) == 0;
                      },
                      parseUpdateFrom});
}

} // namespace testsupport::fakebo
