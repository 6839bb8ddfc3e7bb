#pragma once
// The skinned message and query box that every message and question of the client goes through.
#include "foundation/ui/BaseFormUnit.h"

#include <QTimer>
#include <functional>

namespace vantora {

// aButtonIndex: 1 OK, 2 Cancel, 3 retry. Setting aIsCanDo to false keeps the box open.
using TOnMsgBoxButtonClick = std::function<void(bool &aIsCanDo, int aButtonIndex)>;

class TMsgBox : public TBaseForm
{
    Q_OBJECT
public:
    explicit TMsgBox(QWidget *aParent = nullptr);

    TKvLabel *lblOK = nullptr;
    TKvLabel *lblNO = nullptr;
    TKvLabel *lblReTry = nullptr;
    QLabel *imgWarning = nullptr;
    QWidget *pnlView = nullptr;
    QLabel *lblMsg = nullptr;
    QLabel *lblHint = nullptr;
    QTimer *tmrBringFront = nullptr;
    // A one-pixel frame in the skin's button colour around the whole box, above its panels: the
    // borderless box would otherwise melt into a white window under it.
    QWidget *shpFrame = nullptr;

    // The box's own result: -1 until a button is chosen, 1 OK, 0 Cancel, 2 retry.
    int FiResult = -1;

    int MsgType() const { return FMsgType; }
    void SetMsgType(int aMsgType); // 1 warning layout, any other value information
    void SetOnButtonClick(TOnMsgBoxButtonClick aEvent) { FOnButtonClick = std::move(aEvent); }

    // Captions (retry shown only with a caption), enable flags ("1" per position, empty: all
    // enabled), the highlighted button (1 OK, 3 retry, else Cancel) and the event tags.
    void InitButtons(const QString &aOkText, const QString &aNoText, const QString &aReText, const QString &aBtnEnables,
                     const QString &aBtnClickTags, int aHotBtnIndex);

    void LoadSkin() override;

    // Button colours; 0 or below: the skin's colour.
    TColor FOKColor = 0, FNOColor = 0, FRTColor = 0;
    TColor FOKFontColor = 0, FNOFontColor = 0, FRTFontColor = 0;

public slots:
    void lblOKClick();
    void lblNOClick();
    void lblReTryClick();
    void lblOKMouseEnter(TKvLabel *aSender);
    void lblOKMouseLeave(TKvLabel *aSender);
    void tmrBringFrontTimer();

protected:
    void FormShow() override;
    QRect CenterArea() const override;
    void FormKeyDown(QKeyEvent *aKey, bool &aHandled) override;

private:
    int FMsgType = 0;
    QString FButtonEnventTags;
    TOnMsgBoxButtonClick FOnButtonClick;

    void ButtonClick(int aIndex, int aResult);
    bool HandleHotKey(TKvLabel *aButton, int aKey); // true when it clicked the button
    static QString GetHotKeyName(const QString &aCaption);
    static bool IsBtnEnabled(const QString &aFlags, int aIndex);
    bool IsBtnEventTag(int aIndex) const;
    static bool Usable(const TKvLabel *aButton);
    void ApplyButtonColors();
};

// The box as ShowMessageBox and ShowQueryBox prepare it, before it is shown; the caller owns it.
TMsgBox *CreateMessageBox(const QString &aMsg, const QString &aTitle);
TMsgBox *CreateQueryBox(const QString &aMsg, const QString &aTitle, const QString &aRemark);

void ShowMessageBox(const QString &aMsg, const QString &aTitle);
bool ShowQueryBox(const QString &aMsg, const QString &aTitle, const QString &aRemark);

// Makes TkvLib::MsgBox and TkvLib::MsgQuery show these boxes.
void InstallMsgBoxHandler();

} // namespace vantora
