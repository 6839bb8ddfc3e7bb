// The installer engine: reads its configuration and packages into a work folder; the wizard
// window takes over from there.
#include "installer/AppUtil.h"

#include <QCoreApplication>

using namespace mirnel;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The detached helper of a finished uninstall.
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String(TkvLib::KSelfDeleteSwitch))
        return TkvLib::RunSelfDeleteHelper(args.mid(2));
    TkvApp engine;
    // The start buttons wait for the application package; so does the preloading of the slides.
    while (engine.Sign().GetValue() < 2)
        TkvLib::Delay(100);
    QString erro;
    if (!engine.OpenAppZip(erro)) {
        AppLog(QStringLiteral("读取安装包失败：") + erro);
        return 1;
    }
    engine.PreloadSlideImages();
    engine.LoadAgreement();
    AppLog(QStringLiteral("等待安装向导接管：") + engine.AppTitle + QLatin1Char(' ') + engine.AppVersion);
    return 0;
}
