// A library with a self-registration entry, for the registration test: the entry leaves a mark
// file named by KV_REGSERVER_MARK and fails when KV_REGSERVER_FAIL is set.
#include <cstdio>
#include <cstdlib>

#ifdef KV_WITH_ENTRY
extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    if (const char *mark = std::getenv("KV_REGSERVER_MARK")) {
        if (FILE *f = std::fopen(mark, "w"))
            std::fclose(f);
    }
    return std::getenv("KV_REGSERVER_FAIL") ? 0x80004005 : 0;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse()
{
    return 0;
}
#endif
