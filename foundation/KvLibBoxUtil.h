#pragma once

namespace vantora {

// The part of TkvLib that holds the message and query box entry points; use it through TkvLib.
class TkvLibBox
{
public:
    TkvLibBox() = delete;
};

} // namespace vantora
