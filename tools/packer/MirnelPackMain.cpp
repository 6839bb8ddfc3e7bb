// Builds an installer from a configuration and a folder of files; see the usage text below.
#include "tools/packer/KvPacker.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

const char *const KUsage =
    "usage: MirnelPack --engine FILE --config FILE --files FOLDER --out FILE\n"
    "                  [--utf8-config | --gbk-config] [--res NAME=FILE]... [--empty-install-package]\n"
    "  --engine FILE            the installer engine (Mirnel) to copy\n"
    "  --config FILE            the configuration (INI text)\n"
    "  --utf8-config            the configuration is UTF-8; it is packed as GBK\n"
    "  --gbk-config             the configuration is GBK (needed when its text is also valid UTF-8)\n"
    "  --files FOLDER           the folder that mirrors the packing machine (D:\\a\\b is FOLDER/a/b)\n"
    "  --out FILE               the installer to write\n"
    "  --res NAME=FILE          a further resource (may be given more than once)\n"
    "  --empty-install-package  an uninstaller: no install package\n"
    "  --help                   this text\n";

// Exit code 2 marks a bad command line, apart from the 1 that main returns when packing fails.
// Without aWhy, only the usage text is printed.
int usage(const char *aWhy = nullptr)
{
    if (aWhy)
        std::fprintf(stderr, "MirnelPack: %s\n", aWhy);
    std::fputs(KUsage, stderr);
    return 2;
}

} // namespace

// Options may come in any order. A repeated option with one value keeps the last one given, while
// each --res adds a resource.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    mirnel::packer::TPackOptions o;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(KUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--empty-install-package")) {
            o.EmptyInstallPackage = true;
            continue;
        }
        if (a == QLatin1String("--utf8-config")) {
            o.Utf8Config = true;
            continue;
        }
        if (a == QLatin1String("--gbk-config")) {
            o.GbkConfig = true;
            continue;
        }
        const bool valued = a == QLatin1String("--engine") || a == QLatin1String("--config") ||
                            a == QLatin1String("--files") || a == QLatin1String("--out") || a == QLatin1String("--res");
        // Refused before a value is fetched, so a mistyped option is reported as unknown and not
        // as lacking a value.
        if (!valued)
            return usage(qPrintable(QStringLiteral("unknown argument ") + a));
        // ++i consumes the value, so the next round starts after it. At the end of the list next
        // stays empty, and a following option is not taken as a value: "--engine --config a.ini"
        // stops with "--engine needs a value".
        const QString next = i + 1 < args.size() ? args.at(++i) : QString();
        if (next.isEmpty() || next.startsWith(QLatin1String("--")))
            return usage(qPrintable(a + QStringLiteral(" needs a value")));
        // The last two branches are left for --res. The text is cut at the first "=" only, so
        // "LOGO=a=b.png" gives the name "LOGO" and the file "a=b.png".
        if (a == QLatin1String("--engine"))
            o.Engine = next;
        else if (a == QLatin1String("--config"))
            o.Config = next;
        else if (a == QLatin1String("--files"))
            o.Files = next;
        else if (a == QLatin1String("--out"))
            o.Output = next;
        else if (next.contains(QLatin1Char('=')))
            o.Resources << qMakePair(next.section(QLatin1Char('='), 0, 0), next.section(QLatin1Char('='), 1));
        else
            return usage("--res needs NAME=FILE");
    }
    // --files is not demanded here: without it Pack gets an empty Files. No single option is named
    // as missing, just the usage text appears.
    if (o.Engine.isEmpty() || o.Config.isEmpty() || o.Output.isEmpty())
        return usage();
    QString erro;
    if (!mirnel::packer::Pack(o, erro)) {
        std::fprintf(stderr, "MirnelPack: %s\n", erro.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
