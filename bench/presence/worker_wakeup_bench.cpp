// Wake-ups of the two workers while connected and idle, with the product's intervals, and
// how long stopping them takes.
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "config/plugin_config.h"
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
    {
        CriticalSectionGuard guard(configLock);
        setDefaultConfig(pluginConfig);
    }
    testing::StandInDiscord discord;
    PresenceEngine engine;

    engine.startWorkers();
    if (!discord.waitForFrames(2)) {
        std::fprintf(stderr, "the refresh worker did not connect\n");
        engine.stopPresence();
        return 1;
    }
    // Let the worker settle into its wait after the publication.
    Sleep(200);
    const std::uint64_t refreshBefore = engine.refreshWorker->running->waitReturns.load();
    const std::uint64_t idleBefore = engine.idleWorker->running->waitReturns.load();
    const LARGE_INTEGER windowStart = now();
    Sleep(windowMs);
    const double seconds = millisecondsBetween(windowStart, now()) / 1000.0;
    const std::uint64_t refreshWakeUps = engine.refreshWorker->running->waitReturns.load() - refreshBefore;
    const std::uint64_t idleWakeUps = engine.idleWorker->running->waitReturns.load() - idleBefore;
    std::printf("connected and idle for %.2f s: refresh worker %.2f wake-ups/s (%llu), idle worker %.2f "
                "wake-ups/s (%llu)\n",
                seconds, refreshWakeUps / seconds, static_cast<unsigned long long>(refreshWakeUps),
                idleWakeUps / seconds, static_cast<unsigned long long>(idleWakeUps));

    // Stops at spread-out moments of the waits; the disconnect (one exchange) is timed apart.
    std::vector<double> workerStops;
    std::vector<double> disconnects;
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
        PresenceEngine::stopWorker(engine.refreshWorker);
        PresenceEngine::stopWorker(engine.idleWorker);
        const LARGE_INTEGER workersStopped = now();
        engine.client.disconnect(logDiscordError);
        const LARGE_INTEGER disconnected = now();
        workerStops.push_back(millisecondsBetween(stopStart, workersStopped));
        disconnects.push_back(millisecondsBetween(workersStopped, disconnected));
    }
    engine.stopPresence();
    if (workerStops.empty())
        return 1;
    std::sort(workerStops.begin(), workerStops.end());
    std::sort(disconnects.begin(), disconnects.end());
    std::printf("stopping both workers over %zu stops: median %.3f ms, max %.3f ms; the disconnect after: "
                "median %.3f ms, max %.3f ms\n",
                workerStops.size(), workerStops[workerStops.size() / 2], workerStops.back(),
                disconnects[disconnects.size() / 2], disconnects.back());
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
