#pragma once
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace os {

// The account a program started on behalf of the person at the desktop runs as.
struct UserAccount
{
    uid_t Uid = 0;
    gid_t Gid = 0;
    QString Name;
    QString Home;
};

// The user who started this process: its real user, or, when it runs as root through sudo or
// pkexec, the user behind that. False for an unknown account or a system account below the first
// normal user id (a login screen's account, for instance), which no program is started as.
bool InvokingUser(UserAccount &aUser, QString &aErro);

// The environment of a program started for aUser: HOME, USER, LOGNAME and a standard PATH, the
// display of this session (DISPLAY or WAYLAND_DISPLAY), the user's XDG_RUNTIME_DIR, and LANG;
// nothing else of this process's environment.
QStringList UserEnvironment(const UserAccount &aUser);

// Starts a program as aUser with that user's groups and UserEnvironment, in aWorkDir (empty: the
// current folder), without waiting. The process must be allowed to switch to the user. aPid, when
// given, receives the child's id; the child is reaped in the background.
bool StartProcessForUser(const UserAccount &aUser, const QString &aProgram, const QStringList &aArgs,
                         const QString &aWorkDir, QString &aErro, qint64 *aPid = nullptr);

} // namespace os
