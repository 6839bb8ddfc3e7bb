// A small program packed as the client of the end-to-end test: it loads its library from its own
// folder and, with "--exit-now", prints the library's greeting and ends.
#include <cstdio>
#include <cstring>

extern "C" const char *kv_e2e_greeting();

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--exit-now") == 0) {
        std::puts(kv_e2e_greeting());
        return 0;
    }
    std::puts("usage: kve2eclient --exit-now");
    return 2;
}
