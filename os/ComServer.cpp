#include "os/ComServer.h"

#include "os/Paths.h"

#include <QFile>
#include <dlfcn.h>

namespace os {

ComRegisterResult RegisterComServer(const QString &aFile, int &aCode)
{
    aCode = 0;
    // A bare name would be searched on the library path; only the named file may be loaded.
    const QString path = FromWindowsPath(aFile);
    if (!path.contains(QLatin1Char('/')) || !QFile::exists(path))
        return ComRegisterResult::LoadFailed;
    void *lib = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return ComRegisterResult::LoadFailed;
    using Entry = int (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(lib, "DllRegisterServer"));
    ComRegisterResult result = ComRegisterResult::NoEntry;
    if (entry) {
        aCode = entry();
        result = aCode == 0 ? ComRegisterResult::Registered : ComRegisterResult::EntryFailed;
    }
    ::dlclose(lib);
    return result;
}

} // namespace os
