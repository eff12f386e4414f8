// The workspace lookups run off the editor's thread, once per frame, through a file system
// that the tests can hold as a share that stopped answering, or fail.
#include "presence/presence_engine.h"

#include "presence_fixture.h"
#include "presence_probe.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_file_system.h"
#include "stand_in_host.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quillcast {
namespace {

using testing::activityOf;
using testing::forever;
using testing::ReceivedFrame;
using testing::StandInDiscord;
using testing::StandInFileSystem;
using testing::StandInHost;
using testing::waitUntil;

std::vector<nlohmann::json> sentActivities(const StandInDiscord& discord)
{
    std::vector<nlohmann::json> activities;
    for (const ReceivedFrame& frame : discord.frames())
        if (frame.opcode == Frame)
            activities.push_back(activityOf(frame));
    return activities;
}

bool anyDetails(const StandInDiscord& discord, const std::string& details)
{
    const auto activities = sentActivities(discord);
    return std::any_of(activities.begin(), activities.end(), [&](const nlohmann::json& activity) {
        return activity.is_object() && activity.value("details", "") == details;
    });
}

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::configure();
        directory.writeFile("app/.gitignore", "*.log\n");
        directory.writeFile("app/.git/config", "[remote \"origin\"]\n\turl = https://example.com/team/app\n");
        show("app", L"main.py");
    }

    void TearDown() override
    {
        files->release();
        if (engine)
            engine->stopPresence();
    }

    void start(DWORD activityGapMs = 0, DWORD lookupTimeoutMs = forever)
    {
        EngineTimings timings = testing::timings(forever, forever, forever, activityGapMs);
        timings.lookupTimeoutMs = lookupTimeoutMs;
        engine = std::make_unique<PresenceEngine>(timings, startThread, files);
        lookups = PresenceProbe::countLookups(*engine);
        wakeUps = PresenceProbe::countRefreshWakeUps(*engine);
        engine->startWorkers();
        ASSERT_TRUE(waitUntil([&] { return engine->connectionStatus().connected; }));
    }

    void show(const std::string& folder, const std::wstring& fileName)
    {
        const auto path = directory.makeDirectory(folder);
        host.state().currentDirectory = std::filesystem::path(path).make_preferred().wstring();
        host.state().fileName = fileName;
        host.state().extension = std::filesystem::path(fileName).extension().wstring();
    }

    // A keystroke: the size, and so the state line, changes.
    std::string type()
    {
        host.state().mainDocument.length += 1;
        engine->updatePresence();
        return "Size: " + std::to_string(host.state().mainDocument.length) + " bytes";
    }

    // The worker woke count more times after seen.
    bool waitForWakeUps(std::uint64_t seen, std::uint64_t count)
    {
        return waitUntil([&] { return wakeUps->load() >= seen + count; });
    }

    testing::ScratchDirectory directory;
    StandInHost host;
    StandInDiscord discord;
    std::shared_ptr<StandInFileSystem> files = std::make_shared<StandInFileSystem>();
    std::unique_ptr<PresenceEngine> engine;
    std::shared_ptr<std::atomic<std::uint64_t>> lookups;
    std::shared_ptr<std::atomic<std::uint64_t>> wakeUps;
};

TEST_F(LookupTest, TheEditorsThreadNeverTouchesTheFileSystemAndAHeldLookupHoldsNeitherTypingNorAStop)
{
    start();
    files->hold();
    engine->updatePresence();
    ASSERT_TRUE(files->waitForHeldCalls(1));

    for (int key = 0; key < 5; ++key)
        type();
    EXPECT_EQ(files->heldCallCount(), 1u) << "the lookup is still held";
    EXPECT_EQ(files->callsOn(GetCurrentThreadId()), 0u);

    engine->stopPresence();
    EXPECT_EQ(files->heldCallCount(), 1u) << "the stop did not wait for the lookup";
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    EXPECT_FALSE(anyDetails(discord, "Editing: main.py"));
}

TEST_F(LookupTest, WhileALookupIsHeldDiscordKeepsWhatItShowed)
{
    start(0, 50);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    files->hold();
    show("app", L"other.py");
    const std::uint64_t seen = wakeUps->load();
    engine->updatePresence();
    ASSERT_TRUE(files->waitForHeldCalls(1));
    // Woken by the request, then at the lookup's time-out: without hideIfPrivate, nothing of
    // the new file goes out.
    ASSERT_TRUE(waitForWakeUps(seen, 2));
    EXPECT_FALSE(anyDetails(discord, "Editing: other.py"));

    files->release();
    EXPECT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: other.py"); }));
}

TEST_F(LookupTest, PrivacyFailsClosed)
{
    struct Case {
        const char* name;
        bool hold; // else the file system refuses every call
    };
    for (const Case c : {Case{"a lookup past its time-out", true}, Case{"a failing file system", false}}) {
        SCOPED_TRACE(c.name);
        testing::configure([](PluginConfig& config) { config.hideIfPrivate = true; });
        discord.clearFrames();
        start(0, 50);
        if (c.hold)
            files->hold();
        else
            files->fail(true);
        engine->updatePresence();

        EXPECT_TRUE(waitUntil([&] { return anyDetails(discord, "Private File"); }));
        EXPECT_FALSE(anyDetails(discord, "Editing: main.py"));
        files->release();
        files->fail(false);
        engine->stopPresence();
    }
}

// As a worker's failure: shown once, at the next notification; and the presence goes on.
TEST_F(LookupTest, ALookupThatThrowsIsReportedOnceAndTheFileCountsAsPrivate)
{
    testing::configure([](PluginConfig& config) { config.hideIfPrivate = true; });
    start();
    files->throwOnCall("The network path was not found.");
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Private File"); }));
    type();
    ASSERT_TRUE(waitUntil([&] { return lookups->load() >= 2 && !files->heldCallCount(); }));
    EXPECT_EQ(engine->takePendingError(), "The network path was not found.");

    files->throwOnCall("");
    show("app", L"other.py");
    engine->updatePresence();
    EXPECT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: other.py"); }));
    EXPECT_EQ(engine->takePendingError(), "") << "the same failure is not shown twice";
}

TEST_F(LookupTest, ABurstMakesAtMostOneLookupPerFrameAndTheLastFrameCarriesTheNewest)
{
    start(300);
    std::string newest;
    for (int key = 0; key < 50; ++key) {
        newest = type();
        Sleep(10);
    }
    ASSERT_TRUE(waitUntil([&] {
        const auto activities = sentActivities(discord);
        return !activities.empty() && activities.back().value("state", "") == newest;
    }));
    EXPECT_LE(lookups->load(), sentActivities(discord).size());
    EXPECT_LT(lookups->load(), 50u);
}

TEST_F(LookupTest, AnEditOfTheIgnoreFileBetweenTwoFramesAppliesAtTheSecond)
{
    testing::configure([](PluginConfig& config) { config.hideIfPrivate = true; });
    start();
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    directory.writeFile("app/.gitignore", "*.log\n*.py\n");
    type();
    EXPECT_TRUE(waitUntil([&] { return anyDetails(discord, "Private File"); }));
}

} // namespace
} // namespace quillcast
