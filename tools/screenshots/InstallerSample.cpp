/*
 * Makes a small but complete installer for the installer's windows to run on, and an engine that
 * plays back prepared answers. TSampleInstaller writes dummy program files, drawn pictures and a
 * configuration, runs the real packer over them and, if that succeeds, makes the packed file the
 * source of resources until it is destroyed. TScriptedEngine installs nothing: it returns what its
 * fields were set to beforehand and notes the calls that act in Calls, in order, so a caller can
 * see what a window asked for.
 */
#include "tools/screenshots/InstallerSample.h"

#include "installer/kvCommondUtils.h"
#include "os/AnsiCodePage.h"
#include "os/Drives.h"
#include "os/Resources.h"
#include "tools/packer/KvPacker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace mirnel::sample {

namespace {

// Each D:\KvPack path named here needs a file written by the constructor, or the packer has
// nothing to pack for it. A module leads to its files in steps: Pos, then [Pos_filegroup] with
// group_id 1002, then [1002_files] with PosBridge.dat. "%SKIN%" is filled in by the constructor,
// which also looks for the "[Main]" line to add a key below it.
const char *const KConfig = R"([Main]
AppId=1001
AppGuid=7A1C2F64-5B0E-4C9D-9E1B-3F6A2D8C4B10
AppTitle=Kavoro网店助手
AppName=Vantora
AppVersion=版本 2.4.1.8
AppCompany=Kavo
AppHomepage=https://www.example.com/
AppSkin=%SKIN%
AppDefPath=C:\Kavo软件\Vantora
AppAgreementFile=D:\KvPack\app\协议.txt
AppInstalSliderImgtime=2000
AppUninstExeFile=D:\KvPack\Vantora\Uninst
AppInstWord=安装完成，开始使用 Kavoro网店助手 连接您的门店与网店吧！
AppUnInstWord=Kavoro网店助手已从您的电脑中删除，期待与您再次相见。
[module]
Core=运行库;can_select:0;setup:1;
Oxadock=网店助手;can_select:1;setup:1;item_group:主程序;
Pos=收银对接;can_select:1;setup:1;item_group:主程序;
Docs=使用文档;can_select:1;setup:0;item_group:帮助;
[Core_filegroup]
filegroup1=group_id:1000;
[Oxadock_filegroup]
filegroup1=group_id:1001;
[Pos_filegroup]
filegroup1=group_id:1002;
[Docs_filegroup]
filegroup1=group_id:1003;
[file_group]
1000=group_id:1000;group_name:Core;group_title:运行库;filesize:8388608;
1001=group_id:1001;group_name:Oxadock;group_title:网店助手;filesize:52428800;
1002=group_id:1002;group_name:Pos;group_title:收银对接;filesize:10485760;
1003=group_id:1003;group_name:Docs;group_title:使用文档;filesize:3145728;
[1000_files]
D:\KvPack\Vantora\libKvAlglibrary.so;subfolder_id:1;=group_id:1000;dst_filename:libKvAlglibrary.so;dst_path:<app_path>;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
[1001_files]
D:\KvPack\Vantora\Vantora;subfolder_id:1;=group_id:1001;dst_filename:Vantora;dst_path:<app_path>;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
D:\KvPack\Vantora\VantoraConfig.default.ini;subfolder_id:1;=group_id:1001;dst_filename:VantoraConfig.ini;dst_path:<app_path>;tag_replace:2;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
[1002_files]
D:\KvPack\Vantora\pos\PosBridge.dat;subfolder_id:2;=group_id:1002;dst_filename:PosBridge.dat;dst_path:<app_path>pos\;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
[1003_files]
D:\KvPack\Vantora\doc\使用说明.txt;subfolder_id:3;=group_id:1003;dst_filename:使用说明.txt;dst_path:<app_path>doc\;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
[_desktop]
<app_path>Vantora=Kavoro网店助手;desc:Kavoro网店助手;
[slider_imgs]
slider_img1=D:\KvPack\app\slide1.png
slider_img2=D:\KvPack\app\slide2.png
slider_img3=D:\KvPack\app\slide3.png
[app_res]
res_inst_back_img=D:\KvPack\app\InstBack.png
res_uninst_back_img=D:\KvPack\app\UninstBack.png
res_insted_back_img=D:\KvPack\app\Insted.png
res_down_qrcode_ios=D:\KvPack\app\QRCode.png
)";

