#pragma once
// The usage-flow window "使用流程": the steps of putting the client to work in three columns
// (cashier software, this client, the online shop). The client's steps jump to the main window's
// tabs when the opener wires the three link events.
#include "windows/main/OXAFormUnit.h"

#include <functional>

namespace vantora {

class TAppFlow : public TOXAForm
{
    Q_OBJECT
public:
    explicit TAppFlow(QWidget *aParent = nullptr);

    using TLink = std::function<void(QObject *aSender)>;
    TLink OnStoreLink;
    TLink OnItemLink;
    TLink OnOrderLink;

    TKvLabel *lblStep = nullptr;
    TKvLabel *lblSoft = nullptr, *lblSoftHint = nullptr;
    TKvLabel *lblApp = nullptr, *lblAppHint = nullptr;
    TKvLabel *lblShop = nullptr, *lblShopHint = nullptr;
    TKvLabel *lblStepN[9] = {};
    // Step boxes by step (index 0 is step 1); nullptr where a column has no step.
    TKvLabel *lblSoftN[9] = {};
    TKvLabel *lblAppN[9] = {};
    TKvLabel *lblShopN[9] = {};

    void LoadSkin() override;
    void RefreshData() override;

    void lblShop1Click();
    void lblApp3Click();
    void lblApp4Click();
    void lblApp6Click();

    // Opens an address with the desktop's default handler; tests replace it.
    std::function<void(const QString &aUrl)> OpenUrl;

private:
    QList<QFrame *> FShapes;
    QList<QMetaObject::Connection> FHover;
    void Jump(const TLink &aLink);
    void StyleGroup(const QList<TKvLabel *> &aLabels, bool aLinked);
};

} // namespace vantora
