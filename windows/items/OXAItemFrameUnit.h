#pragma once
// A row of the online SPU list: name, groups, merchant code and the bound back-office item.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaitem;

class TOXAItemFrame : public TKvListViewItemOf<TOxaitem>
{
    Q_OBJECT
public:
    explicit TOXAItemFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblspu_name = nullptr;
    QLabel *lblSpuInfo = nullptr;
    QLabel *lblItemInfo = nullptr;
    TKvLabel *imgDel = nullptr;

    static int GetHeight() { return 56; }
    void ShowData(TKvObject *pData) override; // a TOxaitem or nil

    // The three texts joined by CR LF, as "复制" puts them on the clipboard.
    QString CopyText() const;
    void mniCopyClick();
    void imgDelClick();

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
