// What a caret move costs the editor's thread: updatePresence against the stand-in host, with
// the workers running against a stand-in Discord. On that thread it is the snapshot's host
// messages, the copy of the settings and the hand-over to the refresh worker; the workspace
// lookups run on a thread of their own, so the workspace's shape does not show here (the
// editor snapshot benchmark times a lookup). The floor sends the same host messages alone.
// The file-system calls are counted per thread, the lookups' once they have all answered.
#include "presence/presence_engine.h"

#include "host/host.h"
#include "presence_fixture.h"
#include "presence_probe.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_file_system.h"
#include "stand_in_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quillcast;
using quillcast::testing::ReceivedMessage;
using quillcast::testing::StandInHost;

struct Figures {
    double median;
    double p99;
    double max;
};

Figures summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

double microsecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// The recorded messages sent again, with buffers of the size the plug-in offered.
void replay(const std::vector<ReceivedMessage>& messages, StandInHost& host)
{
    std::vector<wchar_t> buffer;
    for (const ReceivedMessage& message : messages) {
        LPARAM lParam = message.lParam;
        if (lParam != 0) {
            buffer.assign(std::max<std::size_t>(static_cast<std::size_t>(message.wParam), 4) + 1, L'\0');
            lParam = reinterpret_cast<LPARAM>(buffer.data());
        }
        NppSendMessage(host.window(message.window), message.message, message.wParam, lParam);
    }
}

// Whether Discord was last asked to show that state.
bool lastShownStateIs(const testing::StandInDiscord& discord, const std::string& state)
{
    const std::vector<testing::ReceivedFrame> frames = discord.frames();
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if (frame->payload.find("\"SET_ACTIVITY\"") != std::string::npos) {
            const nlohmann::json activity = testing::activityOf(*frame);
            return activity.is_object() && activity.value("state", "") == state;
        }
    }
    return false;
}

int run(int iterations)
{
    StandInHost host;
    testing::ScratchDirectory directory;
    directory.writeFile("workspace/.git/config",
                        "[remote \"origin\"]\n\turl = git@example.com:team/workspace.git\n");
    directory.writeFile("workspace/.gitignore", "*.tmp\nbuild/\n");
    const auto fileDirectory = directory.makeDirectory("workspace/src");
    host.state().currentDirectory = std::filesystem::path(fileDirectory).make_preferred().wstring();
    host.state().fileName = L"main.py";
    host.state().extension = L".py";
    host.state().languageType = 22;
    host.state().line = 41;
    host.state().mainDocument.length = 18000;
    host.state().mainDocument.lineCount = 420;

    // Every caret move changes what Discord is to show, so the last one's frame comes only once
    // the worker has composed it with a lookup's answer; the private test reads the .gitignore.
    testing::configure([](PluginConfig& config) {
        config.hideIfPrivate = true;
        config.buttonRepository = true;
        copyConfigText(config.stateFormat, "Column %(column)");
    });
    testing::StandInDiscord discord;
    auto files = std::make_shared<testing::StandInFileSystem>();
    PresenceEngine engine(EngineTimings{}, startThread, files);
    const auto lookups = PresenceProbe::countLookups(engine);
    engine.startWorkers();
    if (!testing::waitUntil([&] { return engine.connectionStatus().connected; })) {
        std::fprintf(stderr, "the refresh worker did not connect\n");
        return 1;
    }

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    host.clearMessages();
    std::vector<ReceivedMessage> oneUpdate;
    std::vector<double> samples;
    samples.reserve(iterations);
    for (int i = 0; i < iterations; ++i) {
        host.state().column = i % 80;
        host.state().mainDocument.position = 1000 + i;
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        engine.updatePresence();
        samples.push_back(microsecondsSince(start, frequency));
        if (i == 0)
            oneUpdate = host.messages();
        host.clearMessages();
    }
    const std::size_t editorCalls = files->callsOn(GetCurrentThreadId());
    const std::string lastState = "Column " + std::to_string((iterations - 1) % 80 + 1);
    // The last move's frame goes, at most one activity gap after the one before, once its
    // lookup has answered; no lookup starts after it, so the background count is final.
    if (!testing::waitUntil([&] { return lastShownStateIs(discord, lastState); })) {
        std::fprintf(stderr, "Discord was never asked to show \"%s\"\n", lastState.c_str());
        return 1;
    }
    const std::size_t backgroundCalls = files->callCount() - editorCalls;
    const std::size_t framesSent = discord.frameCount();

    std::vector<double> floor;
    floor.reserve(iterations);
    for (int i = 0; i < iterations; ++i) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        replay(oneUpdate, host);
        floor.push_back(microsecondsSince(start, frequency));
        host.clearMessages();
    }
    engine.stopPresence();

    const std::string floorLabel = "floor: its " + std::to_string(oneUpdate.size()) + " host messages alone";
    std::printf("editor's thread, per caret move, %d moves:\n", iterations);
    for (const auto& [label, figures] : {std::pair{std::string("updatePresence"), summarise(samples)},
                                         std::pair{floorLabel, summarise(floor)}})
        std::printf("  %-34s median %8.1f us  p99 %8.1f us  max %8.1f us\n", label.c_str(), figures.median,
                    figures.p99, figures.max);
    std::printf(
        "file-system calls: %zu on the editor's thread, %zu on lookup threads (lookups started: %llu); "
        "%zu frames on the pipe\n",
        editorCalls, backgroundCalls, static_cast<unsigned long long>(lookups->load()), framesSent);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
