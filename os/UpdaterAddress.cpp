#include "os/UpdaterAddress.h"

#include <QRegularExpression>

namespace os {
namespace {
// A scheme and its slashes, either way round and however many (the updater reads every "\" as "/",
// and its downloader takes one to three slashes); none in "http:user:pw@host".
const QRegularExpression &schemeAndSlashes()
{
    static const QRegularExpression r(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*):([/\\\\]*)"));
    return r;
}

bool isSeparator(QChar aChar)
{
    return aChar == QLatin1Char('/') || aChar == QLatin1Char('\\');
}

// Where the user info of an address ends (its last "@"), aRest being what follows the scheme and its
// slashes; -1 when there is none. A person types a password as it is: "#", "?" and blanks inside it,
// "DOMAIN\user", a "/" in it. So an "@" ends the user info while no separator stands before it
// (since the start or the last such "@"), and also after one when a ":" stands before it: past the
// host's first separator only a user:password pair puts a ":" before an "@". Taking too much leaves
// the updater the whole address from its environment; taking too little would show a password.
qsizetype userInfoEnd(QStringView aRest)
{
    qsizetype end = -1;
    bool colon = false, separator = false;
    for (qsizetype i = 0; i < aRest.size(); ++i) {
        const QChar c = aRest.at(i);
        if (c == QLatin1Char('@') && (colon || !separator)) {
            end = i;
            colon = separator = false;
        } else if (c == QLatin1Char(':')) {
            colon = true;
        } else if (isSeparator(c)) {
            separator = true;
        }
    }
    return end;
}
} // namespace

QString WithoutUserInfo(const QString &aUrl)
{
    qsizetype start = 0;
    while (start < aUrl.size() && aUrl.at(start).isSpace())
        ++start;
    const QRegularExpressionMatch m = schemeAndSlashes().match(aUrl, start, QRegularExpression::NormalMatch,
                                                               QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return aUrl;
    const qsizetype rest = m.capturedEnd();
    const qsizetype end = userInfoEnd(QStringView(aUrl).mid(rest));
    return end < 0 ? aUrl : aUrl.left(rest) + aUrl.mid(rest + end + 1);
}

QString MaskedUserInfo(const QString &aText)
{
    // Where addresses begin: the text's start (a lone address, whatever its scheme), and any scheme
    // with slashes or "http:"/"https:" inside a text. Each address runs to the next one.
    struct TStart
    {
        qsizetype Begin, Rest;
    };
    QList<TStart> starts;
    qsizetype first = 0;
    while (first < aText.size() && (aText.at(first).isSpace() || aText.at(first) == QLatin1Char('-')))
        ++first;
    for (QRegularExpressionMatchIterator it = schemeAndSlashes().globalMatch(aText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString scheme = m.captured(1);
        if (m.capturedStart() == first || m.capturedLength(2) > 0 ||
            scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            starts.append({m.capturedStart(), m.capturedEnd()});
    }
    QString out;
    qsizetype done = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype stop = i + 1 < starts.size() ? starts.at(i + 1).Begin : aText.size();
        const qsizetype rest = starts.at(i).Rest;
        const qsizetype end = userInfoEnd(QStringView(aText).mid(rest, stop - rest));
        if (end < 0)
            continue;
        out += aText.mid(done, rest - done) + QStringLiteral("***");
        done = rest + end;
    }
    return out + aText.mid(done);
}

} // namespace os
