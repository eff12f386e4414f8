// From a change the profile shows to its frame at the stand-in Discord, once the pace allows
// a frame: after a change the formats do not show (a caret move) came first, in the same file
// and in a new file. Real file system, real lookups, the product's gap unless one is given.
//
//     presence_change_latency_bench [samples] [gap ms]
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "presence_fixture.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::bench;
using quillcast::testing::StandInDiscord;
using quillcast::testing::StandInHost;

struct Latencies {
    std::vector<double> sameFile;
    std::vector<double> newFile;
};

// The time from the visible change to the next frame, or a negative one when none came.
double timeToFrame(StandInDiscord& discord, PresenceEngine& engine)
{
    const std::size_t count = discord.frameCount();
    const LARGE_INTEGER start = now();
    engine.updatePresence();
    if (!discord.waitForFrames(count + 1))
        return -1;
    return millisecondsSince(start);
}

void measure(int samples, DWORD gapMs, Latencies& latencies)
{
    quillcast::testing::ScratchDirectory workspace;
    workspace.writeFile("app/.git/config", "[remote \"origin\"]\n\turl = https://example.com/team/app\n");
    workspace.writeFile("app/.gitignore", "*.log\nbuild/\n");
    const std::wstring directory =
        std::filesystem::path(workspace.makeDirectory("app/src")).make_preferred().wstring();

    StandInHost host;
    host.state().currentDirectory = directory;
    host.state().fileName = L"main.py";
    host.state().extension = L".py";
    host.state().mainDocument.length = 100;
    EngineTimings timings;
    timings.activityGapMs = gapMs;
    StandInDiscord discord;
    PresenceEngine engine(timings);
    engine.updatePresence();
    engine.startWorkers();
    if (!discord.waitForFrames(2)) {
        std::fprintf(stderr, "the refresh worker did not connect\n");
        return;
    }
    for (int i = 0; i < samples; ++i) {
        for (const bool newFile : {false, true}) {
            // The last frame older than the gap, then the caret moves, invisible in the formats.
            Sleep(gapMs + gapMs / 8);
            host.state().column += 1;
            engine.updatePresence();
            Sleep(gapMs / 4);
            if (newFile)
                host.state().fileName = L"file" + std::to_wstring(i) + L".py";
            else
                host.state().mainDocument.length += 1;
            const double ms = timeToFrame(discord, engine);
            if (ms >= 0)
                (newFile ? latencies.newFile : latencies.sameFile).push_back(ms);
        }
    }
    engine.stopPresence();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
        const DWORD gapMs = argc > 2 ? static_cast<DWORD>(std::max(1, std::atoi(argv[2]))) : 4000;
        quillcast::testing::configure();
        Latencies latencies;
        measure(samples, gapMs, latencies);
        std::printf("gap %lu ms; a caret move %lu ms before the change:\n", gapMs, gapMs / 4);
        printFigures("visible change, same file, to its frame", latencies.sameFile);
        printFigures("new file, to its frame", latencies.newFile);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
