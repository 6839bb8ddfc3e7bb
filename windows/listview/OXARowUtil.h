#pragma once
// Small builders shared by the row frames and pages of the shop windows.
#include "foundation/KvDateTime.h"
#include "foundation/ui/KvLabelUtil.h"

#include <QLabel>
#include <initializer_list>

namespace vantora {

constexpr TColor KRowGrey = 6974058;       // the grey of secondary row texts
constexpr TColor KCounterColor = 13929531; // the colour of the overview's counters

// A plain label of aPointSize in aColor; a colour of -1 keeps the parent's text colour.
QLabel *NewRowLabel(QWidget *aParent, const char *aName, const QRect &aRect, int aPointSize = 10, qint64 aColor = -1);
// The title line of a row: bold, 11 points.
QLabel *NewRowTitle(QWidget *aParent, const char *aName, const QRect &aRect);
// A small square icon: one character in white on aBack.
QLabel *NewRowIcon(QWidget *aParent, const char *aName, const QString &aGlyph, const QRect &aRect, TColor aBack);
// A label that acts as a button: hand cursor, clicks signalled.
TKvLabel *NewLinkLabel(QWidget *aParent, const char *aName, const QString &aText, const QRect &aRect);

void SetLabelColor(QLabel *aLabel, TColor aColor);
// Empties the labels of a row and their hints, before it shows another record or none.
void ClearRowLabels(std::initializer_list<QLabel *> aLabels);
// Makes each label's text its own hint, for texts that may not fit.
void HintOwnText(std::initializer_list<QLabel *> aLabels);
// An amount as the rows show it ("#0.00" by default), rounded as a currency of four decimals first.
QString RowAmount(double aValue, int aDecimals = 2);
// A date-time as the rows show it ("yy-MM-dd hh:mm"); nothing for no date.
QString RowDate(TDateTime aValue);
// Puts aText on the clipboard (the rows' "复制" popups).
void CopyText(const QString &aText);
// Widens or narrows aLabel so that it ends at aRight, and keeps it at least aMinWidth wide.
void StretchTo(QLabel *aLabel, int aRight, int aMinWidth = 0);
// Shows aText and keeps the label just wide enough, so that a neighbour can follow it.
void SetFitText(QLabel *aLabel, const QString &aText);

// A back-office item whose number begins with "PK" (any case).
bool IsPKItem(const QString &aItemNo);
// A colour, size or batch code that means something: not empty and not "0".
bool CodeShown(const QString &aCode);

} // namespace vantora
