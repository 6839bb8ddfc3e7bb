#pragma once
// The updater's day log beside the program.
#include "os/DayLog.h"

#include <QString>

namespace relupa {

// The updater's day log: "<folder>/log/KvUpdate<yyyyMMdd>.log" beside the program, UTF-8 without
// byte-order mark, appended; one line an entry: "hh:mm:ss.zzz " + level tag + text + CR LF.
// On from the start, and an empty text writes a bare line break that splits the runs: the
// updater's log differs from the client's here.
class TLogger : public os::DayLogger
{
public:
    // The folder is the program folder + "log/"; throws std::runtime_error when it cannot be made.
    TLogger();
    ~TLogger();

    void WriteSplit() { WriteLog(QString(), 0); }
};

// The one logger of the process, made at its first use.
TLogger &Logger();

} // namespace relupa
