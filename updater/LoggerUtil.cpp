#include "updater/LoggerUtil.h"

#include "os/Paths.h"

namespace relupa {

TLogger::TLogger()
    : os::DayLogger(true, os::DayLog::EmptyText::LineBreak)
{
    SetLogFilenamePer(QStringLiteral("KvUpdate"));
    SetLogFileDir(os::ProgramDir() + QStringLiteral("log/"));
    WriteSplit();
}

TLogger::~TLogger() = default;

TLogger &Logger()
{
    static TLogger logger;
    return logger;
}

} // namespace relupa
