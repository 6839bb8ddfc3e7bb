#pragma once
// The installer's skinned message box, driven by Windows message-box flags: an icon value (16
// error, 32 question, 48 warning, 64 information) plus a button set (0 OK, 1 OK/Cancel,
// 2 Abort-style Retry/OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel, -1 Copy/OK). Results
// are the Windows dialog results (1 OK, 2 cancel, 4 retry, 5 ignore, 6 yes, 7 no).
#include "installer/ui/kvFormUnit.h"

#include <QPlainTextEdit>
#include <memory>

namespace mirnel {

class TkvMessageBox : public TkvDlgForm
{
    Q_OBJECT
public:
    explicit TkvMessageBox(QWidget *aParent = nullptr);
    ~TkvMessageBox() override;

    // Fills the box from the flags as ShowKvMessageBox does, without showing it.
    void Prepare(const QString &aText, const QString &aCaption, int aFlags);
    int Result() const { return FResult; }
    const QString &MsgData() const { return FMsgData; }
    TkvLabel *DefaultButton() const { return FDefault; }
    int ButtonResult(const TkvLabel *aButton) const;

    QLabel *lblFormBack = nullptr;
    QWidget *pnlBack = nullptr;
    QWidget *pnlHead = nullptr;
    TkvLabel *lblHead_back = nullptr;
    QLabel *lblTitle = nullptr;
    TkvLabel *lblCloseBack = nullptr;
    TkvLabel *lblClose = nullptr;
    QWidget *pnlContext = nullptr;
    QLabel *lblBack = nullptr;
    QLabel *lblIcon = nullptr;
    QLabel *imgInfo = nullptr;
    QLabel *imgWaring = nullptr;
    QLabel *imgError = nullptr;
    QLabel *imgQuery = nullptr;
    QLabel *lblLeft = nullptr;
    QLabel *lblRight = nullptr;
    QLabel *lblMsg = nullptr;
    QPlainTextEdit *mmMsgEx = nullptr;
    QWidget *pnlFoot = nullptr;
    QLabel *lblFoot_back = nullptr;
    TkvLabel *lblCopy = nullptr;
    TkvLabel *lblBtn1 = nullptr;
    TkvLabel *lblBtn2 = nullptr;
    TkvLabel *lblBtn3 = nullptr;

public slots:
    void lblBtn1Click();
    void lblBtn2Click();
    void lblBtn3Click();
    void lblBtn2MouseEnter(TkvLabel *aSender);
    void lblBtn2MouseLeave(TkvLabel *aSender);
    void lblCloseMouseEnter();
    void lblCloseMouseLeave();
    void lblHead_backMouseDown();
    void lblCopyClick();

protected:
    void FormShow() override;
    void FormKeyDown(QKeyEvent *aKey, bool &aHandled) override;

private:
    QString FMsgData;
    int FResults[3] = {2, 1, 2};
    int FResult = 2;
    TkvLabel *FDefault = nullptr;
    bool FCopyButton = false;

    void SetMsgData(const QString &aText);
    void SetIcon(int aIcon);
    void SetButtons(int aButtons);
    void ApplySkin();
    void HighlightDefault();
    void UnhighlightButton(TkvLabel *aButton);
    void Press(TkvLabel *aButton);
    static bool Shown(const TkvLabel *aButton) { return !aButton->isHidden(); }
};

// Creates, fills and shows the box modally; returns the button's result (the cancel value when
// the box is closed otherwise).
int ShowKvMessageBox(const QString &aText, const QString &aCaption, int aFlags);

// Makes the installer library's MsgBox and MsgQuery show this box.
void InstallKvMessageBox();

} // namespace mirnel
