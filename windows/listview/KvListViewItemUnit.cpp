/*
 * Implements the behaviour common to list rows: hover colour, selection mark, and passing clicks
 * on with the record shown. An event filter on the frame, its panel and its labels leads into the
 * Frame methods. Hover state lives in the timer's Tag property: entering sets it to 1, leaving
 * sets it to 0 and starts a 300 ms delay, after which the row turns white unless Tag is 1 again.
 * Init has to run first, because it makes that timer.
 */
#include "windows/listview/KvListViewItemUnit.h"
#include "foundation/KvLibUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <QEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <cxxabi.h>

namespace vantora {

namespace {
constexpr TColor KHoverColor = 16185078;
constexpr TColor KSelectTagColor = 13929531;
} // namespace

TKvListViewItem::TKvListViewItem(QWidget *aParent)
    : QFrame(aParent)
{
    resize(289, 52);
    pnlListViewItem = new QWidget(this);
    pnlListViewItem->setObjectName(QStringLiteral("pnlListViewItem"));
    pnlListViewItem->setAutoFillBackground(true);
    lblSelectTag = new QLabel(pnlListViewItem);
    lblSelectTag->setObjectName(QStringLiteral("lblSelectTag"));
    SetBackColor(lblSelectTag, KSelectTagColor);
    lblSelectTag->hide();
    setAutoFillBackground(true);
    SetRowColor(KWhite);
    WireRowEvents(this);
    WireRowEvents(pnlListViewItem);
    WireRowEvents(lblSelectTag);
}

void TKvListViewItem::WireRowEvents(QWidget *aControl)
{
    aControl->installEventFilter(this);
}

QLabel *TKvListViewItem::RowLabel(const char *aName, const QRect &aRect, int aPointSize, qint64 aColor)
{
    return Wired(NewRowLabel(pnlListViewItem, aName, aRect, aPointSize, aColor));
}

QLabel *TKvListViewItem::RowTitle(const char *aName, const QRect &aRect)
{
    return Wired(NewRowTitle(pnlListViewItem, aName, aRect));
}

QLabel *TKvListViewItem::RowIcon(const char *aName, const QString &aGlyph, const QRect &aRect, TColor aBack)
{
    return Wired(NewRowIcon(pnlListViewItem, aName, aGlyph, aRect, aBack));
}

bool TKvListViewItem::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    switch (aEvent->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton)
            FrameClick();
        break;
    case QEvent::Enter:
        FrameMouseEnter();
        break;
    case QEvent::Leave:
        // Only the frame's own Leave counts; a label's Leave can mean that the pointer just moved
        // to another part of the same row.
        if (aWatched == this)
            FrameMouseLeave();
        break;
    case QEvent::Resize:
        if (aWatched == this) {
            pnlListViewItem->setGeometry(rect());
            lblSelectTag->setGeometry(0, 0, 4, height());
        }
        break;
    default:
        break;
    }
    // False lets the watched widget go on to handle the event itself.
    return false;
}

void TKvListViewItem::CheckedChanged(bool) {}
void TKvListViewItem::SetSkin() {}

void TKvListViewItem::Init(int aIndex)
{
    FIndex = aIndex;
    // A repeated Init keeps the one timer and only resets colours, selection and record.
    if (!FTmrUnActive) {
        FTmrUnActive = new QTimer(this);
        FTmrUnActive->setObjectName(objectName() + QStringLiteral("TmrUnActive"));
        FTmrUnActive->setProperty("Tag", 0);
        FTmrUnActive->setInterval(300);
        connect(FTmrUnActive, &QTimer::timeout, this, &TKvListViewItem::OnTmrUnActiveTimer);
        FTmrUnActive->start();
    }
    const TKvSkin &s = Skin();
    SetRowColor(s.form_back);
    SetTextColor(this, s.form_font);
    SetSelected(false);
    ShowData(nullptr);
}

namespace {

QString ClassName(const std::type_info &aType)
{
    int status = 0;
    // The demangled name is allocated with malloc and must be released with free, which accepts
    // null; if demangling fails, the raw type name is used.
    char *name = abi::__cxa_demangle(aType.name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : aType.name());
    std::free(name);
    return text;
}

} // namespace

void LogOtherRecord(const std::type_info &aWanted, const TKvObject &aRecord)
{
    TkvLib::Log(QStringLiteral("[列表] 行数据类型不符：需要 ") + ClassName(aWanted) + QStringLiteral("，得到 ") +
                    ClassName(typeid(aRecord)),
                true, 3);
}

void TKvListViewItem::ShowData(TKvObject *pData)
{
    Data = pData;
}

void TKvListViewItem::TakeData(TKvObject *pData, std::initializer_list<QLabel *> aClear)
{
    // The qualified call is needed: a virtual one would enter the descendant's ShowData again,
    // which is where TakeRecord is called from, and never end.
    TKvListViewItem::ShowData(pData);
    ClearRowLabels(aClear);
}

void TKvListViewItem::SetLayoutStyle(int aStyle)
{
    FLayoutStyle = aStyle;
}

void TKvListViewItem::SetSelected(bool aSelected)
{
    FSelected = aSelected;
    if (FShowSelectTag) {
        lblSelectTag->setGeometry(0, 0, 2, height());
        lblSelectTag->setVisible(aSelected);
        // Also sets Tag to 1, so a pending timer does not turn the selected row white.
        if (aSelected)
            FrameMouseEnter();
    }
    if (OnSelected)
        OnSelected(this, Data, FSelected);
}

void TKvListViewItem::SetChecked(bool aChecked)
{
    FChecked = aChecked;
    CheckedChanged(aChecked);
}

void TKvListViewItem::SetRowColor(TColor aColor)
{
    FRowColor = aColor;
    SetBackColor(this, aColor);
    SetBackColor(pnlListViewItem, aColor);
}

// An empty row ignores clicks. FrameMouseLeave has to come before the handler: the handler may
// select the row, which sets Tag back to 1, while the reverse order would leave Tag at 0 and the
// row would turn white 300 ms later.
void TKvListViewItem::FrameClick()
{
    if (Data && OnClick) {
        FrameMouseLeave();
        OnClick(this, Data);
    }
}

void TKvListViewItem::FrameMouseEnter()
{
    if (FTmrUnActive)
        FTmrUnActive->setProperty("Tag", 1);
    SetRowColor(KHoverColor);
}

void TKvListViewItem::FrameMouseLeave()
{
    if (!FTmrUnActive)
        return;
    FTmrUnActive->setProperty("Tag", 0);
    // Starting a running timer restarts it, so the full delay counts from the last leave.
    FTmrUnActive->start();
}

void TKvListViewItem::OnTmrUnActiveTimer()
{
    // QTimer repeats by default; stopping it here makes each start a single delay.
    FTmrUnActive->stop();
    if (FTmrUnActive->property("Tag").toInt() != 1)
        SetRowColor(KWhite);
}

void TKvListViewItem::DoButtonClick(int aIndex)
{
    if (Data && OnButtonClick) {
        FrameMouseLeave();
        OnButtonClick(this, Data, aIndex);
    }
}

} // namespace vantora
