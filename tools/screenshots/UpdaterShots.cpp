// The update window's three pages under each of the updater's colour schemes.
#include "tools/screenshots/ShotsUtil.h"
#include "updater/KvSkinUtil.h"
#include "updater/UpdateObjUtil.h"
#include "updater/UpdateUtil.h"
#include "updater/window/MainUnit.h"

int ShootUpdaterPages(const QString &aOutDir)
{
    int failures = 0;
    const auto shoot = [&](QWidget *aWindow, const QString &aName) {
        if (!SaveShot(aWindow, aOutDir + aName + QStringLiteral(".png")))
            ++failures;
    };
    for (const char *scheme : {"meituan", "yellowgreen", "skyblue", "ZelpBlueSkin", "blackwhite"}) {
        relupa::Skin().LoadSkin(QString::fromLatin1(scheme));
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
        const QString name = QStringLiteral("updater_") + QString::fromLatin1(scheme).toLower();

        main.lblStart->setText(QStringLiteral("升级"));
        main.ShowHint(QStringLiteral("发现新版本,点击按钮“升级”开始更新版本..."));
        shoot(&main, name + QStringLiteral("_start"));
        main.ShowNote(false);
        shoot(&main, name + QStringLiteral("_start_note"));
        main.ShowNote(true);

        main.ShowPage(1);
        main.ShowHint(QStringLiteral("正在下载文件[6/3]：Vantora.dll..."));
        main.ShowSubHint(QStringLiteral("2.3 MB/5.1 MB (412 KB/s) 已用时 00:05 剩余 00:07 "));
        main.pBar.SetMax(1000);
        main.pBar.SetPosition(420);
        main.pSubBar.SetMax(1000);
        main.pSubBar.SetPosition(450);
        shoot(&main, name + QStringLiteral("_update"));

        main.ShowPage(2);
        main.lblFinishHint->setText(QStringLiteral("恭喜，版本升级成功！"));
        shoot(&main, name + QStringLiteral("_finish"));
        main.hide();
    }
    return failures;
}