// Encodes in memory, so pictures go through writeFile like the text files.
QByteArray png(const QImage &aImage)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    aImage.save(&buffer, "PNG");
    return data;
}

// A picture with a soft gradient and a line of text, as a designer's banner would look.
QByteArray banner(int aWidth, int aHeight, QColor aFrom, QColor aTo, const QString &aText)
{
    QImage img(aWidth, aHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, aWidth, aHeight);
    g.setColorAt(0, aFrom);
    g.setColorAt(1, aTo);
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // Circles of radius 60 stand 46 apart and so overlap; starting left of the picture leaves no
    // gap at its edge. In a picture 230 high their centre is at y = 172, so the lower edge of the
    // circles is cut off.
    for (int i = -aHeight; i < aWidth; i += 46)
        p.drawEllipse(QPoint(i, aHeight * 3 / 4), 60, 60);
    if (!aText.isEmpty()) {
        // Qt substitutes another font where this one is not installed, so the lettering can differ
        // between machines.
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, aHeight - 70, aWidth, 40), Qt::AlignCenter, aText);
    }
    p.end();
    return png(img);
}

QByteArray logo()
{
    QImage img(64, 64, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill makes the area around the rounded square
    // transparent, for which the format needs its alpha channel.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 4, 56, 56, 14, 14);
    p.setBrush(QColor(4, 140, 205));
    p.drawEllipse(16, 16, 32, 32);
    p.setBrush(Qt::white);
    p.drawEllipse(26, 26, 12, 12);
    p.end();
    return png(img);
}

// A code picture of black and white modules with the three finder squares.
QByteArray codePicture()
{
    QImage img(29, 29, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The fixed seed gives the same picture on each run. The modules are noise and carry no data.
    quint32 seed = 20261216;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x) {
            // Unsigned arithmetic, so the overflow simply wraps. Bit 16 is taken because the
            // lowest bits of such a generator repeat quickly: with an odd factor and an odd
            // addend, bit 0 just alternates.
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) & 1)
                img.setPixel(x, y, qRgb(0, 0, 0));
        }
    QPainter p(&img);
    // Drawn after the noise to cover it. Squares of 7, 5 and 3 modules inside each other give the
    // ring and its core, and 22 + 7 = 29 puts the outer ones exactly at the edge.
    for (const QPoint at : {QPoint(0, 0), QPoint(22, 0), QPoint(0, 22)}) {
        p.fillRect(QRect(at, QSize(7, 7)), Qt::black);
        p.fillRect(QRect(at + QPoint(1, 1), QSize(5, 5)), Qt::white);
        p.fillRect(QRect(at + QPoint(2, 2), QSize(3, 3)), Qt::black);
    }
    p.end();
    // Scaled without smoothing, so the modules stay hard-edged at about 3 pixels each.
    return png(img.scaled(88, 88));
}

// Creates the folders on the way and replaces an existing file. A file that cannot be opened and a
// short write both give false.
bool writeFile(const QString &aFile, const QByteArray &aData)
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    return f.open(QIODevice::WriteOnly) && f.write(aData) == aData.size();
}

} // namespace

