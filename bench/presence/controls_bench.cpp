// How fast the user's controls reach Discord: from switching the presence off (as Show
// presence and Accept do) to the stand-in seeing the pipe closed, from switching it on to the
// first frame, and from a new application ID to the handshake that carries it. The product's
// intervals; the settings file is left alone.
//
//     presence_controls_bench [samples]
#include "presence/presence_engine.h"

#include "bench_clock.h"
#include "config/plugin_config.h"
#include "presence_fixture.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"
#include "ui/apply_settings.h"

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

int run(int samples)
{
    quillcast::testing::configure();
    StandInHost host;
    host.state().fileName = L"notes.txt";
    host.state().extension = L".txt";
    StandInDiscord discord;
    presenceEngine.startWorkers();
    presenceEngine.updatePresence();
    if (!discord.waitForFrames(2)) {
        std::fprintf(stderr, "the refresh worker did not connect\n");
        return 1;
    }

    std::vector<double> offReturned, offClosed, onFrame, newIdHandshake;
    std::int64_t clientId = 30000000000000000;
    for (int i = 0; i < samples; ++i) {
        PluginConfig next = copyCurrentConfig();
        next.enable = false;
        LARGE_INTEGER start = now();
        applySettings(next, SettingsFile::leave);
        offReturned.push_back(millisecondsSince(start));
        if (!discord.waitForOpenConnections(0))
            break;
        offClosed.push_back(millisecondsSince(start));

        next.enable = true;
        std::size_t frames = discord.frameCount();
        start = now();
        applySettings(next, SettingsFile::leave);
        if (!discord.waitForFrames(frames + 2))
            break;
        onFrame.push_back(millisecondsSince(start));

        next.clientId = ++clientId;
        const std::size_t handshakes = discord.handshakeCount();
        start = now();
        applySettings(next, SettingsFile::leave);
        if (!discord.waitForHandshakes(handshakes + 1))
            break;
        newIdHandshake.push_back(millisecondsSince(start));
        // The new connection's first frame, before the next sample switches it off.
        frames = discord.frameCount();
        discord.waitForFrames(frames + 1);
    }
    presenceEngine.stopPresence();
    printFigures("presence off: the call returns", offReturned);
    printFigures("presence off: Discord sees the pipe closed", offClosed);
    printFigures("presence on: handshake and first frame", onFrame);
    printFigures("new application ID: its handshake", newIdHandshake);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
