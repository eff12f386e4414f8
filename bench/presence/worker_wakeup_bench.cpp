// Wake-ups of the two workers while connected and idle, with the product's intervals, and
// how long stopping them takes; and the refresh worker's wake-ups and the process's CPU time
// while three held lookups take every lookup thread and the pace holds the next question.
//
//     presence_wakeup_bench [idle window ms] [stops] [held window ms]
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "presence_fixture.h"
#include "presence_probe.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::bench;

// User and kernel time of the process so far, in milliseconds.
double processCpuMilliseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto value = [](const FILETIME& time) {
        return static_cast<double>(static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    };
    return (value(kernel) + value(user)) / 10000.0;
}

CompositionRequest fileRequest(const std::filesystem::path& folder, const std::string& fileName)
{
    CompositionRequest request = testing::editingRequest(fileName);
    request.editor.directory = testing::utf8(folder);
    return request;
}

// The product's intervals on the stepped clock, which stands still through the window: the
// gap after the last frame lasts the whole window.
int runWithLookupsHeld(DWORD windowMs)
{
    testing::configure();
    const testing::ScratchDirectory directory;
    testing::StandInDiscord discord;
    auto files = std::make_shared<testing::StandInFileSystem>();
    EngineTimings timings;
    timings.tick = testing::SteppedClock::now;
    PresenceEngine engine(timings, startThread, files);
    const auto wakeUps = PresenceProbe::countRefreshWakeUps(engine);
    const auto waits = PresenceProbe::watchWaits(engine);
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        files->release();
        engine.stopPresence();
        return 1;
    };
    const auto step = [&] { return PresenceProbe::step(engine, *waits, timings.activityGapMs); };

    // A lookup that answers first: its thread's end leaves the process-wide event raised.
    PresenceProbe::post(engine, fileRequest(directory.makeDirectory("local"), "notes.txt"));
    engine.startWorkers();
    if (!discord.waitForFrames(2) ||
        !testing::waitUntil([] { return WorkspaceResolver::threadCount() == 0; }))
        return fail("the first file was not shown");
    files->hold();
    const auto share = directory.makeDirectory("share");
    for (std::size_t held = 1; held <= 3; ++held) {
        PresenceProbe::post(engine, fileRequest(share, "file" + std::to_string(held) + ".txt"));
        if (!step() || !files->waitForHeldCalls(held))
            return fail("a lookup was not held");
    }
    // Every lookup thread is taken: the file shows as failed, and its next question waits for
    // a free thread and for the pace.
    PresenceProbe::post(engine, fileRequest(directory.makeDirectory("other"), "other.txt"));
    if (!step() || !discord.waitForFrames(3))
        return fail("the file elsewhere was not shown");

    const std::uint64_t before = wakeUps->load();
    const double cpuBefore = processCpuMilliseconds();
    const LARGE_INTEGER windowStart = now();
    Sleep(windowMs);
    const double seconds = millisecondsBetween(windowStart, now()) / 1000.0;
    const std::uint64_t woke = wakeUps->load() - before;
    const double cpu = processCpuMilliseconds() - cpuBefore;
    std::printf("three lookups held, the pace holding the next question, for %.2f s: refresh worker %.2f "
                "wake-ups/s (%llu), process CPU %.1f ms/s\n",
                seconds, woke / seconds, static_cast<unsigned long long>(woke), cpu / seconds);
    files->release();
    engine.stopPresence();
    return 0;
}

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
        const DWORD heldWindowMs = argc > 3 ? static_cast<DWORD>(std::max(1, std::atoi(argv[3]))) : 3000;
        const int idle = run(windowMs, stops);
        const int held = runWithLookupsHeld(heldWindowMs);
        return idle != 0 ? idle : held;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
