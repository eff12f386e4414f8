#pragma once

#include <windows.h>

#include <cstdint>

namespace quillcast {

// Whole seconds since 1970-01-01 UTC from the system clock.
inline std::int64_t currentUnixTime() noexcept
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr std::int64_t ticksFrom1601To1970 = 116444736000000000LL;
    return (ticks - ticksFrom1601To1970) / 10000000LL;
}

} // namespace quillcast
