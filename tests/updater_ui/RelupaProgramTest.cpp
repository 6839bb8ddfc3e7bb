// The updater program itself, unattended (offscreen, fully automatic mode "-auto"), against an
// update folder on a loopback server: an update that adds programs, and updates that fail. The
// program folder is compared byte for byte, and every file system change of the program and of
// what it starts is traced and must stay inside the test's folders.
#include "os/UpdaterAddress.h"
#include "tests/support/LoopbackServer.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <sys/stat.h>

#ifdef RELUPA_PROGRAM
namespace {

using testsupport::LoopbackServer;
using testsupport::TScriptedReply;

QByteArray Read(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString &aFile, const QByteArray &aData, bool aExecutable = false)
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aData);
    f.close();
    auto p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (aExecutable)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(aFile, p));
}

// A folder as the test compares it: every file with its bytes and mode, every folder, every link.
struct TTree
{
    QMap<QString, QByteArray> Files;
    QMap<QString, int> Modes; // the permission bits of each file
    QStringList Dirs;
    QStringList Links;
};

// One line per file (path, mode, digest of its bytes), so a difference reads as a path.
std::string Listing(const QMap<QString, QByteArray> &aFiles, const QMap<QString, int> &aModes)
{
    QString out;
    for (auto it = aFiles.begin(); it != aFiles.end(); ++it)
        out += it.key() + QStringLiteral(" %1 ").arg(aModes.value(it.key()), 0, 8) +
               QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex()) +
               QLatin1Char('\n');
    return out.toStdString();
}

std::string Lines(const QStringList &aList)
{
    return aList.join(QLatin1Char('\n')).toStdString();
}

TTree Snapshot(const QString &aDir)
{
    TTree t;
    QDirIterator it(aDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = path.mid(aDir.size() + 1);
        if (fi.isSymLink())
            t.Links << rel;
        else if (fi.isDir())
            t.Dirs << rel;
        else {
            t.Files[rel] = Read(path);
            t.Modes[rel] = int(fi.permissions());
        }
    }
    t.Dirs.sort();
    t.Links.sort();
    return t;
}

QString Md5(const QByteArray &aData)
{
    return QString::fromLatin1(QCryptographicHash::hash(aData, QCryptographicHash::Md5).toHex().toUpper());
}

// The mode of a file the update adds that is a program: what the umask leaves of 0644, with the
// execute bit wherever the file may be read.
int AddedProgramMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t m = 0644 & ~mask;
    QFileDevice::Permissions p;
    if (m & 0400)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (m & 0200)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (m & 0040)
        p |= QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    if (m & 0004)
        p |= QFileDevice::ReadOther | QFileDevice::ExeOther;
    return int(p);
}

struct TServed
{
    QString Name;                     // below the program folder, with "/"
    QByteArray Data;                  // the release copy: its digest and size go into the description
    QByteArray Served = QByteArray(); // what the server sends; empty: Data
    qsizetype CutAfterBytes = -1;
};

