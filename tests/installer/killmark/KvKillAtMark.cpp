// Preloaded into a real installer run: the process is killed right after it has written a
// journal's commit mark, the point from which a killed run is finished instead of undone.
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

namespace {

bool isJournal(int aFd)
{
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", aFd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const char *name = std::strrchr(path, '/');
    return name && std::strncmp(name + 1, "journal_", 8) == 0;
}

} // namespace

extern "C" ssize_t write(int aFd, const void *aData, size_t aSize)
{
    using TWrite = ssize_t (*)(int, const void *, size_t);
    static const TWrite real = reinterpret_cast<TWrite>(::dlsym(RTLD_NEXT, "write"));
    const ssize_t written = real(aFd, aData, aSize);
    if (written == 2 && aSize == 2 && std::memcmp(aData, "C\n", 2) == 0 && isJournal(aFd))
        ::kill(::getpid(), SIGKILL);
    return written;
}
