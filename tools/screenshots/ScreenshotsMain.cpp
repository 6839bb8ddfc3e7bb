// Usage: vantora_screenshots <output folder> [skin name]
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/BaseFormUnit.h"
#include "foundation/ui/KvUiUtil.h"
#include "foundation/ui/MsgBoxUnit.h"
#include "installer/kvLangUtil.h"
#include "installer/kvSkinUnit.h"
#include "installer/ui/kvMessageBoxUnit.h"
#include "os/NamedMutex.h"
#include "os/Paths.h"
#include "platform/ui/OxaAuthorUnit.h"
#include "tools/screenshots/ClientWindowsShots.h"
#include "tools/screenshots/ShopPagesShots.h"
#include "tools/screenshots/ShotsUtil.h"
#include "updater/KvSkinUtil.h"
#include "updater/ui/kvProgressBarUtil.h"
#include "windows/VantoraStartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vantora;

// Declared by hand here, so a change to the parameters in the defining source shows up only at
// link time. Failed shots come back as a count, which main adds to GFailures.
int ShootUpdaterPages(const QString &aOutDir);    // UpdaterShots.cpp
int ShootInstallerWizard(const QString &aOutDir); // InstallerShots.cpp

namespace {

// Absolute path ending in a slash, so a file name can be appended directly. It is set in main
// before the first shot.
QString GOutDir;
// Running total of failed shots and checks; a value above zero turns the exit code into 1.
int GFailures = 0;

// Writes the picture as aName plus .png, so a repeated name overwrites the earlier file. A failed
// save is counted and the run goes on, which lets one run report several failures.
void Shoot(QWidget *aWindow, const QString &aName)
{
    aWindow->show();
    if (!SaveShot(aWindow, GOutDir + aName + QStringLiteral(".png")))
        ++GFailures;
    // Hidden, not destroyed: the caller can change the same window and shoot it again, as main
    // does three times with TOxaAuthor.
    aWindow->hide();
}

// Returns the form already shown, with one button in its hover colours. The labels are children of
// pnlBack, so they are deleted along with the form.
std::unique_ptr<TBaseForm> SampleBaseForm()
{
    auto form = std::make_unique<TBaseForm>();
    form->SetTitle(QStringLiteral("示例窗口 - 网店助手"));
    form->lblMin->show();
    auto *text = new QLabel(QStringLiteral("这是一个使用天蓝配色的基础窗口，可拖动背景移动窗口。"), form->pnlBack);
    text->setGeometry(24, 70, 600, 30);
    auto *hint = new QLabel(QStringLiteral("提示：按 Esc 关闭窗口。"), form->pnlBack);
    hint->setGeometry(24, 110, 600, 30);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::WindowText, widgets::QtColor(Skin().form_hint_font));
    hint->setPalette(hp);
    auto *link = new TKvLabel(QStringLiteral("查看使用流程"), form->pnlBack);
    link->setGeometry(24, 150, 200, 30);
    form->WireLink(link);
    // Buttons are 120 wide and start 136 apart (235, 371, 507), which leaves gaps of 16.
    const auto button = [&](const QString &aText, int aLeft, int aTag) {
        auto *b = new TKvLabel(aText, form->pnlBack);
        b->Tag = aTag;
        b->setGeometry(aLeft, 270, 120, 38);
        b->setAlignment(Qt::AlignCenter);
        b->SetTransparent(false);
        form->WireLabelButton(b);
        form->lblButtonMouseLeave(b); // the normal colours
        return b;
    };
    button(QStringLiteral("保存"), 371, 0);
    TKvLabel *hover = button(QStringLiteral("悬停"), 235, 0);
    button(QStringLiteral("退出"), 507, 1);
    form->show(); // applies the skin before the hover colours are set
    // Shoot calls show() again, but that does nothing on a visible widget, so the hover colours
    // set here survive into the picture.
    form->lblButtonMouseEnter(hover);
    return form;
}

