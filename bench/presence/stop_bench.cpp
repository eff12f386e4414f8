// What closing the editor and starting it cost: the time of stopPresence while the stand-in
// Discord holds its reply (no answer to the handshake; READY and then silence) and while the
// file system holds a workspace lookup; and, at start-up with the connection made first, the
// delay from the first composition to its frame at the stand-in.
//
//     presence_stop_bench [stops per form] [start-up samples]
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "presence_fixture.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_file_system.h"
#include "stand_in_host.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::bench;
using quillcast::testing::StandInDiscord;
using quillcast::testing::StandInHost;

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

// A share that stopped answering: the lookup of the file being edited is held.
void timeStopsWithTheFileSystemHeld(StandInHost& host, int stops)
{
    const quillcast::testing::ScratchDirectory directory;
    const auto folder = directory.makeDirectory("share/project");
    const std::wstring previousDirectory = host.state().currentDirectory;
    host.state().currentDirectory = std::filesystem::path(folder).make_preferred().wstring();
    std::vector<double> samples;
    for (int i = 0; i < stops; ++i) {
        StandInDiscord discord;
        auto files = std::make_shared<quillcast::testing::StandInFileSystem>();
        files->hold();
        PresenceEngine engine(EngineTimings{}, startThread, files);
        engine.startWorkers();
        engine.updatePresence();
        if (!files->waitForHeldCalls(1)) {
            std::fprintf(stderr, "no lookup was held\n");
            engine.stopPresence();
            continue;
        }
        const LARGE_INTEGER start = now();
        engine.stopPresence();
        samples.push_back(millisecondsSince(start));
        files->release();
    }
    host.state().currentDirectory = previousDirectory;
    printFigures("stopPresence, the file system holding a lookup", samples);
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
    timeStopsWithTheFileSystemHeld(host, stops);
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
