/*
 * Passes each error line to one process-wide sink, or to standard error while none is set.
 */
#include "os/Log.h"

#include <cstdio>
#include <mutex>

namespace os {
namespace {

struct Sink
{
    std::mutex Lock;
    TLogSink Fn;
};

Sink &sink()
{
    static Sink s;
    return s;
}

} // namespace

void SetLogSink(TLogSink aSink)
{
    std::lock_guard<std::mutex> g(sink().Lock);
    sink().Fn = std::move(aSink);
}

TLogSink CurrentLogSink()
{
    std::lock_guard<std::mutex> g(sink().Lock);
    return sink().Fn;
}

void LogError(const QString &aLine)
{
    // Copied under the lock but called outside it, so a sink may itself log or set another.
    TLogSink fn;
    {
        std::lock_guard<std::mutex> g(sink().Lock);
        fn = sink().Fn;
    }
    if (fn)
        fn(aLine);
    else
        std::fprintf(stderr, "%s\n", aLine.toUtf8().constData());
}

} // namespace os