// A second start's box as the start shows it: in a fresh process, which has loaded no scheme yet,
// while this one holds the instance lock.
void ShootSecondStart(const QString &aSkin)
{
    // Held by this local until the function returns, which covers the VantoraStartup call below
    // and frees the lock before ShootNoLock runs.
    os::NamedMutex running(QStringLiteral("VantoraClient"));
    if (!running.TryAcquire()) {
        std::fprintf(stderr, "second start: the instance lock is taken\n");
        ++GFailures;
        return;
    }
    Skin().LoadSkin(QString());
    int boxes = 0;
    // The picture is taken inside the handler, while VantoraStartup is still running. Counting the
    // calls lets the check below tell a silent start from one that showed its box.
    TkvLib::SetMsgBoxHandlers(
        [&](const QString &aMsg, const QString &aTitle) {
            std::unique_ptr<TMsgBox> box(CreateMessageBox(aMsg, aTitle));
            Shoot(box.get(), QStringLiteral("second_start"));
            ++boxes;
        },
        nullptr);
    // Passes when the start is refused and exactly one box came up; a start that succeeds, stays
    // silent or shows two boxes counts as a failure.
    if (VantoraStartup() || boxes != 1) {
        std::fprintf(stderr, "second start: no box of an instance running\n");
        ++GFailures;
    }
    // The handlers above refer to the local boxes, so they have to be replaced before this
    // function returns. The scheme is reloaded for the shots that follow.
    InstallFoundationUi();
    Skin().LoadSkin(aSkin);
}

// The box of a start whose single-instance lock cannot be taken: a file stands where the lock
// folder goes; the folder is made again afterwards.
void ShootNoLock(const QString &aSkin)
{
    // The folder has to go first, since a file cannot be created under the name of an existing
    // folder.
    const QString locks = os::LockDir();
    if (!QDir(locks).removeRecursively()) {
        std::fprintf(stderr, "no lock: the lock folder cannot be removed\n");
        ++GFailures;
        return;
    }
    // The folder path carries a trailing separator, which a file name cannot have: chopped(1)
    // turns "x/locks/" into "x/locks".
    QFile blocker(locks.chopped(1));
    if (!blocker.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "no lock: the lock folder cannot be blocked\n");
        ++GFailures;
        return;
    }
    // Closing releases the handle but leaves the empty file on disk, and that file is what blocks
    // the folder.
    blocker.close();
    Skin().LoadSkin(QString());
    int boxes = 0;
    TkvLib::SetMsgBoxHandlers(
        [&](const QString &aMsg, const QString &aTitle) {
            std::unique_ptr<TMsgBox> box(CreateMessageBox(aMsg, aTitle));
            Shoot(box.get(), QStringLiteral("no_instance_lock"));
            ++boxes;
        },
        nullptr);
    if (VantoraStartup() || boxes != 1) {
        std::fprintf(stderr, "no lock: no box of a lock that cannot be taken\n");
        ++GFailures;
    }
    // The file is deleted before LockDir is called, because the folder cannot be made while a file
    // holds its name. The returned path is not needed here.
    QFile::remove(locks.chopped(1));
    os::LockDir();
    InstallFoundationUi();
    Skin().LoadSkin(aSkin);
}

// The installer's message box with its global skin and language table, as the engine makes them.
void ShootInstaller(const QString &aSkin)
{
    // skin and lang live on this stack frame while the two globals point at them, so the boxes
    // must be prepared and shot before the globals are reset at the end.
    mirnel::TkvSkin skin;
    QString erro;
    skin.LoadSkin(aSkin, erro);
    mirnel::TkvLang lang;
    mirnel::KvSkin = &skin;
    mirnel::KvLang = &lang;
    const struct
    {
        const char *Text;
        int Flags;
        const char *Name;
    } boxes[] = {
        {"安装完成，感谢使用 Kavoro 网店助手。", 64, "installer_msgbox"},
        {"检测到程序“Vantora.exe”正在运行，是否关闭？", 36, "installer_querybox"},
        {"读取安装包失败，请重试。", 16 + 2, "installer_error_retry"},
    };
    for (const auto &b : boxes) {
        auto box = std::make_unique<mirnel::TkvMessageBox>();
        box->Prepare(QString::fromUtf8(b.Text), QString(), b.Flags);
        Shoot(box.get(), QString::fromLatin1(b.Name));
    }
    // Both %1 markers take the same number, so i = 3 yields a line numbered 3 that names
    // module3.dll. Twelve such lines give the box a long text.
    QString detail;
    for (int i = 1; i <= 12; ++i)
        detail +=
            QStringLiteral("第 %1 行：无法拷贝文件 C:\\Program Files\\Kavo软件\\Vantora\\bin\\module%1.dll\n").arg(i);
    auto memo = std::make_unique<mirnel::TkvMessageBox>();
    memo->Prepare(detail, QStringLiteral("安装出错"), -1); // copy and OK
    Shoot(memo.get(), QStringLiteral("installer_memo"));
    // Reset before skin and lang go out of scope, or the globals would be left pointing at dead
    // objects.
    mirnel::KvSkin = nullptr;
    mirnel::KvLang = nullptr;
}

