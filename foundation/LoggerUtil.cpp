/*
 * Sets up the process's day log under the program folder and adds a WriteLog that formats its
 * arguments first.
 */
#include "foundation/LoggerUtil.h"

#include "foundation/KvFormatUtil.h"
#include "os/Paths.h"

namespace vantora {

TLogger::TLogger()
    : os::DayLogger(false, os::DayLog::EmptyText::Nothing)
{
    SetLogFileDir(DefaultDir());
}

QString TLogger::DefaultDir()
{
    return os::ProgramDir() + QStringLiteral("log/");
}

TLogger::~TLogger() = default;

void TLogger::WriteLog(const QString &Log, const QVariantList &Args, int LogLevel)
{
    WriteLog(FormatText(Log, Args), LogLevel);
}

TLogger &Logger()
{
    // C++ makes concurrent first callers wait for this one construction.
    static TLogger logger;
    return logger;
}

} // namespace vantora
