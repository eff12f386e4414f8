#pragma once

#include <windows.h>

// The performance counter, read and turned into milliseconds, for the presence benchmarks.
namespace quillcast::bench {

inline LARGE_INTEGER now()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter;
}

inline double millisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

inline double millisecondsSince(const LARGE_INTEGER& start)
{
    return millisecondsBetween(start, now());
}

} // namespace quillcast::bench
