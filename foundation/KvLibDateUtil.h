#pragma once

namespace vantora {

// The part of TkvLib that holds dates, Unix timestamps and texts; use it through TkvLib.
class TkvLibDate
{
public:
    TkvLibDate() = delete;
};

} // namespace vantora