// The paths that the traced processes changed (created, wrote, renamed, removed, chmod ...), read
// from strace's output with file descriptors shown as paths.
QStringList ChangedPaths(const QString &aTraceDir)
{
    static const QRegularExpression call(QStringLiteral(R"re(^(\w+)\((.*)\)\s+=\s+(-?\d+))re"));
    static const QRegularExpression pathArg(
        QStringLiteral(R"re((?:(?:AT_FDCWD|\d+)<([^>]*)>,\s*)?"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression fdArg(QStringLiteral(R"re(^\d+<([^>]*)>)re"));
    static const QStringList named = {"open",     "openat",   "creat",     "mkdir",     "mkdirat",     "unlink",
                                      "unlinkat", "rmdir",    "rename",    "renameat",  "renameat2",   "link",
                                      "linkat",   "symlink",  "symlinkat", "chmod",     "fchmodat",    "chown",
                                      "lchown",   "fchownat", "truncate",  "utimensat", "utime",       "utimes",
                                      "mknod",    "mknodat",  "setxattr",  "lsetxattr", "removexattr", "lremovexattr"};
    static const QStringList onFd = {"fchmod", "fchown", "ftruncate", "fsetxattr", "fallocate", "utimensat"};
    QStringList changed;
    for (const QString &f : QDir(aTraceDir).entryList(QDir::Files)) {
        const QStringList lines = QString::fromUtf8(Read(aTraceDir + QLatin1Char('/') + f)).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const auto m = call.match(line);
            if (!m.hasMatch() || m.captured(3).toLongLong() < 0)
                continue;
            const QString name = m.captured(1), args = m.captured(2);
            if ((name == QLatin1String("open") || name == QLatin1String("openat")) &&
                !QRegularExpression(QStringLiteral("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")).match(args).hasMatch())
                continue;
            if (onFd.contains(name)) {
                const auto fd = fdArg.match(args);
                if (fd.hasMatch()) {
                    changed << fd.captured(1);
                    continue;
                }
            }
            if (!named.contains(name))
                continue;
            auto it = pathArg.globalMatch(args);
            bool first = true;
            while (it.hasNext()) {
                const auto p = it.next();
                // A link's first argument is what it points to, not a path that changes.
                const bool content =
                    first && (name.startsWith(QLatin1String("symlink")) || name.startsWith(QLatin1String("link")));
                first = false;
                if (content)
                    continue;
                QString path = p.captured(2);
                if (!path.startsWith(QLatin1Char('/')))
                    path = p.captured(1) + QLatin1Char('/') + path;
                changed << QDir::cleanPath(path);
            }
        }
    }
    changed.removeDuplicates();
    return changed;
}

class RelupaProgramTest : public ::testing::Test
{
protected:
    RelupaProgramTest()
    {
        FRoot = QDir(FTemp.path()).canonicalPath();
        FProg = FRoot + QStringLiteral("/prog");
        for (const char *d : {"prog", "home", "run", "tmp", "bin", "out", "trace"})
            QDir().mkpath(FRoot + QLatin1Char('/') + QLatin1String(d));
        QFile::setPermissions(FRoot + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(QFile::copy(QStringLiteral(RELUPA_PROGRAM), FProg + QStringLiteral("/Relupa")));
        // A program that is not executable would go to the desktop's opener: here a stub that
        // only leaves a mark.
        Write(FRoot + QStringLiteral("/bin/xdg-open"),
              "#!/bin/sh\necho \"$@\" >> '" + FRoot.toUtf8() + "/out/opened'\n", true);
        Write(FProg + QStringLiteral("/Relupa.ini"), "[Options]\nIsDebug=0\n");
        Write(FProg + QStringLiteral("/data.txt"), "old data\n");
        Write(FProg + QStringLiteral("/Shop"), "#!/bin/sh\nexit 0\n", true);
        // Older than the release, so the check lists them.
        const QDateTime old(QDate(2024, 1, 1), QTime(8, 0));
        for (const char *f : {"data.txt", "Shop"}) {
            QFile file(FProg + QLatin1Char('/') + QLatin1String(f));
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        FBefore = Snapshot(FProg);
        FStrace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    }

    void Serve(const QList<TServed> &aFiles, const QStringList &aRun)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KvXML><FileList>";
        for (const TServed &f : aFiles) {
            xml += "<File TargetFile=\".\\" + QString(f.Name).replace(QLatin1Char('/'), QLatin1Char('\\')).toUtf8() +
                   "\" LastWriteTime=\"2024-05-06 10:00:00\" FileName=\"" + QFileInfo(f.Name).fileName().toUtf8() +
                   "\" SourceFile=\"rel/" + f.Name.toUtf8() + "\" MD5=\"" + Md5(f.Data).toUtf8() + "\" FileSize=\"" +
                   QByteArray::number(f.Data.size()) + "\"/>";
            TScriptedReply reply = TScriptedReply::Text(f.Served.isEmpty() ? f.Data : f.Served);
            reply.ContentType = "application/octet-stream";
            reply.CutAfterBytes = f.CutAfterBytes;
            FServer.On(QStringLiteral("/upd/rel/") + f.Name, reply);
        }
        xml += "</FileList><OnAfterUpdataRun>";
        for (const QString &r : aRun)
            xml += "<F FileName=\"" + r.toUtf8() + "\"/>";
        xml += "</OnAfterUpdataRun></KvXML>";
        FServer.On(QStringLiteral("/upd/Updata.xml"), TScriptedReply::Text(xml));
        FXml = xml;
    }

    // The environment of a start from the desktop session.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env;
        const QString home = FRoot + QStringLiteral("/home");
        env.insert(QStringLiteral("PATH"), FRoot + QStringLiteral("/bin:/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRoot + QStringLiteral("/run"));
        env.insert(QStringLiteral("VANTORA_RUNTIME_DIR"), FRoot + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), FRoot + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(FExtraEnv);
        return env;
    }

    QStringList Arguments() const
    {
        const QString host = FHost.isEmpty() ? FServer.Url(QStringLiteral("/upd/")) : FHost;
        return {QLatin1Char('-') + host, QStringLiteral("-auto"), QStringLiteral("-0"), QStringLiteral("-Vantora"),
                QStringLiteral("-1.0")};
    }

    // Runs the program unattended to its end, traced when strace is there; its exit code.
    int RunRelupa()
    {
        QProcess relupa;
        QProcessEnvironment env = Environment();
        if (!FStrace.isEmpty()) {
            // LeakSanitizer cannot run under ptrace and would end a sanitized build with its own
            // error; the other checks still run, and an untraced run still looks for leaks.
            QString asan = qEnvironmentVariable("ASAN_OPTIONS");
            asan += (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0");
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        }
        relupa.setProcessEnvironment(env);
        relupa.setWorkingDirectory(FRoot + QStringLiteral("/tmp"));
        const QStringList args = Arguments();
        if (FStrace.isEmpty()) {
            std::cerr << "strace is not installed: changes outside the test's folders are not traced\n";
            relupa.start(FProg + QStringLiteral("/Relupa"), args);
        } else {
            // strace follows the programs the update starts and ends only after them.
            relupa.start(FStrace,
                         QStringList{QStringLiteral("-f"), QStringLiteral("-ff"), QStringLiteral("-qq"),
                                     QStringLiteral("-y"), QStringLiteral("-s"), QStringLiteral("4096"),
                                     QStringLiteral("-e"), QStringLiteral("trace=%file,%desc"), QStringLiteral("-o"),
                                     FRoot + QStringLiteral("/trace/t"), FProg + QStringLiteral("/Relupa")} +
                             args);
        }
        if (!relupa.waitForFinished(180000)) {
            relupa.kill();
            relupa.waitForFinished();
            ADD_FAILURE() << "Relupa did not end: " << relupa.readAllStandardError().toStdString();
            return -1;
        }
        FStderr = QString::fromLocal8Bit(relupa.readAllStandardError());
        if (!FStrace.isEmpty() && QDir(FRoot + QStringLiteral("/trace")).isEmpty()) {
            // Tracing is refused here (no ptrace): the run goes on untraced.
            std::cerr << "strace could not trace: " << FStderr.toStdString() << "\n";
            FStrace.clear();
            return RunRelupa();
        }
        return relupa.exitCode();
    }

    struct TTwoRuns
    {
        bool SecondAsked = false, SecondRunning = false, FirstEnded = false;
        int SecondExit = -1;
    };
    // Two automatic runs on the program folder: the second, with aSecond as its environment, starts
    // (after aBetween) while the first holds its first request.
    TTwoRuns RunTwice(const QProcessEnvironment &aSecond, const std::function<void()> &aBetween = {})
    {
        TTwoRuns runs;
        std::mutex lock;
        std::condition_variable wake;
        int asked = 0;
        bool go = false;
        FServer.On(QStringLiteral("/upd/Updata.xml"), [&](const testsupport::TRecordedRequest &) {
            std::unique_lock<std::mutex> g(lock);
            ++asked;
            wake.notify_all();
            wake.wait(g, [&] { return go; });
            return TScriptedReply::Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KvXML><FileList></FileList>"
                                        "<OnAfterUpdataRun></OnAfterUpdataRun></KvXML>");
        });
        const auto release = [&] {
            std::lock_guard<std::mutex> g(lock);
            go = true;
            wake.notify_all();
        };
        QProcess first, second;
        first.setProcessEnvironment(Environment());
        first.setWorkingDirectory(FRoot + QStringLiteral("/tmp"));
        first.start(FProg + QStringLiteral("/Relupa"), Arguments());
        bool firstAsked = false;
        {
            std::unique_lock<std::mutex> g(lock);
            firstAsked = wake.wait_for(g, std::chrono::minutes(2), [&] { return asked == 1; });
        }
        if (firstAsked) {
            if (aBetween)
                aBetween();
            second.setProcessEnvironment(aSecond);
            second.setWorkingDirectory(FRoot + QStringLiteral("/tmp"));
            second.start(FProg + QStringLiteral("/Relupa"), Arguments());
            const QDeadlineTimer deadline(120000);
            while (!second.waitForFinished(100) && !deadline.hasExpired()) {
                std::lock_guard<std::mutex> g(lock);
                if ((runs.SecondAsked = asked > 1))
                    break;
            }
        } else {
            ADD_FAILURE() << "the first run never asked the server";
        }
        release();
        runs.SecondRunning = second.state() != QProcess::NotRunning;
        runs.SecondExit = second.exitCode();
        runs.FirstEnded = first.waitForFinished(120000);
        for (QProcess *p : {&first, &second}) {
            p->kill();
            p->waitForFinished();
        }
        return runs;
    }

    // Every change outside the test's folders; empty when there was none or nothing was traced.
    QStringList ChangedOutside() const
    {
        if (FStrace.isEmpty())
            return {};
        QStringList outside;
        for (const QString &p : ChangedPaths(FRoot + QStringLiteral("/trace"))) {
            const bool inside = p == FRoot || p.startsWith(FRoot + QLatin1Char('/'));
            const bool device = p == QLatin1String("/dev/null") || p.startsWith(QLatin1String("/dev/pts/")) ||
                                p == QLatin1String("/dev/tty");
            if (!inside && !device)
                outside << p;
        }
        return outside;
    }

    // The updater's own files of every run: its settings keep what they held and gain the keys
    // written back; its day log holds the lines given; the description it read waits in temp/.
    // They are then left out of the comparison.
    QString CheckOwnFiles(TTree &aAfter, const QStringList &aLogHolds, const char *aIsDebug = "IsDebug=0")
    {
        if (!FXml.isEmpty())
            EXPECT_EQ(aAfter.Files.take(QStringLiteral("temp/Updata.xml")), FXml);
        aAfter.Modes.remove(QStringLiteral("temp/Updata.xml"));
        const QString ini = QString::fromUtf8(aAfter.Files.take(QStringLiteral("Relupa.ini")));
        EXPECT_TRUE(ini.contains(QLatin1String(aIsDebug))) << ini.toStdString();
        aAfter.Modes.remove(QStringLiteral("Relupa.ini"));
        const QString logName =
            QStringLiteral("log/KvUpdate") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log";
        QString log;
        for (auto it = aAfter.Files.begin(); it != aAfter.Files.end();) {
            if (it.key().startsWith(QLatin1String("log/"))) {
                EXPECT_EQ(it.key().left(12), logName.left(12));
                log += QString::fromUtf8(it.value());
                aAfter.Modes.remove(it.key());
                it = aAfter.Files.erase(it);
            } else {
                ++it;
            }
        }
        for (const QString &line : aLogHolds)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
        aAfter.Dirs.removeAll(QStringLiteral("log"));
        return log;
    }

    QTemporaryDir FTemp;
    QString FRoot, FProg, FStrace, FStderr;
    QString FHost;                 // the base address on the command line; empty: the server's /upd/
    QProcessEnvironment FExtraEnv; // added to every run's
    QByteArray FXml;
    TTree FBefore;
    LoopbackServer FServer;
};

TEST_F(RelupaProgramTest, AnUpdateThatAddsProgramsMakesThemExecutableAndRunsThem)
{
    const QByteArray elf = Read(QStringLiteral("/bin/true"));
    ASSERT_TRUE(elf.startsWith("\177ELF"));
    const QByteArray script = "#!/bin/sh\necho ran > '" + FRoot.toUtf8() + "/out/ran'\n";
    const QByteArray shop = "#!/bin/sh\necho shop >> '" + FRoot.toUtf8() + "/out/shop'\n";
    Serve({{QStringLiteral("data.txt"), "new data\n"},
           {QStringLiteral("Shop"), shop},
           {QStringLiteral("bin/tool"), elf},
           {QStringLiteral("after.sh"), script}},
          {QStringLiteral("bin/tool"), QStringLiteral("after.sh")});
    EXPECT_EQ(RunRelupa(), 0) << FStderr.toStdString();

    TTree after = Snapshot(FProg);
    CheckOwnFiles(after, {QStringLiteral("检测到版本有升级.")});
    TTree expected = FBefore;
    expected.Files.remove(QStringLiteral("Relupa.ini"));
    expected.Modes.remove(QStringLiteral("Relupa.ini"));
    const int exe = AddedProgramMode();
    const int plain = FBefore.Modes.value(QStringLiteral("data.txt"));
    expected.Files[QStringLiteral("data.txt")] = "new data\n";
    expected.Files[QStringLiteral("Shop")] = shop; // replaced: keeps its mode
    expected.Files[QStringLiteral("Backup/data.txt")] = "old data\n";
    expected.Modes[QStringLiteral("Backup/data.txt")] = plain;
    expected.Files[QStringLiteral("Backup/Shop")] = FBefore.Files.value(QStringLiteral("Shop"));
    expected.Modes[QStringLiteral("Backup/Shop")] = FBefore.Modes.value(QStringLiteral("Shop"));
    // Added: executable, as the umask lets a program be.
    expected.Files[QStringLiteral("bin/tool")] = elf;
    expected.Modes[QStringLiteral("bin/tool")] = exe;
    expected.Files[QStringLiteral("after.sh")] = script;
    expected.Modes[QStringLiteral("after.sh")] = exe;
    EXPECT_EQ(Listing(after.Files, after.Modes), Listing(expected.Files, expected.Modes));
    EXPECT_EQ(Lines(after.Links), "");
    QStringList dirs = {QStringLiteral("Backup"), QStringLiteral("bin"), QStringLiteral("temp"),
                        QStringLiteral("temp/bin")};
    dirs.sort();
    EXPECT_EQ(Lines(after.Dirs), Lines(dirs));

    // The added script ran as the run list says (strace ends after it; without strace, wait for it).
    const QString ran = FRoot + QStringLiteral("/out/ran");
    for (QDeadlineTimer deadline(30000); !QFileInfo::exists(ran) && !deadline.hasExpired();)
        QThread::msleep(10);
    EXPECT_EQ(Read(ran), "ran\n");
    EXPECT_FALSE(QFileInfo::exists(FRoot + QStringLiteral("/out/opened"))) << Read(FRoot + "/out/opened").toStdString();
    EXPECT_EQ(Lines(ChangedOutside()), "");
    if (!FStrace.isEmpty()) {
        // The trace saw the changes it should: the replaced file and the mark of the started script.
        const QStringList changed = ChangedPaths(FRoot + QStringLiteral("/trace"));
        EXPECT_TRUE(changed.contains(FProg + QStringLiteral("/data.txt"))) << Lines(changed);
        EXPECT_TRUE(changed.contains(ran)) << Lines(changed);
    }
}

// A description written on Windows may spell a name in another letter case than the file on
// disk: the file itself is updated and started, and no twin of it appears.
TEST_F(RelupaProgramTest, ANameInAnotherLetterCaseUpdatesTheFileOnDisk)
{
    const QByteArray shop = "#!/bin/sh\necho shop >> '" + FRoot.toUtf8() + "/out/shop'\n";
    Serve({{QStringLiteral("DATA.TXT"), "new data\n"}, {QStringLiteral("shop"), shop}}, {QStringLiteral("SHOP")});
    EXPECT_EQ(RunRelupa(), 0) << FStderr.toStdString();

    TTree after = Snapshot(FProg);
    CheckOwnFiles(after, {QStringLiteral("检测到版本有升级.")});
    TTree expected = FBefore;
    expected.Files.remove(QStringLiteral("Relupa.ini"));
    expected.Modes.remove(QStringLiteral("Relupa.ini"));
    expected.Files[QStringLiteral("data.txt")] = "new data\n";
    expected.Files[QStringLiteral("Shop")] = shop;
    for (const char *f : {"data.txt", "Shop"}) {
        const QString name = QLatin1String(f);
        expected.Files[QStringLiteral("Backup/") + name] = FBefore.Files.value(name);
        expected.Modes[QStringLiteral("Backup/") + name] = FBefore.Modes.value(name);
    }
    EXPECT_EQ(Listing(after.Files, after.Modes), Listing(expected.Files, expected.Modes));
    EXPECT_EQ(Lines(after.Links), "");

    const QString ran = FRoot + QStringLiteral("/out/shop");
    for (QDeadlineTimer deadline(30000); !QFileInfo::exists(ran) && !deadline.hasExpired();)
        QThread::msleep(10);
    EXPECT_EQ(Read(ran), "shop\n");
    EXPECT_EQ(Lines(ChangedOutside()), "");
}

// Release names are sent as a path: a blank, a CJK name, "%", and "#" or "?", which a URL would
// otherwise read as the start of a fragment or a query.
TEST_F(RelupaProgramTest, NamesWithSignsOfAnAddressAreFetchedAsFiles)
{
    const QStringList names = {QStringLiteral("a#b.txt"),   QStringLiteral("c?d.txt"),     QStringLiteral("e f.txt"),
                               QStringLiteral("价格.txt"),  QStringLiteral("50%.txt"),     QStringLiteral("a%41.dll"),
                               QStringLiteral("a%20b.txt"), QStringLiteral("x(1)+;=@.txt")};
    QList<TServed> served;
    for (const QString &n : names)
        served.append({n, "data of " + n.toUtf8()});
    Serve(served, {});
    EXPECT_EQ(RunRelupa(), 0) << FStderr.toStdString();

    TTree after = Snapshot(FProg);
    CheckOwnFiles(after, {QStringLiteral("检测到版本有升级.")});
    QStringList got;
    for (const QString &n : names)
        got << n + QStringLiteral(": ") + QString::fromUtf8(after.Files.value(n));
    QStringList want;
    for (const QString &n : names)
        want << n + QStringLiteral(": data of ") + n;
    EXPECT_EQ(Lines(got), Lines(want));
    EXPECT_EQ(Lines(ChangedOutside()), "");
}

// A user and password in the base address reach the server, never the day log, at IsDebug=1 too.
TEST_F(RelupaProgramTest, ThePasswordOfTheBaseAddressIsInNoLogLine)
{
    Write(FProg + QStringLiteral("/Relupa.ini"), "[Options]\nIsDebug=1\n");
    Serve({{QStringLiteral("data.txt"), "new data\n"}}, {});
    FHost = QStringLiteral("http://support:S3cretPw@127.0.0.1:%1/upd/").arg(FServer.Port());
    EXPECT_EQ(RunRelupa(), 0) << FStderr.toStdString();
    TTree after = Snapshot(FProg);
    const QString log = CheckOwnFiles(
        after, {QStringLiteral("参数1:-http://***@127.0.0.1:"), QStringLiteral("下载文件：http://***@127.0.0.1:")},
        "IsDebug=1");
    EXPECT_FALSE(log.contains(QStringLiteral("S3cretPw"))) << log.toStdString();
    EXPECT_FALSE(FStderr.contains(QStringLiteral("S3cretPw"))) << FStderr.toStdString();
    EXPECT_EQ(Read(FProg + QStringLiteral("/data.txt")), "new data\n");
    EXPECT_TRUE(FServer.LastRequest().Header(QStringLiteral("Authorization")).startsWith(QLatin1String("Basic ")));
}

// Two automatic runs on one program folder, the second from a shell without the session's runtime
// folder and with another TMPDIR: while the first holds its first request, the second sees it and
// ends without asking the server.
TEST_F(RelupaProgramTest, ASecondRunOnTheFolderEndsWithoutUpdating)
{
    QProcessEnvironment shell = Environment();
    shell.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    shell.remove(QStringLiteral("VANTORA_RUNTIME_DIR"));
    shell.insert(QStringLiteral("TMPDIR"), FRoot + QStringLiteral("/out"));
    const TTwoRuns runs = RunTwice(shell);
    EXPECT_FALSE(runs.SecondAsked);
    EXPECT_FALSE(runs.SecondRunning);
    EXPECT_EQ(runs.SecondExit, 0);
    EXPECT_TRUE(runs.FirstEnded);
}

// The lock folder as a chmod -R or a restored backup leaves it, or a link in its place, before the
// first run or while it runs: two updates of one folder still do not run at once.
TEST_F(RelupaProgramTest, ASpoiltLockFolderStillKeepsASecondRunFromUpdating)
{
    const QString locks = FRoot + QStringLiteral("/home/.config/vantora/locks");
    const QString elsewhere = FRoot + QStringLiteral("/out/elsewhere");
    const auto open755 = [&] {
        QDir().mkpath(locks);
        ASSERT_EQ(::chmod(QFile::encodeName(locks).constData(), 0755), 0);
    };
    const auto link = [&] {
        QDir(locks).removeRecursively();
        QDir().mkpath(elsewhere);
        ASSERT_TRUE(QFile::link(elsewhere, locks));
    };
    const struct
    {
        const char *Name;
        std::function<void()> Before, Between;
    } cases[] = {{"mode 755", open755, {}}, {"a link", link, {}}, {"mode 755 while the first runs", {}, open755}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(locks).removeRecursively();
        QFile::remove(locks);
        QDir().mkpath(QFileInfo(locks).path());
        if (c.Before)
            c.Before();
        const TTwoRuns runs = RunTwice(Environment(), c.Between);
        EXPECT_FALSE(runs.SecondAsked);
        EXPECT_FALSE(runs.SecondRunning);
        EXPECT_EQ(runs.SecondExit, 0);
        EXPECT_TRUE(runs.FirstEnded);
        EXPECT_FALSE(QFileInfo(locks).isSymLink());
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

// A lock that cannot be taken (a file where its folder goes) tells nothing of another update: the
// run ends as a failure with its reason in the day log and on standard error, the server unasked.
TEST_F(RelupaProgramTest, WithoutAUsableLockItDoesNotUpdateAndSaysWhy)
{
    const QString locks = FRoot + QStringLiteral("/home/.config/vantora/locks");
    Write(locks, "not a folder\n");
    Serve({{QStringLiteral("data.txt"), "new data\n"}}, {});
    FXml.clear();
    EXPECT_EQ(RunRelupa(), 1) << FStderr.toStdString();
    EXPECT_TRUE(FStderr.contains(QStringLiteral("单实例锁不能使用"))) << FStderr.toStdString();
    TTree after = Snapshot(FProg);
    const QString log = CheckOwnFiles(after, {QStringLiteral("单实例锁不能使用"), locks});
    EXPECT_EQ(Read(FProg + QStringLiteral("/data.txt")), "old data\n");
    EXPECT_TRUE(FServer.Requests().isEmpty());
}

// Addresses the updater cannot use, passed as the client passes them (the command line without the
// user info, the whole address in the environment): no line of the day log shows the password, at
// IsDebug=1 too.
TEST_F(RelupaProgramTest, ThePasswordOfAnAddressItCannotUseIsInNoLogLine)
{
    Write(FProg + QStringLiteral("/Relupa.ini"), "[Options]\nIsDebug=1\n");
    const char *addresses[] = {"http://support:S3cret#7@127.0.0.1:%1/upd/", "http://support:S3cret?7@127.0.0.1:%1/upd/",
                               "http://SHOP\\support:S3cretPw@127.0.0.1:%1/upd/",
                               "http:support:S3cretPw@127.0.0.1:%1/upd/"};
    for (const char *a : addresses) {
        SCOPED_TRACE(a);
        QDir(FProg + QStringLiteral("/log")).removeRecursively();
        const QString address = QString::fromUtf8(a).arg(FServer.Port());
        FHost = os::WithoutUserInfo(address);
        FExtraEnv.insert(QString::fromLatin1(os::KUpdaterAddressVar), address);
        EXPECT_FALSE(FHost.contains(QStringLiteral("S3cret"))) << FHost.toStdString();
        RunRelupa();
        QString log;
        for (QDirIterator it(FProg + QStringLiteral("/log"), QDir::Files); it.hasNext();)
            log += QString::fromUtf8(Read(it.next()));
        EXPECT_TRUE(log.contains(QStringLiteral("127.0.0.1"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("S3cret"))) << log.toStdString();
        EXPECT_FALSE(FStderr.contains(QStringLiteral("S3cret"))) << FStderr.toStdString();
    }
}

// Without a display the updater says so and ends as a failed run, not with Qt's abort.
TEST_F(RelupaProgramTest, WithoutADisplayItSaysSoAndEndsWithOne)
{
    QProcess relupa;
    QProcessEnvironment env = Environment();
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(v));
    relupa.setProcessEnvironment(env);
    relupa.setWorkingDirectory(FRoot + QStringLiteral("/tmp"));
    relupa.start(FProg + QStringLiteral("/Relupa"), Arguments());
    ASSERT_TRUE(relupa.waitForFinished(120000));
    const QString err = QString::fromUtf8(relupa.readAllStandardError());
    EXPECT_EQ(relupa.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(relupa.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("没有可用的显示"))) << err.toStdString();
}

// An update server that cannot be reached or refuses the updater is no "no update": the automatic
// run logs why at IsDebug=0 and ends with a failure status; the folder stays as it was.
TEST_F(RelupaProgramTest, ACheckThatFailsIsLoggedAndEndsTheAutomaticRunWithAFailure)
{
    struct TCase
    {
        const char *Name;
        QString Host;
        QString Reason;
    };
    QString closed;
    {
        LoopbackServer gone;
        closed = gone.Url(QStringLiteral("/upd/"));
    }
    FServer.On(QStringLiteral("/locked/Updata.xml"), TScriptedReply::Text("who are you", 401));
    const QList<TCase> cases = {
        {"ClosedPort", closed, QStringLiteral("检测升级失败：")},
        {"Unauthorized", FServer.Url(QStringLiteral("/locked/")), QStringLiteral("检测升级失败：请求服务器失败 401")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(FProg + QStringLiteral("/log")).removeRecursively();
        FHost = c.Host;
        EXPECT_EQ(RunRelupa(), 1) << FStderr.toStdString();
        TTree after = Snapshot(FProg);
        CheckOwnFiles(after, {c.Reason});
        TTree expected = FBefore;
        expected.Files.remove(QStringLiteral("Relupa.ini"));
        expected.Modes.remove(QStringLiteral("Relupa.ini"));
        EXPECT_EQ(Listing(after.Files, after.Modes), Listing(expected.Files, expected.Modes));
    }
}

struct TFailCase
{
    const char *Name;
    qsizetype CutAfterBytes; // -1: the whole body, with the wrong bytes
    const char *Reason;
    bool Missing = false; // the server has no such file
};

void PrintTo(const TFailCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class RelupaFailureTest : public RelupaProgramTest, public ::testing::WithParamInterface<TFailCase>
{
};

// A release whose file arrives wrong or not at all leaves the program folder as it was, starts
// nothing, the log holds the reason, also at the default IsDebug=0, and the automatic run ends with a
// failure status.
TEST_P(RelupaFailureTest, LeavesTheFolderAsItWasAndLogsTheReason)
{
    const TFailCase &c = GetParam();
    const QByteArray data(64 * 1024, 'n');
    const QByteArray script = "#!/bin/sh\necho ran > '" + FRoot.toUtf8() + "/out/ran'\n";
    Serve({{QStringLiteral("after.sh"), script},
           {QStringLiteral("data.txt"), data, c.CutAfterBytes < 0 ? QByteArray(data.size(), 'x') : QByteArray(),
            c.CutAfterBytes}},
          {QStringLiteral("after.sh")});
    if (c.Missing)
        FServer.On(QStringLiteral("/upd/rel/data.txt"), TScriptedReply::Text("gone", 404));
    EXPECT_EQ(RunRelupa(), 1) << FStderr.toStdString();

    TTree after = Snapshot(FProg);
    CheckOwnFiles(after, {QString::fromUtf8(c.Reason), QStringLiteral("本次升级失败")});
    TTree expected = FBefore;
    expected.Files.remove(QStringLiteral("Relupa.ini"));
    expected.Modes.remove(QStringLiteral("Relupa.ini"));
    // The file that did arrive waits in temp/ for the next run; nothing else changed.
    expected.Files[QStringLiteral("temp/after.sh")] = script;
    expected.Modes[QStringLiteral("temp/after.sh")] = after.Modes.value(QStringLiteral("temp/after.sh"));
    after.Files.remove(QStringLiteral("temp/data.txt.parts"));
    after.Modes.remove(QStringLiteral("temp/data.txt.parts"));
    EXPECT_EQ(Listing(after.Files, after.Modes), Listing(expected.Files, expected.Modes));
    EXPECT_EQ(Lines(after.Links), "");
    after.Dirs.removeAll(QStringLiteral("temp"));
    after.Dirs.removeAll(QStringLiteral("temp/Slider"));
    EXPECT_EQ(Lines(after.Dirs), "");
    EXPECT_FALSE(QFileInfo::exists(FRoot + QStringLiteral("/out/ran")));
    EXPECT_EQ(Lines(ChangedOutside()), "");
}

INSTANTIATE_TEST_SUITE_P(Releases, RelupaFailureTest,
                         ::testing::Values(TFailCase{"WrongDigest", -1, "效验文件失败[网络MD5值："},
                                           TFailCase{"StoppedHalfway", 20000, "文件下载失败："},
                                           TFailCase{"MissingFile", 0, "文件下载失败：请求服务器失败 404", true}),
                         [](const ::testing::TestParamInfo<TFailCase> &i) { return std::string(i.param.Name); });

} // namespace
#endif
