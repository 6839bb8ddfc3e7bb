#pragma once
#include <QString>
#include <functional>

namespace os {

// Error lines of the stand-ins (a refused settings write, a replaced key, a lock that cannot be
// taken). Each program routes them into its own log at start; without a sink they go to standard
// error. Lines never carry a value that may be a secret.
using TLogSink = std::function<void(const QString &aLine)>;
void SetLogSink(TLogSink aSink); // an empty sink: standard error again
TLogSink CurrentLogSink();
void LogError(const QString &aLine);

} // namespace os
