#pragma once
// The update window and its label buttons; it shows what the engine reports.
#include "updater/UpdateUtil.h"
#include "updater/ui/kvProgressBarUtil.h"
#include "widgets/LabelButton.h"
#include "widgets/WindowDrag.h"

#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace relupa {

// A label used as a button: it reports clicks and the mouse entering and leaving it.
// It clicks on the press, as the update window's buttons always have: a press that starts the
// update or closes the window is not taken back by sliding off the button.
class TKvLabel : public widgets::TLabelButton
{
public:
    explicit TKvLabel(const QString &aText = QString(), QWidget *aParent = nullptr);
    std::function<void()> OnClick, OnEnter, OnLeave;

protected:
    void LabelClicked() override;
    void LabelEntered() override;
    void LabelLeft() override;
};

// The update window: start page (title, version, the button, the release note), update page (slide
// show, overall and per-file progress) and finish page. It runs the check and the update through
// the engine, shows every step the engine reports and decides when the program ends.
class TMain : public QWidget
{
public:
    TMain(TKvUpdate &aUpdate, TSyncObj &aState, QWidget *aParent = nullptr);
    ~TMain() override;

    // The host window's notice (message number and wParam); the program entry sends it over the
    // local channel.
    using THostNotify = std::function<void(int aMsgId, int aWParam)>;
    void SetHostNotify(THostNotify a) { FHostNotify = std::move(a); }
    // The 100 ms pause of the close wait; tests pass their own.
    void SetPause(std::function<void(int aMs)> a) { FPause = std::move(a); }

    void ShowHint(const QString &aHint);
    void ShowSubHint(const QString &aHint);
    void CheckUpdate();
    void DoShowUpdate();
    void DoUpdate();
    void DoShowFinish();
    void DoFinish();

    int TabIndex() const { return FTabIndex; }
    // True once the window has closed: the program then ends.
    bool Closed() const { return FClosed; }
    // One step of the slide show: shows picture aIndex when its file exists; the next index.
    int SliderStep(int aIndex);
    // Page 0, 1 or 2 with the close button and title on it.
    void ShowPage(int aTab);
    // Opens (false) or closes (true) the release note of the start page.
    void ShowNote(bool aCollapse);
    // The line under the file's bar: bytes done of the file's size, this run's speed, the time
    // used and left.
    static QString DownloadHint(qint64 aDone, qint64 aTotal, qint64 aReadCount, qint64 aElapsedMs);

    // The controls, named as the form has them; tests and the screenshots look at them.
    QWidget *pnlStart, *pnlUpdate, *pnlFinish, *pnlBack;
    QLabel *lblLogoBack, *imgLogo, *lblTitle, *lblCloseBack;
    TKvLabel *lblClose, *lblStart, *lblNote, *lblFinish;
    QLabel *lblAppTitle, *lblAppVer, *lblLogoHint;
    QTextEdit *redtNote;
    QLabel *imgSlier, *lblHint, *lblBar, *lblBarBack, *lblBarFrame, *lblBarText;
    QLabel *lblSubHint, *lblSubBar, *lblSubBarBack, *lblSubBarFrame, *lblSubBarText, *lblSliderHint;
    QLabel *lblFinishHint;
    QTimer *tmrSlider;
    TkvProgressBar pBar, pSubBar;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;

private:
    void LoadSkin();
    void MovePage(QWidget *aPage, int aTab);
    void NotifyHost(int aWParam);
    void Hover(TKvLabel *aLabel, bool aIn);
    // Runs aWork on the UI thread after the events raised before it.
    void OnUi(std::function<void()> aWork);

    void OnBeforeCheck();
    void OnChecking(qint64 aStart, qint64 aEnd, qint64 aReadCount, qint64 aCurrTime);
    void OnAfterCheck(bool aCanUpdate);
    void OnBeforeUpdate(qint64 aFilesSize);
    void OnFileUpdate(qint64 aStart, qint64 aEnd, qint64 aReadCount, qint64 aTimeStart, qint64 aCurrTime);
    void OnUpdate(const QString &aUrl, int aFileCount, int aCurrIndex, qint64 aCurrSize);
    void OnBeforeTmpFileUpdate(int aFileCount);
    void OnTmpFileUpdate(const QString &aFile, int aCurrIndex, bool aIsUpdateOK, const QString &aUpdateInfo);
    void OnAfterTmpFileUpdate();
    void OnAfterUpdate(bool aUpdateOK);
    void CloseClick();
    void AdpterImg();

    TKvUpdate &FUpdate;
    TSyncObj &FState;
    int FTabIndex = 0;
    bool FClosed = false;
    THostNotify FHostNotify;
    std::function<void(int)> FPause;
    widgets::TWindowDrag FDrag;

    std::thread FImgAdpterThread;
    std::mutex FSliderLock;
    std::condition_variable FSliderWake;
    std::shared_ptr<std::atomic<bool>> FAlive;
};

} // namespace relupa
