#pragma once
#include <QString>

#include <vector>

namespace vantora {

struct TTsqlToken
{
    enum TKind { Word, Name, Str, Num, Punct } K; // Name: a name in brackets or double quotes
    QString T;                                    // as written; a Name without its brackets
    qsizetype At = 0;                             // where it starts in the text
    QString Low() const { return T.toLower(); }
    // A keyword or a sign; never a literal, never a bracketed name (so [select] names something).
    bool Is(const char *aText) const
    {
        return K != Str && K != Name && T.compare(QLatin1String(aText), Qt::CaseInsensitive) == 0;
    }
    bool IsName() const { return K == Word || K == Name; }
};
using TTsqlTokens = std::vector<TTsqlToken>;

// T-SQL text cut into tokens: words (also @variables and #temp names), bracketed names, quoted
// literals ('' inside kept), numbers and signs (<>, <=, >=, != as one). Comments are left out.
class TTsqlLexer
{
public:
    TTsqlLexer() = delete;

    // What a caller refuses to meet: a reader of a closed set of shapes fails rather than guess.
    struct TRefuse
    {
        bool Comments = false;
        bool QuotedNames = false;
        bool NLiterals = false; // N'...': the N is a Word just before the literal otherwise
    };
    // False with the reason in aErro on an unterminated literal or name, or on what aRefuse names.
    static bool Lex(const QString &aSql, TTsqlTokens &aToks, QString &aErro, TRefuse aRefuse);
    static bool Lex(const QString &aSql, TTsqlTokens &aToks, QString &aErro)
    {
        return Lex(aSql, aToks, aErro, TRefuse());
    }
};

} // namespace vantora
