#pragma once

namespace vantora {

// The part of TkvLib that holds ciphers, digests and encodings; use it through TkvLib.
class TkvLibCipher
{
public:
    TkvLibCipher() = delete;
};

} // namespace vantora
