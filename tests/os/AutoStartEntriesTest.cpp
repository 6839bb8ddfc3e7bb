// The autostart entries that start one program, whatever their names: what lets the client keep
// one entry per account and an uninstall take the client's own.
#include "os/ShellLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace os;

TEST(AutoStartEntries, EveryEntryThatStartsTheProgramIsFoundHoweverItsPathIsSpelt)
{
    testsupport::TempProgramDir dir;
    for (const QString &folder : {QStringLiteral("progs/Kavo 网店"),
                                  QStringLiteral("progs/Kavo\nExec=/bin/sh evil.sh\n[Desktop Entry]\nExec=/bin/true"),
                                  QStringLiteral("progs/C:\\Kavo 100%\r\n\"q\" 'a' $HOME `id` %f %% ;|&")}) {
        SCOPED_TRACE(folder.toStdString());
        QDir(dir.File(QStringLiteral("xdg/autostart"))).removeRecursively();
        const QString program = dir.File(folder + QStringLiteral("/Vantora"));
        dir.WriteFile(folder + QStringLiteral("/Vantora"), "#!/bin/sh\n");
        dir.WriteFile(folder + QStringLiteral("/Other"), "#!/bin/sh\n");
        QString erro;
        ASSERT_TRUE(
            SaveAutoStartEntry(QStringLiteral("Kavo网店助手"), QString(), program, {QStringLiteral("-auto")}, erro))
            << erro.toStdString();
        ASSERT_TRUE(SaveAutoStartEntry(QStringLiteral("VantoraClient"), QString(), program, {}, erro));
        // Another program of that folder, one whose argument names the program, and a link at an
        // entry's name are not the program's.
        ASSERT_TRUE(SaveAutoStartEntry(QStringLiteral("Other"), QString(), dir.File(folder + QStringLiteral("/Other")),
                                       {program}, erro));
        ASSERT_TRUE(QFile::link(AutoStartEntryFile(QStringLiteral("VantoraClient")),
                                dir.File(QStringLiteral("xdg/autostart/linked.desktop"))));
        QStringList found = AutoStartEntriesOf(program);
        found.sort();
        EXPECT_EQ(found, (QStringList{AutoStartEntryFile(QStringLiteral("Kavo网店助手")),
                                      AutoStartEntryFile(QStringLiteral("VantoraClient"))}));
        // Reached through a link to its folder, or already removed from it: the same program.
        QFile::remove(dir.File(QStringLiteral("reached")));
        ASSERT_TRUE(QFile::link(dir.File(folder), dir.File(QStringLiteral("reached"))));
        EXPECT_EQ(AutoStartEntriesOf(dir.File(QStringLiteral("reached/Vantora"))).size(), 2);
        QFile::remove(program);
        EXPECT_EQ(AutoStartEntriesOf(program).size(), 2);
    }
}
