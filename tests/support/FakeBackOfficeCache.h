#pragma once
// The substitute back office's memory of the batches it has translated, so that a long run
// measures the client rather than the stand-in. A batch's shape is its tokens with every literal
// put in a numbered slot; its steps are made once per shape from the slotted tokens, and each run
// fills the slots of the SQLite texts with that batch's literals. Whether a batch is one of the
// upgrade's shapes is decided once per shape as well.
//
// A shape is kept only where the steps carry literals as text: a batch that calls a procedure
// (its arguments are read as values) or makes a table (it changes how later batches translate)
// is translated every time.
#include "tests/support/FakeBackOfficeShapes.h"

#include <QHash>

namespace testsupport::fakebo {

struct TShapeOf
{
    QString Key;
    // Per slot, the text that fills it: a text literal's inside (doubled quotes kept), a number's digits.
    QStringList Fills;
    std::vector<bool> Texts; // per slot: a text literal (else a number)
    Toks Slotted;            // the tokens with slots in place of the literals
    bool Keepable = false;
};

// The shape of a lexed batch.
TShapeOf ShapeOf(const Toks &aToks);
// The same key, fills and keepability straight from the text, cutting it as lex does but
// without making its tokens (no Slotted); false where lex would refuse the text. A kept shape
// is found through this; a new one is checked against ShapeOf.
bool QuickShape(const QString &aSql, TShapeOf &aShape);

// A text with slots filled from aFills; aText itself when it has none.
QString FillSlots(const QString &aText, const QStringList &aFills);

// A text literal's slot whose literal is a whole number: the translation treats it as one.
bool IsNumberSlot(QStringView aLiteralInside);

class TTranslationCache
{
public:
    struct TEntry
    {
        std::vector<TStepPtr> Steps;
    };
    static constexpr int MaxShapes = 4096;

    // The steps of a shape translated under aEpoch, or null.
    const TEntry *Find(const QString &aKey, int aEpoch) const;
    const TEntry *Store(const QString &aKey, int aEpoch, std::vector<TStepPtr> aSteps);

private:
    int FEpoch = -1;
    QHash<QString, std::shared_ptr<TEntry>> FShapes;
};

} // namespace testsupport::fakebo
