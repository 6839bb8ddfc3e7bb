#pragma once
#include <QString>
#include <QStringList>

namespace os {

// Starts a program with an argument vector, never through a shell. The child is reaped in the
// background when aWait is false. Returns false with aErro set when the program cannot be started.
bool StartProcess(const QString &aProgram, const QStringList &aArgs, bool aWait, QString &aErro,
                  int *aExitCode = nullptr);

} // namespace os