// A failure does not throw: its reason is left in FErro, and resources are redirected only after a
// successful Pack. The installer root and the resource file are settings of the whole process, so
// only one such object should live at a time.
TSampleInstaller::TSampleInstaller(const QString &aSkin, bool aUninstaller, const QString &aExtraConfig)
{
    const QString dir = Folder();
    os::SetInstallerRoot(dir + QStringLiteral("root"));
    // Mirrors the packing machine without its drive: D:\KvPack\Vantora\Uninst has to be
    // files/KvPack/Vantora/Uninst under the folder given to the packer as Files.
    const QString files = dir + QStringLiteral("files/KvPack/");
    const QString app = files + QStringLiteral("app/");
    // The chain stops at the first file that cannot be written, and ok then skips the remaining
    // writes too.
    bool ok =
        writeFile(files + QStringLiteral("Vantora/Vantora"), "client program") &&
        writeFile(files + QStringLiteral("Vantora/Uninst"), "uninstaller") &&
        writeFile(files + QStringLiteral("Vantora/libKvAlglibrary.so"), "cipher library") &&
        writeFile(files + QStringLiteral("Vantora/VantoraConfig.default.ini"), "[WMPlatform]\r\n") &&
        writeFile(files + QStringLiteral("Vantora/pos/PosBridge.dat"), "pos bridge") &&
        writeFile(files + QStringLiteral("Vantora/doc/使用说明.txt"), "manual") &&
        writeFile(app + QStringLiteral("InstBack.png"),
                  banner(518, 230, QColor(4, 140, 205), QColor(0, 89, 123), QString())) &&
        writeFile(app + QStringLiteral("UninstBack.png"),
                  banner(518, 230, QColor(120, 130, 140), QColor(60, 70, 80), QString())) &&
        writeFile(app + QStringLiteral("Insted.png"),
                  banner(518, 218, QColor(0, 160, 120), QColor(4, 140, 205), QString())) &&
        writeFile(app + QStringLiteral("QRCode.png"), codePicture()) &&
        writeFile(app + QStringLiteral("slide1.png"),
                  banner(518, 300, QColor(4, 140, 205), QColor(0, 60, 120), QStringLiteral("门店与网店，一个库存"))) &&
        writeFile(app + QStringLiteral("slide2.png"), banner(518, 300, QColor(230, 120, 30), QColor(160, 60, 20),
                                                             QStringLiteral("网店订单，自动送到收银"))) &&
        writeFile(app + QStringLiteral("slide3.png"),
                  banner(518, 300, QColor(20, 150, 90), QColor(10, 90, 60), QStringLiteral("会员积分，两边同步"))) &&
        writeFile(dir + QStringLiteral("logo.png"), logo()) &&
        writeFile(dir + QStringLiteral("engine.bin"), QByteArray(4096, 'E'));
    // The agreement is read as ANSI text.
    ok = ok &&
         writeFile(app + QStringLiteral("协议.txt"),
                   os::AnsiEncode(QStringLiteral("Kavoro网店助手 软件许可协议\r\n\r\n1. 本软件仅供授权门店使用。\r\n"
                                                 "2. 请妥善保管您的网店授权信息。")));
    QString config = QString::fromUtf8(KConfig).replace(QStringLiteral("%SKIN%"), aSkin);
    // The key goes directly below the heading, so it belongs to [Main] whatever follows.
    if (aUninstaller)
        config.replace(QStringLiteral("[Main]\n"), QStringLiteral("[Main]\nAppInstallType=uninstall\n"));
    // The configuration ends inside [app_res], so extra text that does not begin with a section
    // heading of its own adds keys to that section.
    config += aExtraConfig;
    ok = ok && writeFile(dir + QStringLiteral("soft_config.ini"), config.toUtf8());
    if (!ok) {
        FErro = QStringLiteral("cannot write the sample files");
        return;
    }
    packer::TPackOptions o;
    o.Engine = dir + QStringLiteral("engine.bin");
    o.Config = dir + QStringLiteral("soft_config.ini");
    o.Files = dir + QStringLiteral("files");
    o.Output = dir + QStringLiteral("Mirnel");
    // The configuration was written with toUtf8 and has Chinese text; unless its encoding is
    // stated, the packer refuses such a file.
    o.Utf8Config = true;
    o.Resources << qMakePair(QStringLiteral("APP_LOGO_DEF"), dir + QStringLiteral("logo.png"));
    FOk = packer::Pack(o, FErro);
    // A failed Pack leaves no output, so there would be no file to read resources from.
    if (FOk)
        os::SetResourceFileOverride(o.Output);
}

// Drops both redirections, so that later code does not look into this sample's folder.
TSampleInstaller::~TSampleInstaller()
{
    os::SetResourceFileOverride(QString());
    os::SetInstallerRoot(QString());
}

QString TSampleInstaller::Local(const QString &aWindowsPath) const
{
    return os::LocalPath(aWindowsPath);
}

// --- scripted engine ---------------------------------------------------------------------------

TScriptedEngine::TScriptedEngine()
    : FApp(std::make_unique<TkvApp>())
{}

// Defined where TkvApp is a complete type, which the unique_ptr needs to delete it.
TScriptedEngine::~TScriptedEngine() = default;

bool TScriptedEngine::ReadInstallLocation()
{
    Calls << QStringLiteral("ReadInstallLocation");
    return Installed;
}

// The name before the first "=" is compared without regard to case, and the first line that
// matches decides. "Docs=使用文档;can_select:1;setup:0;" gives false, and so does a name that no line
// has.
bool TScriptedEngine::IsModuleInstalled(const QString &aName)
{
    // As the engine: a module counts as installed when its line asks for it.
    for (const QString &line : FApp->Modules)
        if (line.section(QLatin1Char('='), 0, 0).compare(aName, Qt::CaseInsensitive) == 0)
            return TkvLib::GetTagStr(line.section(QLatin1Char('='), 1), QStringLiteral("setup:")) == QLatin1String("1");
    return false;
}

