/*
 * Turns a value into a bar width or block offset over a background widget, and into a percentage
 * text. Init measures the background and places the bar, SetMax derives the pixels per unit from
 * that width, and SetPosition multiplies by it. Init leaves the pixels per unit as they were, so
 * SetMax has to follow it before positions fit the new width.
 */
#include "updater/ui/kvProgressBarUtil.h"

#include <QApplication>
#include <QStyle>
#include <cmath>

namespace relupa {

TkvProgressBar::TkvProgressBar(TkvProgressBarKind aKind)
    : FKind(aKind)
{
    // A style exists only with a QApplication; under any other application object, or none, the
    // height falls back to 16.
    FHeight = qobject_cast<QApplication *>(QCoreApplication::instance())
                  ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                  : 16;
}

void TkvProgressBar::BringToFront(bool aWithHint)
{
    if (FBack)
        FBack->raise();
    if (FBar)
        FBar->raise();
    if (aWithHint && FBarHint)
        FBarHint->raise();
}

void TkvProgressBar::Init(QWidget *aBar, QWidget *aBack, QLabel *aBarHint)
{
    FBar = aBar;
    FBack = aBack;
    FBarHint = aBarHint;
    BringToFront(FKind == TkvProgressBarKind::pkUpdater);
    if (!FBack || !FBar)
        return;
    const QRect back = FBack->geometry();
    FWidth = back.width();
    FHeight = back.height();
    FPosition = 0;
    // The moving block is six background heights long and stands out 3 pixels above and below: a
    // height of 10 gives a block of 60 by 16.
    if (FStyle == 1) {
        FBar->setGeometry(back.left(), back.top() - 3, 6 * back.height(), back.height() + 6);
    } else {
        const int inset = FKind == TkvProgressBarKind::pkUpdater ? 2 : 1;
        FBar->setGeometry(back.left() + 1, back.top() + 1, 0, back.height() - inset);
    }
}

void TkvProgressBar::SetMax(int aValue)
{
    // Zero and negative maxima become 100, so the division is always defined; 460 pixels over 200
    // units give 2.3 pixels per unit.
    FMax = aValue > 0 ? aValue : 100;
    FStepWidth = double(FWidth) / FMax;
}

void TkvProgressBar::SetPosition(int aValue)
{
    FPosition = aValue;
    const double fraction = aValue > 0 ? double(aValue) / FMax : 0;
    if (aValue > FMax)
        FPosition = 0;
    // Ties go to the even pixel, as the platform's rounding has it.
    const int pixels = int(std::nearbyint(FPosition * FStepWidth));
    if (FBarHint) {
        FBarHint->clear();
        if (!FTextFormat.isEmpty())
            FBarHint->setText(FormatFloat(FTextFormat, fraction * 100));
    }
    BringToFront(true);
    if (FBack && FBar) {
        const QRect back = FBack->geometry();
        if (FStyle == 1) {
            const int left = pixels >= back.width() ? pixels - FBar->width() : pixels;
            FBar->move(back.left() + left, FBar->y());
        } else {
            // The bar starts one pixel inside the background, so a full bar of 460 is drawn 459
            // wide and ends at the right edge.
            FBar->resize(pixels >= back.width() ? pixels - 1 : pixels, FBar->height());
        }
    }
    // Painted at once, also while the caller keeps the UI thread busy.
    QCoreApplication::processEvents();
}

QString TkvProgressBar::FormatFloat(const QString &aFormat, double aValue)
{
    const auto isDigit = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#');
    };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < aFormat.size(); ++i) {
        const QChar c = aFormat[i];
        // A point before the first placeholder stays literal text.
        if (isDigit(c) || (c == QLatin1Char('.') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return aFormat;
    const QString number = aFormat.mid(first, last - first + 1);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? number : number.left(dot);
    const QString fracPart = dot < 0 ? QString() : number.mid(dot + 1);
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int maxDec = int(fracPart.size());
    // Decimals up to the last "0" are kept, later ones lose trailing zeros: "0.0#" shows 2 as
    // "2.0" and 1.25 as "1.25".
    const int minDec = int(fracPart.lastIndexOf(QLatin1Char('0')) + 1);

    const double scale = std::pow(10.0, maxDec);
    // Rounding the absolute value sends halves away from zero. The sign returns below unless the
    // result is zero, so -0.4 under "0" gives "0".
    const double rounded = std::round(std::fabs(aValue) * scale) / scale;
    QString digits = QString::number(rounded, 'f', maxDec);
    QString whole = digits, decimals;
    if (maxDec > 0) {
        whole = digits.section(QLatin1Char('.'), 0, 0);
        decimals = digits.section(QLatin1Char('.'), 1, 1);
        while (decimals.size() > minDec && decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
    }
    if (whole == QStringLiteral("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    QString text = whole;
    if (!decimals.isEmpty())
        text += QLatin1Char('.') + decimals;
    if (aValue < 0 && rounded != 0)
        text.prepend(QLatin1Char('-'));
    return aFormat.left(first) + text + aFormat.mid(last + 1);
}

} // namespace relupa
