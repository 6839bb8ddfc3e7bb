// The installer: the wizard makes the engine, which reads its configuration and packages into a
// work folder and starts in install or uninstall mode as the configuration says.
#include "installer/kvLangUtil.h"
#include "installer/ui/MainUnit.h"
#include "installer/ui/kvMessageBoxUnit.h"
#include "os/Drives.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

using namespace mirnel;

namespace {

// An exception that escapes a handler is shown and the window stays open.
class TMirnelApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *aReceiver, QEvent *aEvent) override
    {
        try {
            return QApplication::notify(aReceiver, aEvent);
        } catch (const std::exception &e) {
            TkvLib::MsgBox(QString::fromUtf8(e.what()),
                           KvLang ? KvLang->GetText(QStringLiteral("IDS_ERRO")) : QStringLiteral("出错"));
        } catch (...) {
            TkvLib::MsgBox(QStringLiteral("未知错误"),
                           KvLang ? KvLang->GetText(QStringLiteral("IDS_ERRO")) : QStringLiteral("出错"));
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // The detached helper of a finished uninstall runs without a window.
    {
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        if (!args.isEmpty() && args.at(0) == QLatin1String(TkvLib::KSelfDeleteSwitch)) {
            QCoreApplication core(argc, argv);
            return os::InstallerRootProblem().isEmpty() ? TkvLib::RunSelfDeleteHelper(args.mid(1)) : 1;
        }
    }
    TMirnelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirnel"));
    QApplication::setApplicationDisplayName(QStringLiteral("安装"));
    InstallKvMessageBox();
    const QStringList args = QCoreApplication::arguments().mid(1);
    TUnattended run;
    if (!args.isEmpty() && args.at(0) == QLatin1String("--unattended")) {
        QString erro;
        if (!TUnattended::Parse(args, run, erro)) {
            std::fprintf(stderr, "Mirnel: %s\n", erro.toUtf8().constData());
            return 2;
        }
    }
    // Another account could swap what a root of theirs holds: the programs, the registry, the links.
    const QString rootProblem = os::InstallerRootProblem();
    if (!rootProblem.isEmpty()) {
        const QString text = QStringLiteral("安装根目录不能使用（其他账户可以更改它）：") + rootProblem;
        std::fprintf(stderr, "Mirnel: %s\n", text.toUtf8().constData());
        if (run.Mode < 0)
            TkvLib::MsgBox(text, QStringLiteral("安装"));
        return 1;
    }
    TMain main;
    if (run.Mode >= 0)
        main.SetUnattended(run);
    main.show();
    return app.exec();
}
