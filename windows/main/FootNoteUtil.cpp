#include "windows/main/FootNoteUtil.h"

#include <QList>
#include <QRegularExpression>

namespace vantora {
namespace {

const QString KSeparator = QStringLiteral("；");
const QString KEllipsis = QStringLiteral("…");

// Shares aBudget out so that no part gets more than it wants and the smaller wants are met first.
QList<int> Share(const QList<int> &aWants, int aBudget)
{
    QList<int> given(aWants.size(), 0);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < aWants.size(); ++i)
        if (aWants.at(i) > 0)
            open.append(i);
    // Each round either meets a want or hands out all that divides evenly: at most one round a part.
    while (aBudget > 0 && !open.isEmpty()) {
        const int share = aBudget / int(open.size());
        if (share == 0)
            break;
        QList<qsizetype> still;
        for (qsizetype i : open) {
            const int give = std::min(share, aWants.at(i) - given.at(i));
            given[i] += give;
            aBudget -= give;
            if (given.at(i) < aWants.at(i))
                still.append(i);
        }
        if (still.size() == open.size())
            break;
        open = still;
    }
    return given;
}

} // namespace

std::pair<qsizetype, qsizetype> TFootNote::Kept(const QString &aNote)
{
    static const QRegularExpression number(QStringLiteral("[^\\s，；：、。（）()\\[\\]]*\\[[^\\]]*\\]"));
    static const QRegularExpression clauseEnd(QStringLiteral("[，；。]"));
    if (const QRegularExpressionMatch m = number.match(aNote); m.hasMatch())
        return {m.capturedStart(), m.capturedLength()};
    const qsizetype end = aNote.indexOf(clauseEnd);
    return {0, end < 0 ? aNote.size() : end};
}

QString TFootNote::Line(const QStringList &aNotes, const QFontMetrics &aMetrics, int aWidth)
{
    const QString whole = aNotes.join(KSeparator);
    if (aMetrics.horizontalAdvance(whole) <= aWidth)
        return whole;
    struct TParts
    {
        QString Head, Kept, Tail;
    };
    QList<TParts> parts;
    const int ellipsis = aMetrics.horizontalAdvance(KEllipsis);
    // What is never cut, and at least an ellipsis for every part that is.
    int fixed = aMetrics.horizontalAdvance(KSeparator) * int(aNotes.size() - 1);
    QList<int> headWants, tailWants;
    for (const QString &note : aNotes) {
        const auto [at, length] = Kept(note);
        const TParts p{note.left(at), note.mid(at, length), note.mid(at + length)};
        fixed += aMetrics.horizontalAdvance(p.Kept);
        for (const auto &[text, wants] : {std::pair{&p.Head, &headWants}, std::pair{&p.Tail, &tailWants}}) {
            if (text->isEmpty()) {
                wants->append(0);
            } else {
                fixed += ellipsis;
                wants->append(std::max(0, aMetrics.horizontalAdvance(*text) - ellipsis));
            }
        }
        parts.append(p);
    }
    if (fixed > aWidth) {
        // Not even the numbers fit side by side: they go first, in order.
        QStringList kept;
        for (const TParts &p : parts)
            kept.append(p.Kept);
        return aMetrics.elidedText(kept.join(KSeparator), Qt::ElideRight, aWidth);
    }
    // What leads up to a number tells what it is: the heads before the tails.
    const QList<int> heads = Share(headWants, aWidth - fixed);
    int left = aWidth - fixed;
    for (int h : heads)
        left -= h;
    const QList<int> tails = Share(tailWants, left);
    QStringList shown;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const TParts &p = parts.at(i);
        const auto cut = [&](const QString &aText, int aExtra) {
            if (aText.isEmpty())
                return QString();
            const QString text = aMetrics.elidedText(aText, Qt::ElideRight, ellipsis + aExtra);
            return text.isEmpty() ? KEllipsis : text;
        };
        shown.append(cut(p.Head, heads.at(i)) + p.Kept + cut(p.Tail, tails.at(i)));
    }
    return shown.join(KSeparator);
}

} // namespace vantora
