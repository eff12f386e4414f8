// Wake-ups of the two workers while connected and idle, with the product's intervals, and
// how long stopping them takes.
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "presence_fixture.h"
#include "presence_probe.h"
#include "stand_in_discord.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::bench;

int run(DWORD windowMs, int stops)
{
    testing::configure();
    testing::StandInDiscord discord;
    PresenceEngine engine;
    const auto refreshWakeUps = PresenceProbe::countRefreshWakeUps(engine);
    const auto idleChecks = PresenceProbe::countIdleChecks(engine);
    PresenceProbe::post(engine, testing::editingRequest());

    engine.startWorkers();
    if (!discord.waitForFrames(2)) {
        std::fprintf(stderr, "the refresh worker did not connect\n");
        engine.stopPresence();
        return 1;
    }
    // Let the worker settle into its wait after the publication.
    Sleep(200);
    const std::uint64_t refreshBefore = refreshWakeUps->load();
    const std::uint64_t idleBefore = idleChecks->load();
    const LARGE_INTEGER windowStart = now();
    Sleep(windowMs);
    const double seconds = millisecondsBetween(windowStart, now()) / 1000.0;
    const std::uint64_t refreshWoke = refreshWakeUps->load() - refreshBefore;
    const std::uint64_t idleWoke = idleChecks->load() - idleBefore;
    std::printf("connected and idle for %.2f s: refresh worker %.2f wake-ups/s (%llu), idle worker %.2f "
                "wake-ups/s (%llu)\n",
                seconds, refreshWoke / seconds, static_cast<unsigned long long>(refreshWoke),
                idleWoke / seconds, static_cast<unsigned long long>(idleWoke));

    // Stops at spread-out moments of the waits, the clear command included.
    std::vector<double> workerStops;
    for (int i = 0; i < stops; ++i) {
        if (i > 0) {
            const std::size_t frames = discord.frameCount();
            engine.startWorkers();
            if (!discord.waitForFrames(frames + 2)) {
                std::fprintf(stderr, "the refresh worker did not reconnect\n");
                break;
            }
        }
        Sleep(50 + static_cast<DWORD>((i * 137) % 900));
        const LARGE_INTEGER stopStart = now();
        engine.stopPresence();
        workerStops.push_back(millisecondsSince(stopStart));
    }
    engine.stopPresence();
    if (workerStops.empty())
        return 1;
    std::sort(workerStops.begin(), workerStops.end());
    std::printf("stopPresence over %zu stops, the clear command included: median %.3f ms, max %.3f ms\n",
                workerStops.size(), workerStops[workerStops.size() / 2], workerStops.back());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const DWORD windowMs = argc > 1 ? static_cast<DWORD>(std::max(1, std::atoi(argv[1]))) : 10000;
        const int stops = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
        return run(windowMs, stops);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