// Plays the prepared statuses in order. With three of them FProgress gets 1, 2 and 3 of 3; with
// none it is not called at all.
bool TScriptedEngine::Run(int aMode, QString &aErro)
{
    Calls << QStringLiteral("Run %1").arg(aMode);
    const int steps = std::max<int>(1, RunStatus.size());
    for (int i = 0; i < RunStatus.size(); ++i) {
        FApp->ShowStatus(RunStatus[i]);
        if (FProgress)
            FProgress(i + 1, steps);
    }
    // Runs after the last status but before the result is read, so the hook can look at a window
    // in mid-run and can still change RunErro and RunOk.
    if (DuringRun)
        DuringRun();
    aErro = RunErro;
    return RunOk;
}

// Flags are noted as digits: true and false give "Shortcuts 1 0".
void TScriptedEngine::SetShortcutOptions(bool aDesktop, bool aStartMenu)
{
    Calls << QStringLiteral("Shortcuts %1 %2").arg(int(aDesktop)).arg(int(aStartMenu));
}

// Forgets which items were handed out, so a new walk through the configuration pages starts from
// the first one. Returns the number of all items, whatever their module.
int TScriptedEngine::LoadConfigItems()
{
    FPlaced.clear();
    Calls << QStringLiteral("LoadConfigItems");
    return int(ConfigItems.size());
}

// An empty module matches any item. The walk shares FPlaced with NextConfigItemOf, so an item
// given out by one is not given again by the other.
bool TScriptedEngine::NextConfigPage(QString &aName, QString &aValue)
{
    return NextConfigItemOf(QString(), aName, aValue);
}

// Gives out the first item not yet placed and remembers it by name, so each name comes once until
// LoadConfigItems. The ";" in the prefix keeps module "Pos" from matching "item:PosExtra;". When
// nothing is left it returns false and leaves aName and aValue alone.
bool TScriptedEngine::NextConfigItemOf(const QString &aModule, QString &aName, QString &aValue)
{
    for (const auto &item : ConfigItems)
        if (!FPlaced.contains(item.first) &&
            (aModule.isEmpty() || item.first.startsWith(QStringLiteral("item:") + aModule + QLatin1Char(';')))) {
            aName = item.first;
            aValue = item.second;
            FPlaced << aName;
            return true;
        }
    return false;
}

// A default that is not empty wins over the line's own value: with "cfg_value:10;" the result is
// "10" for an empty default and "20" for the default "20".
void TScriptedEngine::ReadConfigItem(const QString &aValue, const QString &aDefault, QString &aResult)
{
    aResult = aDefault.isEmpty() ? TkvLib::GetTagStr(aValue, QStringLiteral("cfg_value:")) : aDefault;
}

// Only notes the entry, such as "Write Port=9011"; nothing is stored, so a later ReadConfigItem
// does not return it.
void TScriptedEngine::WriteConfigItem(const QString &aValue, const QString &aEntered)
{
    Calls << QStringLiteral("Write ") + TkvLib::GetTagStr(aValue, QStringLiteral("cfg_name:")) + QLatin1Char('=') +
                 aEntered;
}

void TScriptedEngine::WriteHiddenConfigItems()
{
    Calls << QStringLiteral("WriteHidden");
}

// The same tasks for any mode, and no entry in Calls.
QStringList TScriptedEngine::LoadFinishTasks(int)
{
    return FinishTasks;
}

void TScriptedEngine::SelectFinishTask(const QString &aId, bool aSelected)
{
    Calls << QStringLiteral("Select %1 %2").arg(aId).arg(int(aSelected));
}

bool TScriptedEngine::RunFinishTasks(int aMode)
{
    Calls << QStringLiteral("RunFinishTasks %1").arg(aMode);
    return true;
}

bool TScriptedEngine::RestartUpgradeService()
{
    Calls << QStringLiteral("RestartUpgradeService");
    return true;
}

// Nothing is deleted; the request is only noted.
void TScriptedEngine::SelfDelete(bool aComplete)
{
    Calls << QStringLiteral("SelfDelete %1").arg(int(aComplete));
}

} // namespace mirnel::sample
