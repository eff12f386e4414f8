// What the editor's thread and Discord see of the presence with the product's intervals:
// the time of updatePresence against a healthy stand-in Discord and against one that hangs
// (no answer to the handshake; READY and then silence), the frames that 10 s of typing at
// 10 compositions a second send, and the delay from a composition after a quiet period to
// its frame at the stand-in.
//
//     presence_pacing_bench [calls per case] [delay samples]
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "presence_fixture.h"
#include "presence_probe.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::bench;
using quillcast::testing::StandInDiscord;
using quillcast::testing::StandInHost;

// Every step is a keystroke in a small file: its size in bytes, and so the default state
// line, changes each time.
void type(StandInHost& host, int step)
{
    host.state().column = 1 + step % 80;
    host.state().mainDocument.length = 100 + step % 800;
}

std::size_t activityFrames(const StandInDiscord& discord)
{
    std::size_t count = 0;
    for (const auto& frame : discord.frames())
        count += frame.opcode == 1 ? 1 : 0;
    return count;
}

void timeUpdates(const char* what, StandInHost& host, int calls, int& step)
{
    PresenceEngine engine;
    std::vector<double> samples;
    for (int i = 0; i < calls; ++i) {
        type(host, ++step);
        const LARGE_INTEGER start = now();
        engine.updatePresence();
        samples.push_back(millisecondsSince(start));
        if (i == 0) {
            // The first call only composes; the workers start after it, as in the editor.
            engine.startWorkers();
            Sleep(500);
        }
    }
    engine.stopPresence();
    printFigures(what, samples);
}

void timeEditorThread(StandInHost& host, int calls)
{
    int step = 0;
    {
        StandInDiscord discord;
        timeUpdates("updatePresence, healthy Discord", host, calls, step);
    }
    {
        StandInDiscord discord;
        discord.holdReplies();
        timeUpdates("updatePresence, Discord hung before READY", host, calls, step);
    }
    {
        StandInDiscord discord;
        discord.holdReplies(1);
        timeUpdates("updatePresence, Discord silent after READY", host, calls, step);
    }
}

void measureTyping(StandInHost& host, int delaySamples)
{
    StandInDiscord discord;
    PresenceEngine engine;
    int step = 0;
    type(host, step);
    engine.updatePresence();
    engine.startWorkers();
    if (!discord.waitForFrames(2)) {
        std::fprintf(stderr, "the refresh worker did not connect\n");
        engine.stopPresence();
        return;
    }
    // Past the pace of the publication, so that the typing starts as after a pause.
    Sleep(4500);

    const std::size_t before = activityFrames(discord);
    const LARGE_INTEGER typingStart = now();
    for (int i = 0; i < 100; ++i) {
        type(host, ++step);
        engine.updatePresence();
        Sleep(100);
    }
    const double typedMs = millisecondsSince(typingStart);
    const std::string newest = "Size: " + std::to_string(host.state().mainDocument.length) + " bytes";
    // The newest composition may still wait for its turn.
    Sleep(4500);
    const auto frames = discord.frames();
    const std::string last =
        nlohmann::json::parse(frames.back().payload).at("args").at("activity").value("state", "");
    std::printf("typing 100 keys over %.1f s: %zu activity frames; the last one carries the newest "
                "composition: %s\n",
                typedMs / 1000.0, activityFrames(discord) - before, last == newest ? "yes" : "NO");

    std::vector<double> delays;
    for (int i = 0; i < delaySamples; ++i) {
        Sleep(4500);
        const std::size_t count = discord.frameCount();
        type(host, ++step);
        const LARGE_INTEGER start = now();
        engine.updatePresence();
        if (!discord.waitForFrames(count + 1))
            break;
        delays.push_back(millisecondsSince(start));
    }
    engine.stopPresence();
    if (!delays.empty())
        printFigures("composition after 4.5 s quiet to its frame", delays);
}

int run(int calls, int delaySamples)
{
    quillcast::testing::configure();
    StandInHost host;
    host.state().currentDirectory = L"C:\\";
    host.state().fileName = L"notes.txt";
    host.state().extension = L".txt";
    timeEditorThread(host, calls);
    measureTyping(host, delaySamples);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const int calls = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000;
        const int delaySamples = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
        return run(calls, delaySamples);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
