// Builds an installer: MirnelPack --engine FILE --config FILE --files FOLDER --out FILE
//                                 [--res NAME=FILE]... [--empty-install-package] [--utf8-config]
#include "tools/packer/KvPacker.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    mirnel::packer::TPackOptions o;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--empty-install-package")) {
            o.EmptyInstallPackage = true;
            continue;
        }
        if (a == QLatin1String("--utf8-config")) {
            o.Utf8Config = true;
            continue;
        }
        if (next.isEmpty()) {
            std::fprintf(stderr, "MirnelPack: %s needs a value\n", qPrintable(a));
            return 2;
        }
        ++i;
        if (a == QLatin1String("--engine"))
            o.Engine = next;
        else if (a == QLatin1String("--config"))
            o.Config = next;
        else if (a == QLatin1String("--files"))
            o.Files = next;
        else if (a == QLatin1String("--out"))
            o.Output = next;
        else if (a == QLatin1String("--res") && next.contains(QLatin1Char('=')))
            o.Resources << qMakePair(next.section(QLatin1Char('='), 0, 0), next.section(QLatin1Char('='), 1));
        else {
            std::fprintf(stderr, "MirnelPack: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (o.Engine.isEmpty() || o.Config.isEmpty() || o.Output.isEmpty()) {
        std::fprintf(stderr, "usage: MirnelPack --engine FILE --config FILE --files FOLDER --out FILE "
                             "[--res NAME=FILE]... [--empty-install-package]\n");
        return 2;
    }
    QString erro;
    if (!mirnel::packer::Pack(o, erro)) {
        std::fprintf(stderr, "MirnelPack: %s\n", erro.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
