#pragma once
#include "os/DayLog.h"

#include <QString>
#include <QVariantList>

namespace vantora {

// The process-wide day log: "<folder>/log/<prefix>yyyyMMdd.log", UTF-8, one line an entry:
// "hh:mm:ss.zzz " + level tag + text + CR LF. One lock serialises every writer. Off until the
// settings turn it on; an empty text opens the file of the day and writes nothing.
class TLogger : public os::DayLogger
{
public:
    // The folder is DefaultDir(); throws std::runtime_error when it cannot be made.
    TLogger();
    // The program folder + "log/".
    static QString DefaultDir();
    ~TLogger();

    using os::DayLogger::WriteLog;
    // Log formatted with Args by FormatText; a specifier that does not fit its argument throws.
    void WriteLog(const QString &Log, const QVariantList &Args, int LogLevel);
};

// The one logger of the process, made at its first use.
TLogger &Logger();

} // namespace vantora
