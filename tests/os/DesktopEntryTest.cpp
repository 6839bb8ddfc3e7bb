// Shortcut entries as the desktop opens them: each one is loaded and started by GLib, and what it
// started records the arguments it was given.
#include "os/Paths.h"
#include "os/ShellLink.h"
#include "tests/os/AnotherOwner.h"
#include "tests/os/GLibLaunch.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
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

namespace {

// The three entries of an install, by the writers the installer uses; true when each was written.
struct TSaved
{
    bool Desktop = false, Menu = false, AutoStart = false;
};

TSaved SaveTheThreeEntries(const QString &aProgram, QString &aErro)
{
    ShellLink link;
    link.Target = aProgram;
    TSaved saved;
    saved.Desktop = SaveDesktopEntry(DesktopPlace::Desktop, QStringLiteral("E2E"), link, aErro);
    saved.Menu = SaveDesktopEntry(DesktopPlace::Menu, QStringLiteral("E2E"), link, aErro);
    saved.AutoStart = SaveAutoStartEntry(QStringLiteral("E2E"), QStringLiteral("E2E"), aProgram, {}, aErro);
    return saved;
}

// What a file is: its bytes and mode, or "link" for a link.
QString fileState(const QString &aFile)
{
    const QFileInfo fi(aFile);
    if (fi.isSymLink())
        return QStringLiteral("link");
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    return QString::fromUtf8(f.readAll()) + QStringLiteral(" mode ") + QString::number(int(fi.permissions()), 16);
}

} // namespace

// A link standing at an entry's name (put there by anyone) is replaced by the entry, never written
// through: the file it points to keeps its bytes and mode.
TEST_F(DesktopEntryLaunch, AnEntryReplacesALinkAtItsName)
{
    const QString target = FDir.File(QStringLiteral("client"));
    Executable(target);
    const QString entries[] = {DesktopEntryFile(DesktopPlace::Desktop, QStringLiteral("E2E")),
                               DesktopEntryFile(DesktopPlace::Menu, QStringLiteral("E2E")),
                               AutoStartEntryFile(QStringLiteral("E2E"))};
    QStringList kept;
    for (const QString &e : entries) {
        ASSERT_TRUE(e.startsWith(FDir.Path())) << e.toStdString();
        const QString other = e + QStringLiteral(".other");
        FDir.WriteFile(other.mid(FDir.Path().size()), "another file");
        ASSERT_TRUE(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(QFile::link(other, e));
        kept << fileState(other);
    }
    QString erro;
    const TSaved saved = SaveTheThreeEntries(target, erro);
    EXPECT_TRUE(saved.Desktop && saved.Menu && saved.AutoStart) << erro.toStdString();
    for (qsizetype i = 0; i < std::ssize(entries); ++i) {
        SCOPED_TRACE(entries[i].toStdString());
        EXPECT_EQ(fileState(entries[i] + QStringLiteral(".other")), kept.at(i));
        const QFileInfo fi(entries[i]);
        EXPECT_TRUE(fi.isFile() && !fi.isSymLink());
        EXPECT_TRUE(fileState(entries[i]).startsWith(QStringLiteral("[Desktop Entry]")));
    }
    // Desktops start only an entry on the desktop that its owner may run.
    EXPECT_TRUE(QFileInfo(entries[0]).permissions() & QFile::ExeOwner);
}

// The shortcut's stand-in .lnk file is written as the entries are: a link at its name, dangling or
// not, is replaced and what it points to keeps its bytes and mode (or is not made).
TEST_F(DesktopEntryLaunch, AStandInReplacesALinkAtItsName)
{
    const QString other = FDir.File(QStringLiteral("theirs/root-file"));
    FDir.WriteFile(QStringLiteral("theirs/root-file"), "root's own");
    ASSERT_TRUE(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner));
    const QString kept = fileState(other);
    ShellLink link;
    link.Target = QStringLiteral("C:\\Kavo\\client.exe");
    for (const QString &to : {other, FDir.File(QStringLiteral("theirs/made"))}) {
        SCOPED_TRACE(to.toStdString());
        const QString lnk = FDir.File(QStringLiteral("Desktop/E2E.lnk"));
        QDir().mkpath(QFileInfo(lnk).path());
        QFile::remove(lnk);
        ASSERT_TRUE(QFile::link(to, lnk));
        QString erro;
        ASSERT_TRUE(SaveShellLink(lnk, link, erro)) << erro.toStdString();
        EXPECT_FALSE(QFileInfo(lnk).isSymLink());
        ShellLink read;
        EXPECT_TRUE(LoadShellLink(lnk, read));
        EXPECT_EQ(read.Target, link.Target);
        EXPECT_EQ(fileState(other), kept);
        EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("theirs/made"))));
    }
}

