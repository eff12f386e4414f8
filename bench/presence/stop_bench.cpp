// What closing the editor and starting it cost against Discord: the time of stopPresence
// while the stand-in Discord holds its reply (no answer to the handshake; READY and then
// silence), and, at start-up with the connection made first, the delay from the first
// composition to its frame at the stand-in.
//
//     presence_stop_bench [stops per form] [start-up samples]
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "presence_fixture.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::bench;
using quillcast::testing::StandInDiscord;
using quillcast::testing::StandInHost;

void printFigures(const char* what, std::vector<double> samples)
{
    if (samples.empty()) {
        std::printf("%-48s no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-48s %3zu samples: median %9.3f ms, max %9.3f ms\n", what, samples.size(),
                samples[samples.size() / 2], samples.back());
}

void timeStops(const char* what, std::size_t answersBeforeHold, int stops)
{
    std::vector<double> samples;
    for (int i = 0; i < stops; ++i) {
        StandInDiscord discord;
        discord.holdReplies(answersBeforeHold);
        PresenceEngine engine;
        engine.updatePresence();
        engine.startWorkers();
        if (!discord.waitForHeldReplies(1)) {
            std::fprintf(stderr, "the stand-in held no reply\n");
            engine.stopPresence();
            continue;
        }
        const LARGE_INTEGER start = now();
        engine.stopPresence();
        samples.push_back(millisecondsSince(start));
        discord.releaseReplies();
    }
    printFigures(what, samples);
}

void timeFirstComposition(int samples)
{
    std::vector<double> delays;
    for (int i = 0; i < samples; ++i) {
        StandInDiscord discord;
        PresenceEngine engine;
        engine.startWorkers();
        // Connected: the READY reply has been read before the editor composes.
        if (!quillcast::testing::waitUntil([&] { return engine.connectionStatus().connected; })) {
            engine.stopPresence();
            continue;
        }
        const std::size_t frames = discord.frameCount();
        const LARGE_INTEGER start = now();
        engine.updatePresence();
        const bool arrived = discord.waitForFrames(frames + 1);
        const double delay = millisecondsSince(start);
        const auto activity =
            nlohmann::json::parse(discord.frames().back().payload).at("args").at("activity");
        if (arrived && activity.is_object() && activity.contains("details"))
            delays.push_back(delay);
        engine.stopPresence();
    }
    printFigures("first composition to its frame, connected first", delays);
}

int run(int stops, int samples)
{
    quillcast::testing::configure();
    StandInHost host;
    host.state().currentDirectory = L"C:\\";
    host.state().fileName = L"notes.txt";
    host.state().extension = L".txt";
    timeStops("stopPresence, Discord hung before READY", 0, stops);
    timeStops("stopPresence, Discord silent after READY", 1, stops);
    timeFirstComposition(samples);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const int stops = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
        const int samples = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
        return run(stops, samples);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
