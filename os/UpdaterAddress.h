#pragma once
// The updater's base address may hold a user name and password ("http://user:secret@host/"). Every
// account reads a process's command line (/proc/<pid>/cmdline), while its environment
// (/proc/<pid>/environ) is open to the same account and root only. So the client passes the whole
// address in the updater's environment and puts it on the command line without the user info; the
// updater takes the one from the environment only when it names the same address.
#include <QString>

namespace os {

inline constexpr char KUpdaterAddressVar[] = "RELUPA_ADDRESS";

// aUrl without the "user:password@" before its host, in every spelling the updater takes for an
// address ("http:\\user:pw@host\", "http:/\", one slash, blanks); unchanged when it has none.
QString WithoutUserInfo(const QString &aUrl);
// Every address in aText with its user info shown as "***".
QString MaskedUserInfo(const QString &aText);

} // namespace os
