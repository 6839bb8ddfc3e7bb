// A running program for the close tests: on SIGTERM it writes "ended" to the mark file (its
// shutdown) and exits, or with "ignore" writes "asked" and keeps running. It prints "ready" once its
// handler is in place.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char *GMark = nullptr;
bool GIgnore = false;

void OnTerm(int)
{
    const int fd = ::open(GMark, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char *text = GIgnore ? "asked" : "ended";
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, text, std::strlen(text));
        ::close(fd);
    }
    if (!GIgnore)
        ::_exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    GMark = argv[1];
    GIgnore = argc > 2 && std::strcmp(argv[2], "ignore") == 0;
    struct sigaction sa
    {
    };
    sa.sa_handler = OnTerm;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
