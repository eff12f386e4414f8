// Host-thread cost of updatePresence per caret move, against the stand-in host, for a file
// eight directories below a workspace whose .gitignore has 200 lines, with the workers
// running; the floor: the same host messages sent with nothing else done; and the
// file-system calls made on the editor's thread, counted through the seam.
#include "presence/presence_engine.h"

#include "host/host.h"
#include "presence_fixture.h"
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
#include <vector>

namespace {

using namespace quillcast;
using quillcast::testing::HostWindow;
using quillcast::testing::ReceivedMessage;
using quillcast::testing::StandInHost;

struct Figures {
    double median;
    double p99;
    double mean;
    double max;
};

Figures summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (const double sample : samples)
        sum += sample;
    const auto at = [&](double fraction) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()))];
    };
    return {at(0.5), at(0.99), sum / samples.size(), samples.back()};
}

double microsecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

std::string gitignoreOf200Lines()
{
    std::string text = "# generated\n";
    for (int i = 1; i < 200; ++i) {
        switch (i % 4) {
        case 0:
            text += "build" + std::to_string(i) + "/\n";
            break;
        case 1:
            text += "*.tmp" + std::to_string(i) + "\n";
            break;
        case 2:
            text += "cache" + std::to_string(i) + "/**/*.bin\n";
            break;
        default:
            text += "notes" + std::to_string(i) + "?.txt\n";
            break;
        }
    }
    return text;
}

void moveCaret(StandInHost& host, int step)
{
    host.state().column = 1 + step % 80;
    host.state().mainDocument.position = 1000 + step;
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

int run(int iterations)
{
    StandInHost host;
    testing::ScratchDirectory directory;
    directory.writeFile("workspace/.git/config",
                        "[remote \"origin\"]\n\turl = git@example.com:team/workspace.git\n");
    directory.writeFile("workspace/.gitignore", gitignoreOf200Lines());
    const auto fileDirectory = directory.makeDirectory("workspace/l1/l2/l3/l4/l5/l6/l7/l8");
    host.state().currentDirectory = std::filesystem::path(fileDirectory).make_preferred().wstring();
    host.state().fileName = L"main.py";
    host.state().extension = L".py";
    host.state().languageType = 22;
    host.state().line = 41;
    host.state().mainDocument.length = 18000;
    host.state().mainDocument.lineCount = 420;

    // The workers run against a stand-in Discord, so the lookups happen as in the editor:
    // in the background, once per frame.
    testing::StandInDiscord discord;
    auto files = std::make_shared<testing::StandInFileSystem>();
    PresenceEngine engine(EngineTimings{}, startThread, files);
    engine.startWorkers();
    if (!testing::waitUntil([&] { return engine.connectionStatus().connected; }))
        std::fprintf(stderr, "the refresh worker did not connect\n");

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    for (const bool hideIfPrivate : {false, true}) {
        testing::configure([&](PluginConfig& config) { config.hideIfPrivate = hideIfPrivate; });
        engine.updatePresence();
        host.clearMessages();
        const std::size_t framesBefore = discord.frameCount();
        const std::size_t editorCallsBefore = files->callsOn(GetCurrentThreadId());
        const std::size_t callsBefore = files->callCount();
        std::vector<ReceivedMessage> oneComposition;
        std::vector<double> samples;
        samples.reserve(iterations);
        for (int i = 0; i < iterations; ++i) {
            moveCaret(host, i);
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            engine.updatePresence();
            samples.push_back(microsecondsSince(start, frequency));
            if (i == 0)
                oneComposition = host.messages();
            host.clearMessages();
        }
        const std::size_t framesSent = discord.frameCount() - framesBefore;
        const std::size_t editorCalls = files->callsOn(GetCurrentThreadId()) - editorCallsBefore;
        const std::size_t backgroundCalls = files->callCount() - callsBefore - editorCalls;

        std::vector<double> floor;
        floor.reserve(iterations);
        for (int i = 0; i < iterations; ++i) {
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            replay(oneComposition, host);
            floor.push_back(microsecondsSince(start, frequency));
            host.clearMessages();
        }

        const Figures cost = summarise(samples);
        const Figures bare = summarise(floor);
        std::printf("hideIfPrivate %-3s  updatePresence: median %8.1f us  p99 %8.1f us  max %8.1f us  "
                    "(%zu frames sent)\n",
                    hideIfPrivate ? "on" : "off", cost.median, cost.p99, cost.max, framesSent);
        std::printf("                   floor (%2zu host messages alone): median %8.1f us  p99 %8.1f us  "
                    "max %8.1f us\n",
                    oneComposition.size(), bare.median, bare.p99, bare.max);
        std::printf("                   file-system calls: %.2f per key on the editor's thread, %zu in the "
                    "background\n",
                    static_cast<double>(editorCalls) / iterations, backgroundCalls);
    }
    engine.stopPresence();
    std::printf("iterations per case: %d\n", iterations);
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
