/*
 * Finds the account behind this process and starts programs under it. InvokingUser fills a
 * UserAccount from the password database; StartProcessForUser takes such an account, builds its
 * environment with UserEnvironment and hands argv, envp and a preparation step to
 * detail::ForkExec. Failures come back as false with a text in aErro.
 */
#include "os/DesktopUser.h"

#include "os/Process.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace os {
namespace {

// UID_MIN of login.defs: below it are the system's own accounts.
uid_t FirstUserId()
{
    QFile f(QStringLiteral("/etc/login.defs"));
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            const QList<QByteArray> parts = f.readLine().simplified().split(' ');
            bool ok = false;
            const uint v = parts.size() >= 2 && parts[0] == "UID_MIN" ? parts[1].toUInt(&ok) : 0;
            if (ok)
                return uid_t(v);
        }
    }
    return 1000;
}

bool Lookup(uid_t aUid, UserAccount &aUser)
{
    // The strings in pw point into buf, so they are copied to QString before it goes.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *found = nullptr;
    if (::getpwuid_r(aUid, &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return false;
    aUser.Uid = pw.pw_uid;
    aUser.Gid = pw.pw_gid;
    aUser.Name = QString::fromLocal8Bit(pw.pw_name);
    aUser.Home = QString::fromLocal8Bit(pw.pw_dir);
    return true;
}

QString Env(const char *aName)
{
    return QString::fromLocal8Bit(qgetenv(aName));
}

} // namespace

bool InvokingUser(UserAccount &aUser, QString &aErro)
{
    uid_t uid = ::getuid();
    if (uid == 0) {
        // Elevated: the person behind sudo or pkexec, not root.
        for (const char *var : {"SUDO_UID", "PKEXEC_UID"}) {
            // An unset or non-numeric variable leaves ok false and the next one is tried. When
            // neither gives a number uid stays 0, and root itself passes the check below.
            bool ok = false;
            const uint v = qgetenv(var).toUInt(&ok);
            if (ok) {
                uid = uid_t(v);
                break;
            }
        }
    }
    if (!Lookup(uid, aUser)) {
        aErro = QStringLiteral("unknown user %1").arg(uid);
        return false;
    }
    if (uid != 0 && uid < FirstUserId()) {
        aErro = QStringLiteral("system account %1 is no desktop user").arg(aUser.Name);
        return false;
    }
    return true;
}

QStringList UserEnvironment(const UserAccount &aUser)
{
    QStringList env{QStringLiteral("HOME=") + aUser.Home, QStringLiteral("USER=") + aUser.Name,
                    QStringLiteral("LOGNAME=") + aUser.Name, QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin")};
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "LANG"}) {
        const QString v = Env(var);
        if (!v.isEmpty())
            env << QString::fromLatin1(var) + QLatin1Char('=') + v;
    }
    // User 1000 gets /run/user/1000 when it exists; this process's own value is a fallback just
    // for the same user.
    const QString runtime = QStringLiteral("/run/user/%1").arg(aUser.Uid);
    if (QFileInfo(runtime).isDir())
        env << QStringLiteral("XDG_RUNTIME_DIR=") + runtime;
    else if (aUser.Uid == ::getuid() && !Env("XDG_RUNTIME_DIR").isEmpty())
        env << QStringLiteral("XDG_RUNTIME_DIR=") + Env("XDG_RUNTIME_DIR");
    return env;
}

bool StartProcessForUser(const UserAccount &aUser, const QString &aProgram, const QStringList &aArgs,
                         const QString &aWorkDir, QString &aErro, qint64 *aPid)
{
    if (!aProgram.contains(QLatin1Char('/'))) {
        aErro = QStringLiteral("a program needs its folder: ") + aProgram;
        return false;
    }
    // Everything the child needs is made here: after fork only async-signal-safe calls follow.
    std::vector<QByteArray> store{QFile::encodeName(aProgram)};
    for (const QString &a : aArgs)
        store.push_back(a.toLocal8Bit());
    const size_t argc = store.size();
    for (const QString &e : UserEnvironment(aUser))
        store.push_back(e.toLocal8Bit());
    // The pointers go into store, which must stay unchanged and alive until ForkExec returns. With
    // a program and two arguments argc is 3: items 0 to 2 go to argv, the rest to envp.
    std::vector<char *> argv, envp;
    for (size_t i = 0; i < store.size(); ++i)
        (i < argc ? argv : envp).push_back(store[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(aWorkDir);
    const QByteArray name = aUser.Name.toLocal8Bit();
    const bool switchUser = ::geteuid() != aUser.Uid || ::getegid() != aUser.Gid;
    std::vector<gid_t> groups(64);
    if (switchUser) {
        int n = int(groups.size());
        // On a too small array getgrouplist returns -1 and puts the needed count in n, so the
        // second call fits.
        if (::getgrouplist(name.constData(), aUser.Gid, groups.data(), &n) < 0) {
            groups.resize(size_t(n));
            ::getgrouplist(name.constData(), aUser.Gid, groups.data(), &n);
        }
        groups.resize(size_t(n));
    }

    return detail::ForkExec(
        argv.data(), envp.data(),
        [&]() -> int {
            // The user id goes last: once root is given up, the process may no longer change its
            // groups.
            if (switchUser && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(aUser.Gid) != 0 ||
                               ::setuid(aUser.Uid) != 0))
                return errno;
            // Entered after the switch, so the user's own rights decide.
            if (!dir.isEmpty() && ::chdir(dir.constData()) != 0)
                return errno;
            return 0;
        },
        aErro, aPid);
}

} // namespace os
