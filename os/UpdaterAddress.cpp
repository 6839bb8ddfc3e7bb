#include "os/UpdaterAddress.h"

#include <QRegularExpression>

#include <algorithm>

namespace os {
namespace {
// A scheme and its slashes, either way round and however many (the updater reads every "\" as "/",
// and its downloader takes one to three slashes); none in "http:user:pw@host". Blanks typed before
// the colon ("http ://") are captured apart: the updater reads no address there, but a person's
// password follows all the same.
const QRegularExpression &schemeAndSlashes()
{
    static const QRegularExpression r(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*)([ \\t]*):([/\\\\]*)"));
    return r;
}

// Two slashes or more with no scheme before them ("//user:pw@host"): not inside a word, a scheme's
// own slashes or a path.
const QRegularExpression &bareSlashes()
{
    static const QRegularExpression r(QStringLiteral("(?<![A-Za-z0-9+.:/\\\\-])[/\\\\]{2,}"));
    return r;
}

bool isWebScheme(const QString &aScheme)
{
    return aScheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           aScheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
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
        const bool web = isWebScheme(m.captured(1));
        if (m.capturedLength(2) > 0 ? web : m.capturedStart() == first || m.capturedLength(3) > 0 || web)
            starts.append({m.capturedStart(), m.capturedEnd()});
    }
    for (QRegularExpressionMatchIterator it = bareSlashes().globalMatch(aText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        starts.append({m.capturedStart(), m.capturedEnd()});
    }
    std::sort(starts.begin(), starts.end(), [](const TStart &a, const TStart &b) { return a.Begin < b.Begin; });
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

QString CommandLineAddress(const QString &aUrl)
{
    // Read as the updater reads its parameter: from its first character, "\" for "/", and "//"
    // at least after "http:" or "https:".
    const QRegularExpressionMatch m = schemeAndSlashes().match(aUrl, 0, QRegularExpression::NormalMatch,
                                                               QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch() || m.capturedLength(2) > 0 || m.capturedLength(3) < 2 || !isWebScheme(m.captured(1)))
        return QString();
    const QStringView rest = QStringView(aUrl).mid(m.capturedEnd());
    const QStringView host = rest.mid(userInfoEnd(rest) + 1);
    if (host.isEmpty() || isSeparator(host.at(0)) || host.at(0).isSpace() || host.at(0) == QLatin1Char(':') ||
        host.at(0) == QLatin1Char('?') || host.at(0) == QLatin1Char('#'))
        return QString();
    return WithoutUserInfo(aUrl);
}

} // namespace os
