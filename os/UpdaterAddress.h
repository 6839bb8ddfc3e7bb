#pragma once
// The updater's base address may hold a user name and password ("http://user:secret@host/"). Every
// account reads a process's command line (/proc/<pid>/cmdline), while its environment
// (/proc/<pid>/environ) is open to the same account and root only. So the client passes the whole
// address in the updater's environment and puts it on the command line without the user info; the
// updater takes the one from the environment only when it names the same address.
#include <QString>

namespace os {

inline constexpr char KUpdaterAddressVar[] = "RELUPA_ADDRESS";

// aUrl without its user info, in every spelling a person may give an address, usable or not: the
// scheme with any slashes or backslashes or none ("http:user:pw@host"), blanks, "#", "?" or "@" in
// the password, "DOMAIN\user"; unchanged when it has none. An "@" in a path stays
// ("http://host/a@b.txt"); one after a ":" past the host's first separator is taken for user info.
QString WithoutUserInfo(const QString &aUrl);
// Every address in aText (one at its start, whatever its scheme; inside it a scheme with slashes,
// or "http:"/"https:") with its user info, by the same rule, shown as "***".
QString MaskedUserInfo(const QString &aText);

} // namespace os