// The update window's two label bars (overall and per file) in the updater's colour scheme.
std::unique_ptr<QWidget> SampleProgressBars(std::vector<std::unique_ptr<relupa::TkvProgressBar>> &aBars)
{
    // The updater keeps its own scheme object, separate from the client's Skin(), so the caller
    // has to load the scheme there before calling this.
    const relupa::TKvSkin &skin = relupa::Skin();
    auto form = std::make_unique<QWidget>();
    form->setFixedSize(560, 170);
    form->setAutoFillBackground(true);
    QPalette fp = form->palette();
    fp.setColor(QPalette::Window, widgets::QtColor(skin.form_back));
    form->setPalette(fp);
    // A QLabel does not paint its own background by default; without auto-fill the Window colour
    // set here would not show.
    const auto colored = [](QLabel *aLabel, TColor aBack, TColor aFont) {
        aLabel->setAutoFillBackground(true);
        QPalette p = aLabel->palette();
        p.setColor(QPalette::Window, widgets::QtColor(aBack));
        p.setColor(QPalette::WindowText, widgets::QtColor(aFont));
        aLabel->setPalette(p);
    };
    // Builds one bar from stacked labels. Siblings created later lie on top, so the order frame,
    // back, fill, text keeps the percentage readable above the fill. The bar objects are not
    // widgets of the form, so they are handed to the caller through aBars.
    const auto bar = [&](int aTop, const QString &aHint, int aStyle, int aMax, int aPos) {
        auto *hint = new QLabel(aHint, form.get());
        hint->setGeometry(30, aTop, 500, 22);
        auto *frame = new QLabel(form.get());
        frame->setGeometry(29, aTop + 27, 502, 20);
        colored(frame, skin.button_defback, skin.form_font);
        // Inset by one pixel on each side of the frame, 500 by 18 inside 502 by 20, so the frame
        // shows as a thin border.
        auto *back = new QLabel(form.get());
        back->setGeometry(30, aTop + 28, 500, 18);
        colored(back, skin.form_back, skin.form_font);
        auto *fill = new QLabel(form.get());
        colored(fill, skin.button_defback, skin.form_font);
        auto *text = new QLabel(form.get());
        text->setGeometry(30, aTop + 28, 500, 18);
        text->setAlignment(Qt::AlignCenter);
        // As the update window has it: the page's text colour, which reads over the bar and beside it;
        // the light hint colour melts into the bar.
        QPalette tp = text->palette();
        tp.setColor(QPalette::WindowText, widgets::QtColor(skin.form_font));
        text->setPalette(tp);
        auto pb = std::make_unique<relupa::TkvProgressBar>();
        pb->SetStyle(aStyle);
        pb->SetTextFormat(QStringLiteral("#0 %"));
        pb->Init(fill, back, text);
        pb->SetMax(aMax);
        pb->SetPosition(aPos);
        aBars.push_back(std::move(pb));
    };
    // The positions agree with the captions: 12.4 of 31.8 MB is about 39 %, hence 390 of 1000, and
    // 2.1 of 3.0 MB is 70 %, hence 70 of 100.
    bar(20, QStringLiteral("正在下载第 3 / 8 个文件，已下载 12.4 MB / 31.8 MB"), 0, 1000, 390);
    bar(95, QStringLiteral("Vantora.exe  2.1 MB / 3.0 MB"), 0, 100, 70);
    return form;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt reads this when the application object is built, so it has to be set earlier; a factor of
    // 1 adds no scaling of its own to the pictures.
    qputenv("QT_SCALE_FACTOR", "1");
    // Another setting that takes effect only if made before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Checked after QApplication is built, because its constructor removes the options Qt itself
    // understands from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [skin name]\n", argv[0]);
        return 2;
    }
    GOutDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(GOutDir);
    InstallFoundationUi();
    const QString skin = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("skyblue");
    Skin().LoadSkin(skin);
    // Missing glyphs would spoil the pictures but not the run, so this is a warning and leaves
    // GFailures alone.
    if (CjkFontFamily().isEmpty())
        std::fprintf(stderr, "warning: no Chinese font installed\n");

    {
        std::unique_ptr<TMsgBox> box(
            CreateMessageBox(QStringLiteral("店铺授权成功，已同步 128 个商品的库存。"), QStringLiteral("消息")));
        Shoot(box.get(), QStringLiteral("msgbox"));
    }
    {
        std::unique_ptr<TMsgBox> box(
            CreateQueryBox(QStringLiteral("确定要退出网店助手吗？"), QStringLiteral("询问"),
                           QStringLiteral("退出后将停止自动同步订单和库存，未完成的同步会在下次启动时继续。")));
        Shoot(box.get(), QStringLiteral("querybox"));
    }
    {
        std::unique_ptr<TMsgBox> box(
            CreateQueryBox(QStringLiteral("上传商品失败：网络连接超时。"), QStringLiteral("消息"), QString()));
        box->SetMsgType(1);
        box->InitButtons(QStringLiteral("确定(Enter)"), QStringLiteral("取消(Esc)"), QStringLiteral("重试(F2)"),
                         QString(), QString(), 3);
        Shoot(box.get(), QStringLiteral("msgbox_warning_retry"));
    }
    {
        std::unique_ptr<TBaseForm> form = SampleBaseForm();
        Shoot(form.get(), QStringLiteral("baseform"));
    }
    {
        // Without its browser: no page is fetched, the browser panel shows its caption.
        TOxaAuthor author(nullptr, false);
        Shoot(&author, QStringLiteral("author_platform_choice"));
        // The same window moves from the platform choice to the browser view by changing its
        // fields; Shoot shows it again with the new state.
        author.FSelectPlat = false;
        author.FPlatId = 16;
        Shoot(&author, QStringLiteral("author_browser"));
        // Stopped so that the timer cannot fire during the event processing of the next shot and
        // change the view prepared here.
        author.tmrStart->stop();
        author.ShowAFoot();
        author.edtCode->setText(QStringLiteral("0a1b2c3d"));
        Shoot(&author, QStringLiteral("author_manual_code"));
    }
    ShootClientWindows([](QWidget *aWindow, const QString &aName) { Shoot(aWindow, aName); });
    ShootShopPages([](QWidget *aWindow, const QString &aName) { Shoot(aWindow, aName); });
    ShootSecondStart(skin);
    ShootNoLock(skin);
    ShootInstaller(skin);
    {
        relupa::Skin().LoadSkin(skin);
        std::vector<std::unique_ptr<relupa::TkvProgressBar>> bars;
        std::unique_ptr<QWidget> form = SampleProgressBars(bars);
        Shoot(form.get(), QStringLiteral("updater_progressbar"));
    }
    // These two save through SaveShot with their own counters, so their results are added here.
    GFailures += ShootUpdaterPages(GOutDir);
    GFailures += ShootInstallerWizard(GOutDir);
    // The sample data come from the tests' substitutes, which report a failed seeding as a test
    // failure: shots of a half-made fixture are no proof of a layout.
    if (::testing::UnitTest::GetInstance()->Failed()) {
        std::fprintf(stderr, "the sample data could not be prepared\n");
        ++GFailures;
    }
    // Exit codes: 0 when everything was written, 1 after a failed shot or check, 2 for a missing
    // output folder argument.
    return GFailures == 0 ? 0 : 1;
}