// Root keeps another account's HOME or XDG_* folders under sudo -E or su -m. That account can put
// links to root's files at the entries' names, or name root's folders as its desktop: root writes
// no entry into its folders, and changes none of its own files through them. An entry goes to a
// folder of root's own (under $HOME while that is root's, else under its account entry's home),
// else nowhere (with the reason).
TEST_F(DesktopEntryLaunch, RootWritesNoEntryIntoAnotherAccountsFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the folders and links must really be another account's";
    const QString target = FDir.File(QStringLiteral("client"));
    Executable(target);
    const QString theirs = FDir.File(QStringLiteral("theirs/")), mine = FDir.File(QStringLiteral("mine/"));
    const QString rootDesk = FDir.File(QStringLiteral("root-folder/"));
    const QStringList names = {QStringLiteral("Desktop/mirnel-E2E.desktop"),
                               QStringLiteral(".local/share/applications/mirnel-E2E.desktop"),
                               QStringLiteral(".config/autostart/E2E.desktop")};
    ASSERT_TRUE(QDir().mkpath(rootDesk));
    ASSERT_TRUE(QDir().mkpath(mine));
    // Root's own files, and the other account's links to them at the entries' names.
    QStringList rootFiles;
    for (int i = 0; i < names.size(); ++i) {
        const QString file = FDir.File(QStringLiteral("root-file-%1").arg(i));
        FDir.WriteFile(file.mid(FDir.Path().size()), "root's own");
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        rootFiles << file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(theirs + names.at(i)).path()));
        ASSERT_TRUE(QFile::link(file, theirs + names.at(i)));
    }
    // Their list of the user's folders names a folder of root's as the desktop.
    FDir.WriteFile(QStringLiteral("theirs/.config/user-dirs.dirs"),
                   "XDG_DESKTOP_DIR=\"" + QFile::encodeName(rootDesk) + "\"\n");
    for (QDirIterator it(theirs, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        testsupport::GiveToAnotherUser(it.next());
    testsupport::GiveToAnotherUser(theirs);
    QStringList before;
    for (const QString &f : rootFiles)
        before << fileState(f);

    struct TEnvBack
    {
        QByteArray Home = qgetenv("HOME");
        ~TEnvBack()
        {
            ::setenv("HOME", Home.constData(), 1);
            os::SetAccountHomeOverride(QString());
        }
    } back;
    struct Case
    {
        const char *Name;
        QString Home, DesktopDir, DataHome, ConfigHome; // empty: unset
        QString Entry;                                  // the home of root's account entry
        bool Written;                                   // in root's own folders, "mine"
    } cases[] = {
        {"their HOME", theirs, QString(), QString(), QString(), mine, true},
        {"their XDG folders", mine, theirs + QStringLiteral("Desktop"), theirs + QStringLiteral(".local/share"),
         theirs + QStringLiteral(".config"), mine, true},
        {"their configuration folder", mine, QString(), QString(), theirs + QStringLiteral(".config"), mine, true},
        {"their HOME and an entry naming their folder", theirs, QString(), QString(), QString(), theirs, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ::setenv("HOME", QFile::encodeName(c.Home).constData(), 1);
        os::SetAccountHomeOverride(c.Entry);
        for (const auto &[name, value] :
             {std::pair{"XDG_DESKTOP_DIR", c.DesktopDir}, std::pair{"XDG_DATA_HOME", c.DataHome},
              std::pair{"XDG_CONFIG_HOME", c.ConfigHome}}) {
            if (value.isEmpty())
                ::unsetenv(name);
            else
                ::setenv(name, QFile::encodeName(value).constData(), 1);
        }
        QString erro;
        const TSaved saved = SaveTheThreeEntries(target, erro);
        EXPECT_EQ(saved.Desktop, c.Written);
        EXPECT_EQ(saved.Menu, c.Written);
        EXPECT_EQ(saved.AutoStart, c.Written);
        if (!c.Written) {
            EXPECT_TRUE(erro.contains(theirs)) << erro.toStdString();
        }
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(fileState(rootFiles.at(i)), before.at(i)) << names.at(i).toStdString();
            EXPECT_EQ(fileState(theirs + names.at(i)), QStringLiteral("link")) << names.at(i).toStdString();
            EXPECT_EQ(QFileInfo(mine + names.at(i)).isFile(), c.Written) << names.at(i).toStdString();
            QFile::remove(mine + names.at(i));
        }
        EXPECT_TRUE(QDir(rootDesk).isEmpty());
    }
}
