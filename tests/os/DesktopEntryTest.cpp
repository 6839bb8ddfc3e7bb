// Shortcut entries as the desktop opens them: each one is loaded and started by GLib, and what it
// started records the arguments it was given.
#include "os/ShellLink.h"
#include "tests/os/GLibLaunch.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>

using namespace os;

namespace {

class DesktopEntryLaunch : public ::testing::Test
{
protected:
    DesktopEntryLaunch()
    {
        if (const char *v = ::getenv("PATH"))
            FPath = QByteArray(v);
        // The desktop's opener is a stand-in that records what it was handed.
        Executable(FDir.File(QStringLiteral("bin/xdg-open")));
        ::setenv("PATH", QFile::encodeName(FDir.File(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin")), 1);
    }
    ~DesktopEntryLaunch() override
    {
        if (FPath)
            ::setenv("PATH", FPath->constData(), 1);
    }

    // A program that writes its own path and its arguments, each ended by a NUL.
    void Executable(const QString &aFile) const
    {
        QDir().mkpath(QFileInfo(aFile).absolutePath());
        QFile f(aFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + QFile::encodeName(Record()) + "'\n");
        f.close();
        ASSERT_TRUE(QFile::setPermissions(aFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString Record() const { return FDir.File(QStringLiteral("record")); }
    QStringList Recorded() const
    {
        QFile f(Record());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QByteArray &a : f.readAll().split('\0'))
            r << QString::fromUtf8(a);
        r.removeLast(); // after the last NUL
        return r;
    }

    testsupport::TempProgramDir FDir;
    std::optional<QByteArray> FPath;
};

struct TEntryCase
{
    const char *Name;
    QString Target;       // below the test folder unless a web address
    bool Program;         // made as a program; else a document
    QString Arguments;    // the link's command line
    QStringList Expected; // what is started, then its arguments; "@" stands for the test folder
};

class DesktopEntryCases : public DesktopEntryLaunch, public ::testing::WithParamInterface<TEntryCase>
{
};

} // namespace

TEST_P(DesktopEntryCases, GLibLoadsTheEntryAndStartsItWithTheLinksArguments)
{
    const TEntryCase &c = GetParam();
    const bool web = c.Target.startsWith(QLatin1String("http"));
    const QString target = web ? c.Target : FDir.File(c.Target);
    if (c.Program) {
        Executable(target);
    } else if (!web) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ShellLink link;
    link.Target = target;
    link.Arguments = c.Arguments;
    QString erro;
    ASSERT_TRUE(SaveDesktopEntry(DesktopPlace::Menu, QStringLiteral("entry"), link, erro)) << erro.toStdString();
    const QString file = DesktopEntryFile(DesktopPlace::Menu, QStringLiteral("entry"));

    const testsupport::TGLibLaunch launch = testsupport::GLibLaunchEntry(QFile::encodeName(file).toStdString());
    ASSERT_TRUE(launch.Loaded && launch.Started) << launch.Erro << "\n"
                                                 << FDir.ReadFile(file.mid(FDir.Path().size())).toStdString();
    QStringList expected;
    for (const QString &e : c.Expected)
        expected << QString(e).replace(QLatin1Char('@'), FDir.Path());
    EXPECT_EQ(Recorded(), expected) << launch.Commandline;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopEntryCases,
    ::testing::Values(
        TEntryCase{"WebAddress",
                   QStringLiteral("https://shop.example/a%20b?q=1&r=%E4%B8%AD"),
                   false,
                   QString(),
                   {QStringLiteral("@bin/xdg-open"), QStringLiteral("https://shop.example/a%20b?q=1&r=%E4%B8%AD")}},
        TEntryCase{"DocumentWithAPercent",
                   QStringLiteral("doc/50% 折扣.txt"),
                   false,
                   QString(),
                   {QStringLiteral("@bin/xdg-open"), QStringLiteral("@doc/50% 折扣.txt")}},
        TEntryCase{"ProgramInAFolderWithAPercent",
                   QStringLiteral("100%/client"),
                   true,
                   QStringLiteral("--rate=5% \"two words\""),
                   {QStringLiteral("@100%/client"), QStringLiteral("--rate=5%"), QStringLiteral("two words")}},
        TEntryCase{
            "ArgumentsWithLineBreaks",
            QStringLiteral("app/client"),
            true,
            QStringLiteral("a\rb \"c\nd\" e\r\nf"),
            {QStringLiteral("@app/client"), QStringLiteral("a\rb"), QStringLiteral("c\nd"), QStringLiteral("e\r\nf")}},
        TEntryCase{"ProgramPathWithLineBreaks",
                   QStringLiteral("line\nbreak\r/client"),
                   true,
                   QStringLiteral("x"),
                   {QStringLiteral("@line\nbreak\r/client"), QStringLiteral("x")}},
        TEntryCase{"ProgramPathWithShellCharacters",
                   QStringLiteral("it's $HOME `x` \"q\" #1/client"),
                   true,
                   QStringLiteral("$PATH"),
                   {QStringLiteral("@it's $HOME `x` \"q\" #1/client"), QStringLiteral("$PATH")}}),
    [](const ::testing::TestParamInfo<TEntryCase> &aInfo) { return std::string(aInfo.param.Name); });

// env, which starts a program whose path holds a '%', would read a '=' in it as a variable: such an
// entry is refused, and none is left behind.
TEST_F(DesktopEntryLaunch, AProgramPathWithAPercentAndAnEqualsSignIsRefused)
{
    const QString target = FDir.File(QStringLiteral("a=1%/client"));
    Executable(target);
    ShellLink link;
    link.Target = target;
    QString erro;
    EXPECT_FALSE(SaveDesktopEntry(DesktopPlace::Desktop, QStringLiteral("entry"), link, erro));
    EXPECT_TRUE(erro.contains(target)) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryFile(DesktopPlace::Desktop, QStringLiteral("entry"))));
}

// Two names that differ only in a '/' or a '-' (or '_') are two shortcuts with files of their own;
// removing one leaves the other. A name with neither keeps the file it always had.
TEST_F(DesktopEntryLaunch, EveryShortcutNameHasAFileOfItsOwn)
{
    EXPECT_EQ(QFileInfo(DesktopEntryFile(DesktopPlace::Menu, QStringLiteral("Kavo/Vantora"))).fileName(),
              QStringLiteral("mirnel-Kavo-Vantora.desktop"));
    const QStringList names = {QStringLiteral("Kavo/E2E/助手"),  QStringLiteral("Kavo-E2E/助手"),
                               QStringLiteral("Kavo/E2E-助手"),  QStringLiteral("Kavo_/E2E/助手"),
                               QStringLiteral("Kavo/_E2E/助手"), QStringLiteral("Kavo_-E2E/助手")};
    QSet<QString> files;
    for (const QString &n : names)
        files.insert(DesktopEntryFile(DesktopPlace::Menu, n));
    EXPECT_EQ(files.size(), names.size());
    const QString target = FDir.File(QStringLiteral("client"));
    Executable(target);
    ShellLink link;
    link.Target = target;
    QString erro;
    for (const QString &n : names.mid(0, 2))
        ASSERT_TRUE(SaveDesktopEntry(DesktopPlace::Menu, n, link, erro)) << erro.toStdString();
    EXPECT_TRUE(RemoveDesktopEntry(DesktopPlace::Menu, names.at(1)));
    EXPECT_TRUE(QFileInfo::exists(DesktopEntryFile(DesktopPlace::Menu, names.at(0))));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryFile(DesktopPlace::Menu, names.at(1))));
}
