#pragma once
// The platform's time as its replies tell it (TNetDateScope): an order window ends on the platform's
// clock, whatever the shop PC's says. Between replies the platform's time is the client's moved by
// the last difference two replies in a row agreed on; before that, the client's own.
//
//     TPlatformClock platform(clock);
//     const TDateTime end = platform.Now();
//     { TNetDateScope dates(clock); ...requests...; if (platform.Seen(dates)) log and show Note(); }
//
// A difference of more than NoteMs gives a note for support, told again only when it changes by
// more than NoteMs. Every operation may run on any thread.
#include "foundation/KvDateTime.h"
#include "foundation/KvNetUtil.h"
#include "os/Clock.h"

#include <QString>

#include <mutex>
#include <optional>

namespace vantora {

class TPlatformClock
{
public:
    static constexpr qint64 NoteMs = 60'000;

    explicit TPlatformClock(const os::Clock &aClient)
        : FClient(aClient)
    {}

    // The platform's time now, as far as the replies seen tell.
    TDateTime Now() const;
    // The difference two replies in a row of aDates agreed on is taken; true when the note changed.
    bool Seen(const TNetDateScope &aDates);
    // "" while the clocks are within NoteMs of each other.
    QString Note() const;

private:
    const os::Clock &FClient;
    mutable std::mutex FLock;
    std::optional<qint64> FAheadMs; // the platform's time less the client's
    std::optional<qint64> FLastMs;  // the last reply's difference, agreed or not
    std::optional<qint64> FNotedMs; // the difference the note tells
};

} // namespace vantora
