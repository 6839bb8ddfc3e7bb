#pragma once
// The client's "ANSI" code page is the one of the platform layer (GBK).
#include "os/AnsiCodePage.h"

namespace vantora {

using os::AnsiDecode;
using os::AnsiDecodeStrict;
using os::AnsiEncode;

} // namespace vantora
