// The update window's three pages under each of the updater's colour schemes.
#include "tools/screenshots/ShotsUtil.h"
#include "updater/KvSkinUtil.h"
#include "updater/UpdateObjUtil.h"
#include "updater/UpdateUtil.h"
#include "updater/window/MainUnit.h"
#include "updater/window/QueryBoxUtil.h"

// Writes four pictures for each of the five schemes and one of the query box, 21 in all, and
// returns how many could not be saved.
int ShootUpdaterPages(const QString &aOutDir)
{
    int failures = 0;
    const auto shoot = [&](QWidget *aWindow, const QString &aName) {
        if (!SaveShot(aWindow, aOutDir + aName + QStringLiteral(".png")))
            ++failures;
    };
    for (const char *scheme : {"meituan", "yellowgreen", "skyblue", "ZelpBlueSkin", "blackwhite"}) {
        // Loaded before the window is built, so the window is created under this scheme.
        relupa::Skin().LoadSkin(QString::fromLatin1(scheme));
        // State, updater and window are created anew for each scheme, so no page, note or bar
        // position carries over. The window is declared last and so is destroyed before the two
        // objects it was given.
        relupa::TSyncObj state;
        state.SetNoteInfo(QStringLiteral("本次升级内容：#$D#$A1. 订单推送到收银更稳定#$D#$A[color]clRed[/color]2. "
                                         "升级前请先完成当前收银单#$D#$A[color]clBlue[/color]3. 新增会员积分同步"));
        relupa::TKvUpdate update(state);
        relupa::TKvUpdateSettings settings;
        settings.Host = QStringLiteral("https://update.example.com/vantora/");
        settings.AppTitle = QStringLiteral("Vantora 网店助手");
        settings.AppVer = QStringLiteral("版本 2.4.1.8");
        update.SetSettings(settings);
        relupa::TMain main(update, state);
        main.show();
        // Lower-cased for uniform file names: ZelpBlueSkin gives updater_zelpblueskin_start.png.
        const QString name = QStringLiteral("updater_") + QString::fromLatin1(scheme).toLower();

        main.lblStart->setText(QStringLiteral("升级"));
        main.ShowHint(QStringLiteral("发现新版本,点击按钮“升级”开始更新版本..."));
        shoot(&main, name + QStringLiteral("_start"));
        main.ShowNote(false);
        shoot(&main, name + QStringLiteral("_start_note"));
        // Undoes the call before the note picture, ahead of the change of page.
        main.ShowNote(true);

        main.ShowPage(1);
        main.ShowHint(QStringLiteral("正在下载文件[6/3]：Vantora.dll..."));
        // A resumed download of the one file: both bars at the same share.
        main.ShowSubHint(relupa::TMain::DownloadHint(qint64(700) << 20, qint64(1000) << 20, qint64(230) << 20, 5000));
        // 700 of 1000 matches the 700 of 1000 MiB in the hint above, so text and bars agree.
        main.pBar.SetMax(1000);
        main.pBar.SetPosition(700);
        main.pSubBar.SetMax(1000);
        main.pSubBar.SetPosition(700);
        shoot(&main, name + QStringLiteral("_update"));

        main.ShowPage(2);
        main.lblFinishHint->setText(QStringLiteral("恭喜，版本升级成功！"));
        shoot(&main, name + QStringLiteral("_finish"));
        main.hide();
    }
    // Made after the loop, so it appears once, in the last scheme loaded, blackwhite.
    const auto box =
        relupa::TQueryBox::Make(QStringLiteral("询问"), QStringLiteral("版本正在升级中，是否取消并退出？"));
    box->show();
    shoot(box.get(), QStringLiteral("updater_query"));
    return failures;
}
