/*
 * Builds the labels of the rows and formats the values they show. The label builders create a
 * named child at a given place and then set font, alignment and colours; the remaining functions
 * work on labels or values passed in and keep no state of their own.
 */
#include "windows/listview/OXARowUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "windows/listview/KvColorUtil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>

namespace vantora {

QLabel *NewRowLabel(QWidget *aParent, const char *aName, const QRect &aRect, int aPointSize, qint64 aColor)
{
    auto *l = NewControl<QLabel>(aParent, aName, aRect);
    QFont f = l->font();
    f.setPointSize(aPointSize);
    l->setFont(f);
    // The parameter is wider than a colour so that a negative value can mean "leave the colour
    // alone".
    if (aColor >= 0)
        SetTextColor(l, static_cast<TColor>(aColor));
    return l;
}

QLabel *NewRowTitle(QWidget *aParent, const char *aName, const QRect &aRect)
{
    QLabel *l = NewRowLabel(aParent, aName, aRect, 11);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

QLabel *NewRowIcon(QWidget *aParent, const char *aName, const QString &aGlyph, const QRect &aRect, TColor aBack)
{
    auto *l = NewControl<QLabel>(aParent, aName, aRect, aGlyph);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSize(7);
    l->setFont(f);
    SetBackColor(l, aBack);
    SetTextColor(l, KWhite);
    return l;
}

TKvLabel *NewLinkLabel(QWidget *aParent, const char *aName, const QString &aText, const QRect &aRect)
{
    auto *l = NewControl<TKvLabel>(aParent, aName, aRect, aText);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

void ClearRowLabels(std::initializer_list<QLabel *> aLabels)
{
    for (QLabel *l : aLabels) {
        l->clear();
        // Clearing the text leaves the tooltip in place, and the next record would show the hint
        // of the last one.
        l->setToolTip(QString());
    }
}

// Copies the texts as they are now, so call it after they have been set.
void HintOwnText(std::initializer_list<QLabel *> aLabels)
{
    for (QLabel *l : aLabels)
        l->setToolTip(l->text());
}

void SetLabelColor(QLabel *aLabel, TColor aColor)
{
    SetTextColor(aLabel, aColor);
}

QString RowAmount(double aValue, int aDecimals)
{
    // The first rounding can decide the second: 0.00496 becomes 0.005 and shows as "0.01", where
    // direct formatting would give "0.00".
    const double fixed = std::nearbyint(aValue * 10000.0) / 10000.0;
    return QString::number(fixed, 'f', aDecimals);
}

QString RowDate(TDateTime aValue)
{
    return aValue.IsNull() ? QString() : aValue.Format(QStringLiteral("yy-mm-dd hh:nn"));
}

void CopyText(const QString &aText)
{
    QGuiApplication::clipboard()->setText(aText);
}

void StretchTo(QLabel *aLabel, int aRight, int aMinWidth)
{
    // A label at x 100 with aRight 250 becomes 150 wide; when aRight lies left of the label,
    // aMinWidth applies.
    aLabel->resize(qMax(aMinWidth, aRight - aLabel->x()), aLabel->height());
}

void SetFitText(QLabel *aLabel, const QString &aText)
{
    aLabel->setText(aText);
    // Measured with the label's present font, so set the font first.
    aLabel->resize(aLabel->fontMetrics().horizontalAdvance(aText) + 2, aLabel->height());
}

bool IsPKItem(const QString &aItemNo)
{
    return aItemNo.startsWith(QLatin1String("PK"), Qt::CaseInsensitive);
}

bool CodeShown(const QString &aCode)
{
    // Only the exact text "0" is ruled out; "00" counts as a code.
    return !aCode.isEmpty() && aCode != QLatin1String("0");
}

} // namespace vantora
