/*
 * Lays out a fixed table of nine steps in three columns and makes some of its boxes clickable. The
 * constructor builds all labels and connects the clicks, LoadSkin colours them, and RefreshData
 * fills in the names and the shop's address from AppVar. The three link events decide both the
 * look and the effect of the client's boxes: LoadSkin styles a box as a button if its event is
 * set, and a click calls the event and closes the window.
 */
#include "windows/main/AppFlowUnit.h"

#include "sync/AppVariableUtil.h"
#include "windows/listview/KvColorUtil.h"

#include <QDesktopServices>
#include <QFrame>
#include <QUrl>

namespace vantora {

namespace {

constexpr int KStepLeft = 20, KSoftLeft = 110, KAppLeft = 350, KShopLeft = 590;
// The columns span 110 to 320, 350 to 560 and 590 to 800, which leaves the same 20 pixels at the
// right of the 820 wide window as at its left. The ninth row starts at 132 + 8 * 52 = 548 and ends
// at 584, within the height of 620.
constexpr int KColWidth = 210, KTop = 132, KRowHeight = 52, KBoxHeight = 36;

// A nullptr entry gives no box, and the pointer of that step stays null. The fixed indices in the
// constructor and in LoadSkin name only steps that have a text, so emptying an entry here means
// checking them too.
const char *const KSoft[9] = {"安装部署收银软件", nullptr,       "机构门店",     "商品(颜色/尺码)", "指定仓库商品库存",
                              "到店自提订单",     "POS前台取货", "收银销售订单", "后台收银报表"};
const char *const KApp[9] = {"安装",     "(配置账套)登录(网店授权)", "门店关联",     "商品关联", "同步库存",
                             "下载订单", "发货(商家配送)",           "转入收银软件", nullptr};
const char *const KShop[9] = {"注册账号及开店设置", "登录授权", "店铺门店", "商品SPU/SKU", "商品库存(区分门店)",
                              "手机下单",           nullptr,    "确认收货", nullptr};

} // namespace

TAppFlow::TAppFlow(QWidget *aParent)
    : TOXAForm(aParent)
{
    setObjectName(QStringLiteral("AppFlow"));
    SetTitle(QStringLiteral("使用流程"));
    SetClientSize(820, 620);

    const auto label = [this](const QString &aText, const QString &aName, int aLeft, int aTop, int aWidth,
                              int aHeight) {
        auto *l = new TKvLabel(aText, pnlBack);
        l->setObjectName(aName);
        l->setGeometry(aLeft, aTop, aWidth, aHeight);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    QFont head = font();
    head.setPixelSize(18);
    head.setBold(true);
    lblStep = label(QStringLiteral("步骤"), QStringLiteral("lblStep"), KStepLeft, 64, 70, 30);
    lblSoft = label(QStringLiteral("收银软件"), QStringLiteral("lblSoft"), KSoftLeft, 64, KColWidth, 30);
    lblApp = label(QStringLiteral("网店助手"), QStringLiteral("lblApp"), KAppLeft, 64, KColWidth, 30);
    lblShop = label(QStringLiteral("线上网店"), QStringLiteral("lblShop"), KShopLeft, 64, KColWidth, 30);
    for (TKvLabel *l : {lblStep, lblSoft, lblApp, lblShop})
        l->setFont(head);
    lblSoftHint = label(QString(), QStringLiteral("lblSoftHint"), KSoftLeft, 94, KColWidth, 24);
    lblAppHint = label(QStringLiteral("连通线上与线下"), QStringLiteral("lblAppHint"), KAppLeft, 94, KColWidth, 24);
    lblShopHint = label(QString(), QStringLiteral("lblShopHint"), KShopLeft, 94, KColWidth, 24);

    // The separating shapes: under the heads and between the columns.
    const auto shape = [this](int aLeft, int aTop, int aWidth, int aHeight) {
        auto *f = new QFrame(pnlBack);
        f->setGeometry(aLeft, aTop, aWidth, aHeight);
        f->setAutoFillBackground(true);
        FShapes << f;
    };
    shape(KStepLeft, 124, 820 - 2 * KStepLeft, 1);
    // Each line stands 10 pixels left of its column and runs from the heads at 64 down to 590,
    // just below the last box.
    for (int x : {KSoftLeft - 10, KAppLeft - 10, KShopLeft - 10})
        shape(x, 64, 1, KTop + 9 * KRowHeight - 64 - 10);

    for (int i = 0; i < 9; ++i) {
        const int top = KTop + i * KRowHeight;
        lblStepN[i] = label(QString::number(i + 1) + QStringLiteral("、"), QStringLiteral("lblStep%1").arg(i + 1),
                            KStepLeft, top, 70, KBoxHeight);
        lblStepN[i]->setFont(head);
        // A box is 5 pixels narrower than its column on either side, 200 wide in all. Its object
        // name counts from 1 while the arrays count from 0.
        const auto box = [&](const char *const *aTexts, const char *aPrefix, int aLeft) -> TKvLabel * {
            if (!aTexts[i])
                return nullptr;
            return label(QString::fromUtf8(aTexts[i]), QString::fromLatin1(aPrefix) + QString::number(i + 1), aLeft + 5,
                         top, KColWidth - 10, KBoxHeight);
        };
        lblSoftN[i] = box(KSoft, "lblSoft", KSoftLeft);
        lblAppN[i] = box(KApp, "lblApp", KAppLeft);
        lblShopN[i] = box(KShop, "lblShop", KShopLeft);
    }
    connect(lblShopN[0], &TKvLabel::Clicked, this, &TAppFlow::lblShop1Click);
    connect(lblShopN[1], &TKvLabel::Clicked, this, &TAppFlow::lblShop1Click);
    WireLink(lblShopN[0]);
    WireLink(lblShopN[1]);
    connect(lblAppN[2], &TKvLabel::Clicked, this, &TAppFlow::lblApp3Click);
    // Indices are one less than the step numbers: steps 4 and 5 lead to the items, steps 6 to 8 to
    // the orders.
    for (int i : {3, 4})
        connect(lblAppN[i], &TKvLabel::Clicked, this, &TAppFlow::lblApp4Click);
    for (int i : {5, 6, 7})
        connect(lblAppN[i], &TKvLabel::Clicked, this, &TAppFlow::lblApp6Click);
    OpenUrl = [](const QString &aUrl) {
        QDesktopServices::openUrl(QUrl(aUrl));
    };
}

// Colours a group as buttons or as plain boxes. The hover connections are kept in FHover so that
// LoadSkin can undo them.
void TAppFlow::StyleGroup(const QList<TKvLabel *> &aLabels, bool aLinked)
{
    const TKvSkin &s = Skin();
    for (TKvLabel *l : aLabels) {
        l->SetTransparent(false);
        l->SetColor(aLinked ? s.button_defback : s.button_moveback);
        l->SetFontColor(aLinked ? s.button_deffont : s.button_movefont);
        l->setCursor(aLinked ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (aLinked) {
            FHover << connect(l, &TKvLabel::MouseEnter, this, &TAppFlow::lblButtonMouseEnter);
            FHover << connect(l, &TKvLabel::MouseLeave, this, &TAppFlow::lblButtonMouseLeave);
        }
    }
}

// Sets the look from the link events as they are now, so the opener has to assign them before this
// runs; a link set later works on a click but does not show.
void TAppFlow::LoadSkin()
{
    TOXAForm::LoadSkin();
    const TKvSkin &s = Skin();
    for (TKvLabel *l : {lblStep, lblSoft, lblApp, lblShop})
        l->SetFontColor(s.form_spec_font);
    for (TKvLabel *l : lblStepN)
        l->SetFontColor(s.form_spec_font);
    // A skin value of 0 counts as not set and gets a neutral grey, as does the hints' colour
    // below.
    for (QFrame *f : FShapes)
        SetBackColor(f, s.form_gray ? s.form_gray : 0x00C0C0C0);
    for (TKvLabel *l : {lblSoftHint, lblAppHint, lblShopHint}) {
        l->SetTransparent(true);
        l->SetFontColor(s.form_dark ? s.form_dark : 0x00808080);
    }
    for (TKvLabel *l : {lblSoftN[0], lblSoftN[6], lblAppN[0], lblAppN[1], lblShopN[0], lblShopN[5], lblShopN[7]}) {
        l->SetTransparent(false);
        l->SetColor(s.button_moveback);
        l->SetFontColor(s.button_movefont);
    }
    for (int i : {2, 3, 4, 5, 7, 8})
        lblSoftN[i]->SetFontColor(s.button_moveback);
    // Drop the old hover connections before StyleGroup adds new ones; otherwise each reload would
    // make the hover handlers run once more per event.
    for (const QMetaObject::Connection &c : FHover)
        disconnect(c);
    FHover.clear();
    StyleGroup({lblAppN[2]}, bool(OnStoreLink));
    StyleGroup({lblAppN[3], lblAppN[4]}, bool(OnItemLink));
    StyleGroup({lblAppN[5], lblAppN[6], lblAppN[7]}, bool(OnOrderLink));
}

void TAppFlow::RefreshData()
{
    TOXAForm::RefreshData();
    if (!AppVar)
        return;
    lblSoftHint->setText(AppVar->SoftVerName);
    // The tooltip is also where the address is kept: lblShop1Click reads it from here for both
    // linked shop boxes.
    lblShopN[0]->setToolTip(AppVar->Plat.homepage);
    lblShopHint->setText(AppVar->Plat.title);
}

void TAppFlow::lblShop1Click()
{
    // Without AppVar or a homepage the tooltip is empty and the click does nothing.
    if (OpenUrl && !lblShopN[0]->toolTip().isEmpty())
        OpenUrl(lblShopN[0]->toolTip());
}

// Runs the link while this window is still open and closes it afterwards; without a link the
// window stays open. The sender passed on is null, so a link must not rely on it.
void TAppFlow::Jump(const TLink &aLink)
{
    if (!aLink)
        return;
    aLink(nullptr);
    close();
}

void TAppFlow::lblApp3Click()
{
    Jump(OnStoreLink);
}

void TAppFlow::lblApp4Click()
{
    Jump(OnItemLink);
}

void TAppFlow::lblApp6Click()
{
    Jump(OnOrderLink);
}

} // namespace vantora
