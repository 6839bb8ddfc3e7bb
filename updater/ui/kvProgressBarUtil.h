#pragma once
// A progress bar made of three labels: a background, a bar that grows (or a block that moves) with
// the value, and a text with the percentage. The bar does not own the labels.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace relupa {

// The installer draws its bar one pixel taller and keeps its own stacking of the percent label.
enum class TkvProgressBarKind { pkUpdater, pkInstaller };

class TkvProgressBar
{
public:
    explicit TkvProgressBar(TkvProgressBarKind aKind = TkvProgressBarKind::pkUpdater);

    // Binds the labels and lays the bar out over the background as Style says.
    void Init(QWidget *aBar, QWidget *aBack, QLabel *aBarHint);

    int Style() const { return FStyle; } // 0 growing bar, 1 moving block
    void SetStyle(int aStyle) { FStyle = aStyle; }
    // A FormatFloat pattern for the percentage ("#0 %"); empty shows no text.
    QString TextFormat() const { return FTextFormat; }
    void SetTextFormat(const QString &aFormat) { FTextFormat = aFormat; }
    int Max() const { return FMax; }
    void SetMax(int aValue);
    int Position() const { return FPosition; }
    void SetPosition(int aValue);

    qint64 MaxValue() const { return FMaxValue; }
    void SetMaxValue(qint64 aValue) { FMaxValue = aValue; }
    qint64 CurValue() const { return FCurValue; }
    void SetCurValue(qint64 aValue) { FCurValue = aValue; }

    // aValue as FormatFloat shows it with the digit placeholders "0" and "#", an optional "." with
    // decimals, and any other characters as literal text; halves round away from zero.
    static QString FormatFloat(const QString &aFormat, double aValue);

private:
    void BringToFront(bool aWithHint);

    TkvProgressBarKind FKind;
    QPointer<QLabel> FBarHint;
    QPointer<QWidget> FBar;
    QPointer<QWidget> FBack;
    int FWidth = 150;
    int FHeight = 0;
    double FStepWidth = 1.0;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStyle = 0;
    QString FTextFormat;
    qint64 FMaxValue = 0;
    qint64 FCurValue = 0;
};

} // namespace relupa
