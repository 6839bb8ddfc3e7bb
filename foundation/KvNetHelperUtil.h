#pragma once
#include <QString>

namespace vantora {

// In place of purging the URL cache: a new, empty browser profile folder for the authorisation dialog, so that no
// cached page or stored login of an earlier shop is reused. Earlier profiles are removed. Empty when no folder could be
// made; the dialog then browses without a stored profile.
QString NewBrowserProfile();

// The hardware address of the first network interface that is not the loopback, as 12 upper-case
// hexadecimal digits; empty when there is none.
QString HostMacAddress();

// The IPv4 address of the first network interface that is not the loopback, dotted decimal.
bool HostLocalIPv4(QString &aAddress);

} // namespace vantora
