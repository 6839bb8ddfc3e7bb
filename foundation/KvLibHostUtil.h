#pragma once

namespace vantora {

// The part of TkvLib that holds host, shell and process helpers; use it through TkvLib.
class TkvLibHost
{
public:
    TkvLibHost() = delete;
};

} // namespace vantora
