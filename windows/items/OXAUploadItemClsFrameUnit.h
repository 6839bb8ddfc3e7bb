#pragma once
// A row of the upload and import dialogs' class list: a back-office item class with the online
// category and group bound to it, "绑定" and "解绑" on the right.
#include "windows/listview/OXABindFrameUnit.h"

namespace vantora {

class TOxaUnLineItemClsMap;

class TOXAUploadItemClsFrame : public TKvListViewItemOf<TOxaUnLineItemClsMap, TOXABindFrame>
{
    Q_OBJECT
public:
    explicit TOXAUploadItemClsFrame(QWidget *aParent = nullptr);

    QLabel *lblName = nullptr;
    QLabel *lblCategoryId = nullptr;
    QLabel *lblClassifyId = nullptr;

    static int GetHeight() { return 72; }
    void ShowData(TKvObject *pData) override; // a TOxaUnLineItemClsMap or nil

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
