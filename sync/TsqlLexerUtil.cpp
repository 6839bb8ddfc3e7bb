/*
 * Cuts a T-SQL text into a flat list of tokens in one pass from left to right. The first character
 * at the current position decides the kind of token, each branch finds where that token ends, and
 * the position moves there. Spaces and comments leave no token. Each token records its starting
 * position, so a caller can get back to the source text.
 */
#include "sync/TsqlLexerUtil.h"

namespace vantora {
namespace {

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

} // namespace

// The order of the tests matters: digits come before wordChar, which accepts them too, so "1abc"
// gives Num "1" and Word "abc", and no Word starts with a digit. On failure aToks keeps the tokens
// cut so far.
bool TTsqlLexer::Lex(const QString &s, TTsqlTokens &aToks, QString &aErro, TRefuse aRefuse)
{
    aToks.clear();
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const bool lineComment = c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-');
        const bool blockComment = c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*');
        if (c.isSpace()) {
            ++i;
        } else if (lineComment || blockComment) {
            if (aRefuse.Comments) {
                aErro = QStringLiteral("comment");
                return false;
            }
            if (lineComment) {
                while (i < n && s[i] != QLatin1Char('\n'))
                    ++i;
            } else {
                const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            }
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            // A doubled quote belongs to the literal and is stepped over as a pair. In 'it''s' the
            // pair at 3 and 4 moves j to 5, and the quote at 6 ends the literal. The token keeps
            // its outer quotes and the doubled ones.
            while (j < n && !(s[j] == QLatin1Char('\'') && !(j + 1 < n && s[j + 1] == QLatin1Char('\''))))
                j += s[j] == QLatin1Char('\'') ? 2 : 1;
            if (j >= n) {
                aErro = QStringLiteral("unterminated string literal");
                return false;
            }
            aToks.push_back({TTsqlToken::Str, s.mid(i, j - i + 1), i});
            i = j + 1;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            if (aRefuse.QuotedNames) {
                aErro = QStringLiteral("quoted name ") + c;
                return false;
            }
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = s.indexOf(close, i + 1);
            if (end < 0) {
                aErro = QStringLiteral("unterminated name");
                return false;
            }
            aToks.push_back({TTsqlToken::Name, s.mid(i + 1, end - i - 1), i});
            i = end + 1;
        } else if (c.isDigit()) {
            qsizetype j = i;
            // Points are taken along, so "18.4" is one Num, while a sign in front, as in "-1", is
            // a Punct of its own.
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            aToks.push_back({TTsqlToken::Num, s.mid(i, j - i), i});
            i = j;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(s[j]))
                ++j;
            // Only a single N directly before the quote counts; a longer word ending in N stays a
            // plain Word.
            if (aRefuse.NLiterals && j < n && s[j] == QLatin1Char('\'') && j - i == 1 &&
                (c == QLatin1Char('N') || c == QLatin1Char('n'))) {
                aErro = QStringLiteral("N'' literal");
                return false;
            }
            aToks.push_back({TTsqlToken::Word, s.mid(i, j - i), i});
            i = j;
        } else {
            QString p(c);
            const QString two = s.mid(i, 2);
            if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                two == QLatin1String("!="))
                p = two;
            aToks.push_back({TTsqlToken::Punct, p, i});
            i += p.size();
        }
    }
    return true;
}

} // namespace vantora
