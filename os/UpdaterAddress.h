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
// "http:"/"https:" also with blanks before the colon, or two slashes with no scheme before them)
// with its user info, by the same rule, shown as "***".
QString MaskedUserInfo(const QString &aText);
// The address for the updater's command line: aUrl without its user info where the updater reads
// it as an http or https address with a host, else empty (in quotation marks, behind an invisible
// character, without a scheme...), so that no text of it stands where every account reads it.
QString CommandLineAddress(const QString &aUrl);

} // namespace os
