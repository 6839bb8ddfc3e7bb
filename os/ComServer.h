#pragma once
// Self-registration of an in-process server: the library is loaded, its registration entry
// "DllRegisterServer" (int (void), 0 for success) is called, and the library is unloaded.
#include <QString>

namespace os {

enum class ComRegisterResult { Registered, LoadFailed, NoEntry, EntryFailed };

// aCode holds the entry's result when it was called.
ComRegisterResult RegisterComServer(const QString &aFile, int &aCode);

} // namespace os
