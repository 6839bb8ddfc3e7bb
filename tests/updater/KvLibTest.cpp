#include "os/NamedMutex.h"
#include "os/UpdaterAddress.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/KvLibUtil.h"
#include "updater/MessageDigest_5.h"
#include "updater/UpdateObjUtil.h"

#include <QFileInfo>
#include <QLocale>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace relupa;
using updatertest::ReadAll;
using updatertest::UpdaterFixture;

namespace {

struct TTagCase
{
    const char *Src, *Tag1, *Tag2, *Want;
};

TEST(UpdaterLib, GetTagStr)
{
    const TTagCase cases[] = {
        {"[color]clRed[/color]新版本说明", "[color]", "[/color]", "clRed"},
        {"[color]clRed[/color]新版本说明", "[/color]", "", "新版本说明"},
        {"abc]def", "", "]", "abc"},
        {"abc", "", "", ""},
        {"abc", "x", "", ""},
        {"a[b", "[", "]", ""},
        {"<1><2>", "<", ">", "1"},
    };
    for (const TTagCase &c : cases)
        EXPECT_EQ(TkvLib::GetTagStr(QString::fromUtf8(c.Src), QString::fromUtf8(c.Tag1), QString::fromUtf8(c.Tag2)),
                  QString::fromUtf8(c.Want))
            << c.Src << " " << c.Tag1 << " " << c.Tag2;
}

TEST(UpdaterLib, GetUrlFileNameFollowsDelimitedText)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://host/dir/pic1.png", "pic1.png"},
        {"Slider\\a.jpg", "Slider\\a.jpg"},
        {"dir/my pic.png", "pic.png"},
        {"dir/\"my pic.png\"", "my pic.png"},
        {"dir/", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkvLib::GetUrlFileName(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

// Every address a person reads goes through this one mask, also inside a longer text.
TEST(UpdaterLib, ShownUrlHidesTheUserAndPasswordOfEveryAddress)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://support:S3cretPw@host/upd/", "http://***@host/upd/"},
        {"https://support:S3cretPw@host:8443/upd/a%2541.dll", "https://***@host:8443/upd/a%2541.dll"},
        {"http://u:p@ss@host/", "http://***@host/"},
        {"http://token@host", "http://***@host"},
        {"智能更新(http://support:S3cretPw@host/upd/)", "智能更新(http://***@host/upd/)"},
        {"失败 [http://a:b@h/x -> /tmp/x] 与 ftp://c:d@h/", "失败 [http://***@h/x -> /tmp/x] 与 ftp://***@h/"},
        {"http://host/a@b.txt", "http://host/a@b.txt"},
        {"http://host/upd/", "http://host/upd/"},
        {"no address", "no address"},
        {"http:\\\\support:S3cretPw@host\\upd\\", "http:\\\\***@host\\upd\\"},
        {"http:/support:S3cretPw@host/upd/", "http:/***@host/upd/"},
        {"http://support:S3cret Pw@host/upd/", "http://***@host/upd/"},
        // Spellings the updater cannot use show no password either, alone or inside a line.
        {"http://support:Pa#ss7@host/", "http://***@host/"},
        {"http://support:Pa?ss7@host/", "http://***@host/"},
        {"http://SHOP\\support:pw@host/", "http://***@host/"},
        {"http://SHOP/support:pw@host/Updata.xml", "http://***@host/Updata.xml"},
        {"http:support:pw@host/", "http:***@host/"},
        {"升级主机地址无效，只支持http或https：http:support:pw@host/",
         "升级主机地址无效，只支持http或https：http:***@host/"},
        {"ftp:support:pw@host/", "ftp:***@host/"},
        {"-http:support:pw@host/", "-http:***@host/"},
        {"http://support:Pa/ss@host/", "http://***@host/"},
        {"http://u:p@host/a@b/", "http://***@host/a@b/"},
        // Typed around or before an address: quotation marks, an invisible character, angle
        // brackets, no scheme, a blank before the colon.
        {"\xE2\x80\x9Chttp://support:pw@host/\xE2\x80\x9D", "\xE2\x80\x9Chttp://***@host/\xE2\x80\x9D"},
        {"\xE2\x80\x8Bhttp://support:pw@host/", "\xE2\x80\x8Bhttp://***@host/"},
        {"<http://support:pw@host/>", "<http://***@host/>"},
        {"//support:pw@host/", "//***@host/"},
        {"\\\\support:pw@host\\", "\\\\***@host\\"},
        {"http ://support:pw@host/", "http ://***@host/"},
        {"HTTPS\t://support:pw@host/", "HTTPS\t://***@host/"},
        {"升级主机地址无效，只支持http或https：//support:pw@host/", "升级主机地址无效，只支持http或https：//***@host/"},
        {"地址 http ://support:pw@host/ 无效", "地址 http ://***@host/ 无效"},
        // A path's own double slashes and a word before a colon are no address.
        {"http://host//a@b.txt", "http://host//a@b.txt"},
        {"Note : admin@host", "Note : admin@host"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkvLib::ShownUrl(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

// The address for the updater's command line keeps no user info in any spelling the updater reads
// as an address: backslashes for slashes, one slash, a blank or an "@" in the password.
TEST(UpdaterLib, WithoutUserInfoTakesItFromEverySpellingOfAnAddress)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://support:pw@host/upd/", "http://host/upd/"},
        {"http:\\\\support:pw@host\\upd\\", "http:\\\\host\\upd\\"},
        {"http:/\\support:pw@host/", "http:/\\host/"},
        {"http:\\/support:pw@host/", "http:\\/host/"},
        {"http:/support:pw@host/", "http:/host/"},
        {"HTTPS://support:p w@d@host:8443/upd/", "HTTPS://host:8443/upd/"},
        {" http://support:pw@host/", " http://host/"},
        {"http://host/a@b.txt", "http://host/a@b.txt"},
        {"http://host/upd/", "http://host/upd/"},
        // Spellings the updater cannot use lose it too: "#", "?" or "/" in the password,
        // "DOMAIN\user", no slashes at all.
        {"http://support:Pa#ss7@host/", "http://host/"},
        {"http://support:Pa?ss7@host/", "http://host/"},
        {"http://SHOP\\support:pw@host/", "http://host/"},
        {"http:support:pw@host/", "http:host/"},
        {"http://support:Pa/ss@host/", "http://host/"},
        {"http://u:p@host/a@b/", "http://host/a@b/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(os::WithoutUserInfo(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

// The updater's command line holds an address only where the updater reads it as http or https with
// a host, and then without its user info; of any other spelling it holds nothing.
TEST(UpdaterLib, CommandLineAddressIsEmptyForEveryAddressTheUpdaterCannotUse)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://support:pw@host/upd/", "http://host/upd/"},
        {"HTTPS://support:p w@d@host:8443/upd/", "HTTPS://host:8443/upd/"},
        {"http:\\\\support:pw@host\\upd\\", "http:\\\\host\\upd\\"},
        {"http:/\\support:pw@host/", "http:/\\host/"},
        {"http:///support:pw@host/", "http:///host/"},
        {"http://support:Pa#ss7@host/", "http://host/"},
        {"http://SHOP\\support:pw@host/", "http://host/"},
        {"http://host/a@b.txt", "http://host/a@b.txt"},
        {"http://host", "http://host"},
        {"\xE2\x80\x9Chttp://support:pw@host/\xE2\x80\x9D", ""},
        {"\xE2\x80\x8Bhttp://support:pw@host/", ""},
        {"<http://support:pw@host/>", ""},
        {"//support:pw@host/", ""},
        {"http ://support:pw@host/", ""},
        {" http://support:pw@host/", ""},
        {"http:support:pw@host/", ""},
        {"http:/support:pw@host/", ""},
        {"ftp://support:pw@host/", ""},
        {"http://support:pw@/upd/", ""},
        {"http://support:pw@", ""},
        {"http://", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(os::CommandLineAddress(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

// A NUL character counts as a blank, as in the client's comma texts, so the scan always moves on.
TEST(UpdaterLib, GetUrlFileNameTakesANulCharacterAsABlank)
{
    EXPECT_EQ(TkvLib::GetUrlFileName(QStringLiteral("dir/pic.png") + QChar(0)), QStringLiteral("pic.png"));
    EXPECT_EQ(TkvLib::GetUrlFileName(QStringLiteral("dir/") + QChar(0) + QStringLiteral("pic.png")),
              QStringLiteral("pic.png"));
}

TEST(UpdaterLib, ConvertBytes)
{
    const QString dec = QLocale().decimalPoint();
    EXPECT_EQ(TkvLib::ConvertBytes(0), QStringLiteral("0 Bytes"));
    EXPECT_EQ(TkvLib::ConvertBytes(1024), QStringLiteral("1024 Bytes"));
    EXPECT_EQ(TkvLib::ConvertBytes(1025), QStringLiteral("1 KB"));
    EXPECT_EQ(TkvLib::ConvertBytes(1536), QStringLiteral("1") + dec + QStringLiteral("5 KB"));
    EXPECT_EQ(TkvLib::ConvertBytes(qint64(5) * 1024 * 1024 * 1024 + 1), QStringLiteral("5 GB"));
    EXPECT_EQ(TkvLib::ConvertBytes(std::numeric_limits<qint64>::max()), QStringLiteral("8 EB"));
}

TEST(UpdaterLib, DateTimeToMillisecondsCountsFromYearOne)
{
    EXPECT_EQ(TkvLib::DateTimeToMilliseconds(QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 5))), 86400000 + 5);
    // "No date" is day 0 of the day count, 1899-12-30.
    EXPECT_EQ(TkvLib::DateTimeToMilliseconds(QDateTime()),
              TkvLib::DateTimeToMilliseconds(QDateTime(QDate(1899, 12, 30), QTime(0, 0))));
    EXPECT_DOUBLE_EQ(TkvLib::DateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
}

TEST(UpdaterLib, StrToDateTime)
{
    QDateTime d;
    ASSERT_TRUE(TkvLib::StrToDateTime(QStringLiteral("2024-03-05 08:03:09"), d));
    EXPECT_EQ(d, QDateTime(QDate(2024, 3, 5), QTime(8, 3, 9)));
    ASSERT_TRUE(TkvLib::StrToDateTime(QStringLiteral("2024-3-5 8:03"), d));
    EXPECT_EQ(d, QDateTime(QDate(2024, 3, 5), QTime(8, 3)));
    ASSERT_TRUE(TkvLib::StrToDateTime(QStringLiteral("2024-03-05"), d));
    EXPECT_EQ(d, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    for (const char *bad : {"", "2024/03/05 08:00:00", "2024-02-30 00:00:00", "2024-03-05 25:00:00", "abc"})
        EXPECT_FALSE(TkvLib::StrToDateTime(QString::fromLatin1(bad), d)) << bad;
}

TEST(UpdaterLib, MD5OfRfc1321Vectors)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    };
    for (const auto &c : cases) {
        TMD5 md5;
        md5.Update(QString::fromLatin1(c.first));
        EXPECT_EQ(md5.AsString(), QString::fromLatin1(c.second)) << c.first;
    }
    TMD5 text;
    text.Update(QStringLiteral("升级"));
    TMD5 bytes;
    const QByteArray utf8 = QStringLiteral("升级").toUtf8();
    bytes.Update(utf8.constData(), quint32(utf8.size()));
    EXPECT_EQ(text.AsString(), bytes.AsString());
    TMD5 guid;
    EXPECT_EQ(guid.AsGUID(), QStringLiteral("{D41D8CD9-8F00-B204-E980-0998ECF8427E}"));
}

TEST(UpdaterLib, SharedStateStartValues)
{
    TSyncObj s;
    EXPECT_TRUE(s.NoteInfo().isEmpty());
    EXPECT_EQ(s.FileIndex(), -1);
    EXPECT_EQ(s.BeginTime(), 0);
    EXPECT_FALSE(s.IsAppExit());
    EXPECT_TRUE(s.DownFinished());
    EXPECT_FALSE(s.UpdateSucessed());
}

class UpdaterLibFiles : public UpdaterFixture
{
};

TEST_F(UpdaterLibFiles, FoldersBesideTheProgram)
{
    EXPECT_EQ(TkvLib::GetCurrPath(), Dir());
    EXPECT_EQ(TkvLib::GetTempPath(), Dir() + QStringLiteral("temp/"));
    EXPECT_EQ(TkvLib::GetSliderPath(), Dir() + QStringLiteral("temp/Slider/"));
    EXPECT_EQ(TkvLib::GetBackupPath(), Dir() + QStringLiteral("Backup/"));
    EXPECT_TRUE(QFileInfo(Dir() + QStringLiteral("temp/Slider")).isDir());
    EXPECT_TRUE(QFileInfo(Dir() + QStringLiteral("Backup")).isDir());
    TkvLib::CheckFileDir(Dir() + QStringLiteral("a/b/c.dll"));
    EXPECT_TRUE(QFileInfo(Dir() + QStringLiteral("a/b")).isDir());
}

TEST_F(UpdaterLibFiles, FileMD5AndSize)
{
    updatertest::WriteAll(Dir() + QStringLiteral("empty.bin"), QByteArray());
    updatertest::WriteAll(Dir() + QStringLiteral("abc.bin"), "abc");
    EXPECT_EQ(TkvLib::GetFileMD5(Dir() + QStringLiteral("empty.bin")),
              QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(TkvLib::GetFileMD5(Dir() + QStringLiteral("abc.bin")),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_TRUE(TkvLib::GetFileMD5(Dir() + QStringLiteral("missing.bin")).isEmpty());
    EXPECT_TRUE(TkvLib::GetFileMD5(Dir()).isEmpty());
    EXPECT_EQ(TkvLib::GetFileSize(QStringLiteral(".\\abc.bin")), 3);
    EXPECT_EQ(TkvLib::GetFileSize(QStringLiteral(".\\missing.bin")), 0);
}

TEST_F(UpdaterLibFiles, FileTimeHasTwoSecondResolution)
{
    const QString file = Dir() + QStringLiteral("sub/a.dll");
    updatertest::WriteAll(file, "x");
    ASSERT_TRUE(TkvLib::SetFileDateTime(file, QDateTime(QDate(2024, 5, 6), QTime(10, 0, 3)),
                                        QDateTime(QDate(2024, 5, 6), QTime(10, 0, 3))));
    EXPECT_EQ(TkvLib::GetFileTime(QStringLiteral(".\\sub\\a.dll"), TFileDateType::ftLastWriteTime),
              QStringLiteral("2024-05-06 10:00:02"));
    EXPECT_EQ(TkvLib::GetFileTime(file, TFileDateType::ftLastAccessTime), QStringLiteral("2024-05-06 10:00:02"));
    EXPECT_TRUE(TkvLib::GetFileTime(Dir() + QStringLiteral("missing"), TFileDateType::ftLastWriteTime).isEmpty());
    // A DOS date-time starts in 1980.
    EXPECT_FALSE(TkvLib::SetFileDateTime(file, QDateTime(QDate(1979, 1, 1), QTime(0, 0)),
                                         QDateTime(QDate(2024, 5, 6), QTime(10, 0))));
    EXPECT_FALSE(TkvLib::SetFileDateTime(Dir() + QStringLiteral("missing"), QDateTime(QDate(2024, 5, 6), QTime(10, 0)),
                                         QDateTime(QDate(2024, 5, 6), QTime(10, 0))));
}

TEST_F(UpdaterLibFiles, IniReadWritesTheDefaultWhenAsked)
{
    const QString ini = Dir() + QStringLiteral("Relupa.ini");
    ASSERT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(TkvLib::IniOptRead(QStringLiteral("NetDownTimeout"), 60000).toString(), QStringLiteral("60000"));
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(TkvLib::IniOptRead(QStringLiteral("bShow"), 1, QString(), true).toString(), QStringLiteral("1"));
    EXPECT_TRUE(updatertest::ReadAll(ini).contains("bShow=1"));
    TkvLib::IniOptWrite(QStringLiteral("bShow"), 0);
    EXPECT_EQ(TkvLib::IniOptRead(QStringLiteral("bShow"), 1, QString(), true).toString(), QStringLiteral("0"));
    // A bare file name is taken from the program folder.
    TkvLib::IniWrite(QStringLiteral("S"), QStringLiteral("K"), true, QStringLiteral("Other.ini"));
    EXPECT_TRUE(updatertest::ReadAll(Dir() + QStringLiteral("Other.ini")).contains("K=True"));
}

TEST_F(UpdaterLibFiles, LogWritesOnlyImportantLinesUnlessDebug)
{
    TkvLib::Log(QStringLiteral("detail one"));
    TkvLib::Log(QStringLiteral("always one"), true);
    // The first call wrote the missing switch back as 0.
    EXPECT_TRUE(updatertest::ReadAll(Dir() + QStringLiteral("Relupa.ini")).contains("IsDebug=0"));
    SetDebug(true);
    TkvLib::Log(QStringLiteral("detail two"));
    const QString log = LogText();
    EXPECT_FALSE(log.contains(QStringLiteral("detail one")));
    EXPECT_TRUE(log.contains(QStringLiteral(" [消息] always one\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" [消息] detail two\r\n")));
}

TEST_F(UpdaterLibFiles, FirstLineOfADayOpensANewDayFile)
{
    testsupport::FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
    Logger().SetClock(&clock);
    TkvLib::Log(QStringLiteral("late"), true);
    clock.AddMSecs(2000);
    TkvLib::Log(QStringLiteral("early"), true);
    EXPECT_EQ(LogFiles(),
              (QStringList{QStringLiteral("KvUpdate20240131.log"), QStringLiteral("KvUpdate20240201.log")}));
    EXPECT_TRUE(updatertest::ReadAll(FLogDir.path() + QStringLiteral("/KvUpdate20240131.log")).contains("late"));
    EXPECT_TRUE(updatertest::ReadAll(FLogDir.path() + QStringLiteral("/KvUpdate20240201.log"))
                    .startsWith("00:00:01.000 [消息] early\r\n"));
}

TEST_F(UpdaterLibFiles, WriteSplitIsAnEmptyLine)
{
    Logger().WriteSplit();
    TkvLib::Log(QStringLiteral("x"), true);
    EXPECT_TRUE(LogText().startsWith(QStringLiteral("\r\n")));
}

TEST_F(UpdaterLibFiles, LocalPathStaysInsideTheFolder)
{
    QDir().mkpath(Dir() + QStringLiteral("sub"));
    QTemporaryDir outside;
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(Dir() + QStringLiteral("link")).constData()),
              0);
    const std::pair<const char *, const char *> good[] = {
        {".\\a.dll", "a.dll"},
        {".\\sub\\new\\b.dll", "sub/new/b.dll"},
        {"sub/c.dll", "sub/c.dll"},
        {".\\.\\d.dll", "d.dll"},
    };
    for (const auto &c : good) {
        QString path;
        EXPECT_TRUE(TkvLib::LocalPath(Dir(), QString::fromLatin1(c.first), path)) << c.first;
        EXPECT_EQ(path, Dir() + QString::fromLatin1(c.second)) << c.first;
    }
    // A part missing as written takes the one entry that differs only in letter case.
    QDir().mkpath(Dir() + QStringLiteral("Bin"));
    QDir().mkpath(Dir() + QStringLiteral("two/Twin"));
    QDir().mkpath(Dir() + QStringLiteral("two/TWIN"));
    for (const char *f : {"Bin/Tool", "Shop.ini"}) {
        QFile file(Dir() + QLatin1String(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::pair<const char *, const char *> cased[] = {
        {".\\bin\\tool", "Bin/Tool"},
        {".\\SHOP.INI", "Shop.ini"},
        {".\\BIN\\new\\x.dll", "Bin/new/x.dll"},
        {".\\two\\twin\\a.dll", "two/twin/a.dll"},
        {".\\sub\\C.DLL", "sub/C.DLL"},
    };
    for (const auto &c : cased) {
        QString path;
        EXPECT_TRUE(TkvLib::LocalPath(Dir(), QString::fromLatin1(c.first), path)) << c.first;
        EXPECT_EQ(path, Dir() + QString::fromLatin1(c.second)) << c.first;
    }
    for (const char *bad :
         {"", ".\\", "..\\a.dll", ".\\sub\\..\\..\\a.dll", "C:\\Windows\\a.dll", "c:a.dll", "\\\\server\\share\\a.dll",
          "/etc/passwd", ".\\link\\a.dll", ".\\link", ".\\LINK\\a.dll", ".\\.\\C:\\x", "sub\\C:\\x", "sub/d:x"}) {
        QString path;
        EXPECT_FALSE(TkvLib::LocalPath(Dir(), QString::fromLatin1(bad), path)) << bad;
        EXPECT_TRUE(path.isEmpty());
    }
}

TEST_F(UpdaterLibFiles, ProcCloseEndsOnlyThatProgramFile)
{
    // Nothing runs from this folder yet.
    EXPECT_TRUE(TkvLib::ProcClose(Dir() + QStringLiteral("sleep")));
    const QString copy = Dir() + QStringLiteral("sleep");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const pid_t other = ::fork();
    if (other == 0) {
        ::execl("/bin/sleep", "sleep", "30", nullptr);
        ::_exit(127);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const QByteArray p = QFile::encodeName(copy);
        ::execl(p.constData(), "sleep", "30", nullptr);
        ::_exit(127);
    }
    // Wait for the exec to show the copy as the child's program file.
    for (int i = 0; i < 200 && TkvLib::ProcFile(quint32(child)) != copy; ++i)
        ::usleep(10000);
    ASSERT_EQ(TkvLib::ProcFile(quint32(child)), copy);
    // Letter case is ignored, as the Windows file system does.
    EXPECT_TRUE(TkvLib::ProcClose(Dir() + QStringLiteral("SLEEP")));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The same program name elsewhere keeps running.
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0);
    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
}

TEST_F(UpdaterLibFiles, ProcCloseFindsAProgramWhoseFileWasReplaced)
{
    const QString copy = Dir() + QStringLiteral("Shop");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const pid_t child = ::fork();
    if (child == 0) {
        const QByteArray p = QFile::encodeName(copy);
        ::execl(p.constData(), "Shop", "30", nullptr);
        ::_exit(127);
    }
    for (int i = 0; i < 200 && TkvLib::ProcFile(quint32(child)) != copy; ++i)
        ::usleep(10000);
    ASSERT_EQ(TkvLib::ProcFile(quint32(child)), copy);
    // A new release renamed over the running file: /proc shows the old one as " (deleted)".
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy + QStringLiteral(".new")));
    ASSERT_EQ(
        ::rename(QFile::encodeName(copy + QStringLiteral(".new")).constData(), QFile::encodeName(copy).constData()), 0);
    EXPECT_EQ(TkvLib::ProcFile(quint32(child)), copy);
    EXPECT_TRUE(TkvLib::ProcClose(copy));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
}

#ifdef KV_TERM_MARK
// The close test program copied to aCopy and started; its id once its SIGTERM
// handler is in place.
pid_t StartTermMark(const QString &aCopy, const QString &aMark, bool aIgnore)
{
    if (!QFileInfo::exists(aCopy)) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(KV_TERM_MARK), aCopy));
        QFile::setPermissions(aCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    const QByteArray prog = QFile::encodeName(aCopy), mark = QFile::encodeName(aMark);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(prog.constData(), "Shop", mark.constData(), aIgnore ? "ignore" : nullptr, nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    char ready[6] = {0};
    const ssize_t n = ::read(out[0], ready, 5);
    ::close(out[0]);
    EXPECT_EQ(n, 5);
    return child;
}

TEST_F(UpdaterLibFiles, ProcCloseLetsTheProgramShutDownFirst)
{
    const QString mark = Dir() + QStringLiteral("mark");
    const pid_t child = StartTermMark(Dir() + QStringLiteral("Shop"), mark, false);
    ASSERT_GT(child, 0);
    int waits = 0, grace = 0;
    TkvLib::SetCloseWait([&](int aMs, const std::function<bool()> &aEnded) {
        ++waits;
        grace = aMs;
        for (int i = 0; i < 20000000 && !aEnded(); ++i)
            ::sched_yield();
        return aEnded();
    });
    EXPECT_TRUE(TkvLib::ProcClose(Dir() + QStringLiteral("Shop")));
    TkvLib::SetCloseWait({});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(mark), "ended");
    EXPECT_EQ(waits, 1);
    EXPECT_GE(grace, 2000);
}

TEST_F(UpdaterLibFiles, ProcCloseForcesAProgramThatDoesNotEnd)
{
    const QString mark = Dir() + QStringLiteral("mark");
    const pid_t child = StartTermMark(Dir() + QStringLiteral("Shop"), mark, true);
    ASSERT_GT(child, 0);
    // The grace time passes without the program ending.
    TkvLib::SetCloseWait([&](int, const std::function<bool()> &) {
        for (int i = 0; i < 2000000 && ReadAll(mark).isEmpty(); ++i)
            ::sched_yield();
        return false;
    });
    EXPECT_TRUE(TkvLib::ProcClose(Dir() + QStringLiteral("Shop")));
    TkvLib::SetCloseWait({});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(ReadAll(mark), "asked");
}
#endif

TEST_F(UpdaterLibFiles, ProcFileOfNoProcessIsEmpty)
{
    EXPECT_TRUE(TkvLib::ProcFile(0).isEmpty());
    EXPECT_EQ(TkvLib::ProcFile(quint32(::getpid())), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

TEST_F(UpdaterLibFiles, CheckOnlyRunn)
{
    EXPECT_FALSE(TkvLib::CheckOnlyRunn(QStringLiteral("RelupaTestMutex")));
    EXPECT_TRUE(TkvLib::CheckOnlyRunn(QStringLiteral("RelupaTestMutex")));
}

// A lock that cannot be taken is an error in the log and no leave to update: the reason is given.
TEST_F(UpdaterLibFiles, CheckOnlyRunnWithoutAUsableLockRefuses)
{
    SetDebug(false);
    ASSERT_TRUE(QDir().mkpath(os::NamedMutex::LockFile(QStringLiteral("RelupaFailMutex")))); // where the lock file goes
    QString why;
    EXPECT_TRUE(TkvLib::CheckOnlyRunn(QStringLiteral("RelupaFailMutex"), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("RelupaFailMutex"))) << LogText().toStdString();
}

TEST_F(UpdaterLibFiles, MsgQueryGoesThroughTheInstalledBox)
{
    EXPECT_FALSE(TkvLib::MsgQuery(QStringLiteral("退出升级？"), QStringLiteral("询问")));
    QString seen;
    TkvLib::SetMsgQueryHandler([&](const QString &aMsg, const QString &, const QString &) {
        seen = aMsg;
        return true;
    });
    EXPECT_TRUE(TkvLib::MsgQuery(QStringLiteral("退出升级？"), QStringLiteral("询问")));
    EXPECT_EQ(seen, QStringLiteral("退出升级？"));
    TkvLib::SetMsgQueryHandler(nullptr);
}

} // namespace
