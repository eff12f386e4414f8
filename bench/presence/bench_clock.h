#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// The performance counter, read and turned into milliseconds, and the figures printed from
// it, for the presence benchmarks.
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

// One line: the median, the 99th percentile and the largest of the samples in milliseconds.
inline void printFigures(const char* what, std::vector<double> samples)
{
    if (samples.empty()) {
        std::printf("%-48s no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()))];
    };
    std::printf("%-48s %5zu samples: median %9.3f ms, p99 %9.3f ms, max %9.3f ms\n", what, samples.size(),
                at(0.5), at(0.99), samples.back());
}

} // namespace quillcast::bench
