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
using testing::SteppedClock;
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
        // Lookup threads are counted for the process: none of an earlier test may be left.
        ASSERT_TRUE(waitUntil([] { return WorkspaceResolver::threadCount() == 0; }));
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

    void start(DWORD activityGapMs = 0, DWORD lookupTimeoutMs = forever, DWORD keepAliveMs = forever,
               DWORD idleCheckMs = forever)
    {
        EngineTimings timings = testing::timings(forever, keepAliveMs, idleCheckMs, activityGapMs);
        timings.lookupTimeoutMs = lookupTimeoutMs;
        timings.pipe = PipeTimeouts{forever, forever};
        startWith(timings);
    }

    // The worker's clock is the stepped one.
    void startWith(EngineTimings timings)
    {
        timings.tick = SteppedClock::now;
        engine = std::make_unique<PresenceEngine>(timings, startThread, files);
        lookups = PresenceProbe::countLookups(*engine);
        wakeUps = PresenceProbe::countRefreshWakeUps(*engine);
        waits = PresenceProbe::watchWaits(*engine);
        idleChecks = PresenceProbe::countIdleChecks(*engine);
        failedConnects = PresenceProbe::countFailedConnects(*engine);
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

    void step(DWORD milliseconds) { ASSERT_TRUE(PresenceProbe::step(*engine, *waits, milliseconds)); }
    void settle() { ASSERT_TRUE(PresenceProbe::settle(*engine, *waits)); }

    std::vector<std::string> sentDetails() const
    {
        std::vector<std::string> details;
        for (const nlohmann::json& activity : sentActivities(discord))
            details.push_back(activity.is_object() ? activity.value("details", "") : "");
        return details;
    }

    testing::ScratchDirectory directory;
    StandInHost host;
    StandInDiscord discord;
    std::shared_ptr<StandInFileSystem> files = std::make_shared<StandInFileSystem>();
    std::unique_ptr<PresenceEngine> engine;
    std::shared_ptr<std::atomic<std::uint64_t>> lookups;
    std::shared_ptr<std::atomic<std::uint64_t>> wakeUps;
    std::shared_ptr<std::atomic<std::uint64_t>> waits;
    std::shared_ptr<std::atomic<std::uint64_t>> idleChecks;
    std::shared_ptr<std::atomic<std::uint64_t>> failedConnects;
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
    constexpr DWORD timeoutMs = forever / 4;
    start(0, timeoutMs);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    files->hold();
    show("app", L"other.py");
    engine->updatePresence();
    ASSERT_TRUE(files->waitForHeldCalls(1));
    // Past the lookup's time-out, without hideIfPrivate, nothing of the new file goes out.
    step(timeoutMs);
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
        constexpr DWORD timeoutMs = forever / 4;
        start(0, timeoutMs);
        if (c.hold)
            files->hold();
        else
            files->fail(true);
        engine->updatePresence();
        if (c.hold) {
            ASSERT_TRUE(files->waitForHeldCalls(1));
            step(timeoutMs);
        }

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

TEST_F(LookupTest, ABurstMakesAtMostOneLookupPerGapAndTheLastFrameCarriesTheNewest)
{
    constexpr DWORD gapMs = forever / 4;
    start(gapMs);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));
    std::string newest;
    for (int key = 0; key < 50; ++key)
        newest = type();
    settle();
    EXPECT_EQ(lookups->load(), 1u) << "no lookup while no frame could go out";

    step(gapMs);
    ASSERT_TRUE(waitUntil([&] {
        const auto activities = sentActivities(discord);
        return activities.size() == 2 && activities.back().value("state", "") == newest;
    }));
    EXPECT_EQ(lookups->load(), 2u);
}

TEST_F(LookupTest, AnEditOfTheIgnoreFileBetweenTwoFramesAppliesAtTheSecond)
{
    constexpr DWORD gapMs = forever / 4;
    testing::configure([](PluginConfig& config) { config.hideIfPrivate = true; });
    start(gapMs);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    directory.writeFile("app/.gitignore", "*.log\n*.py\n");
    type();
    step(gapMs);
    EXPECT_TRUE(waitUntil([&] {
        return sentDetails() == std::vector<std::string>{"Editing: main.py", "Private File"};
    }));
}

// A checkout made outside the editor: the next lookup of the same file, a gap later, reads it.
TEST_F(LookupTest, AnotherBranchCheckedOutBetweenTwoFramesShowsAtTheSecond)
{
    constexpr DWORD gapMs = forever / 4;
    testing::configure([](PluginConfig& config) { copyConfigText(config.detailsFormat, "On %(branch)"); });
    directory.writeFile("app/.git/HEAD", "ref: refs/heads/main\n");
    start(gapMs);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "On main"); }));

    directory.writeFile("app/.git/HEAD", "ref: refs/heads/feature/login\n");
    type();
    step(gapMs);
    EXPECT_TRUE(waitUntil([&] {
        return sentDetails() == std::vector<std::string>{"On main", "On feature/login"};
    }));
}

// Told as a worker's failure is, in one message for the composition, and not again while the
// same buttons are left out frame after frame.
TEST_F(LookupTest, AButtonLeftOutIsToldOnce)
{
    testing::configure([](PluginConfig& config) {
        config.buttons = {{"A label well over Discord's limit of 32", "https://example.com", 4},
                          {"Files", "ftp://example.com/%(file)", 6}};
    });
    start();
    std::string state = type();
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<nlohmann::json> sent = sentActivities(discord);
        return !sent.empty() && sent.back().is_object() && sent.back().value("state", "") == state;
    }));
    EXPECT_EQ(engine->takePendingError(),
              "The button on line 4 of Quillcast.yaml is left out: its label is longer than 32 characters.\n"
              "The button on line 6 of Quillcast.yaml is left out: its address is not an absolute http or "
              "https address.");
    EXPECT_FALSE(sentActivities(discord).back().contains("buttons"));

    state = type();
    ASSERT_TRUE(waitUntil([&] { return sentActivities(discord).back().value("state", "") == state; }));
    EXPECT_EQ(engine->takePendingError(), "");
}

// A caret move that the formats do not show is looked up and changes nothing: it spends no
// pace, and the next file goes out at once, the gap after the last frame having passed.
TEST_F(LookupTest, ALookupThatChangesNothingDoesNotHoldTheNextFileBack)
{
    for (const bool caretLookupHeld : {false, true}) {
        SCOPED_TRACE(caretLookupHeld ? "the caret's lookup still outstanding"
                                     : "the caret's lookup answered");
        constexpr DWORD gapMs = forever / 4;
        discord.clearFrames();
        show("app", L"main.py");
        start(gapMs);
        engine->updatePresence();
        ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));
        step(gapMs);

        if (caretLookupHeld)
            files->hold();
        host.state().column += 10;
        engine->updatePresence();
        ASSERT_TRUE(waitUntil([&] { return lookups->load() >= 2; }));
        if (caretLookupHeld) {
            ASSERT_TRUE(files->waitForHeldCalls(1));
        }
        settle();
        show("app", L"secret.txt");
        engine->updatePresence();
        files->release();

        EXPECT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: secret.txt"); }));
        EXPECT_EQ(sentDetails(), (std::vector<std::string>{"Editing: main.py", "Editing: secret.txt"}));
        engine->stopPresence();
        ASSERT_TRUE(waitUntil([] { return WorkspaceResolver::threadCount() == 0; }));
    }
}

// Three lookups held on a share that stopped answering take every lookup thread; a file
// elsewhere still shows, failing closed, and gets its answer once a thread ends.
TEST_F(LookupTest, HeldLookupsCostOneThreadEachAndNeverTheOthers)
{
    for (const bool hideIfPrivate : {false, true}) {
        SCOPED_TRACE(hideIfPrivate ? "hideIfPrivate" : "shown as it is");
        testing::configure([&](PluginConfig& config) { config.hideIfPrivate = hideIfPrivate; });
        discord.clearFrames();
        constexpr DWORD timeoutMs = forever / 4;
        start(0, timeoutMs);
        files->hold();
        for (std::size_t held = 1; held <= 3; ++held) {
            show("share", L"file" + std::to_wstring(held) + L".txt");
            engine->updatePresence();
            step(timeoutMs);
            ASSERT_TRUE(files->waitForHeldCalls(held));
        }
        show("local", L"notes.txt");
        engine->updatePresence();
        step(timeoutMs);
        const std::string whileHeld = hideIfPrivate ? "Private File" : "Editing: notes.txt";
        ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, whileHeld); }));

        // A new worker finds every thread still taken and starts none.
        engine->stopPresence();
        engine->startWorkers();
        engine->updatePresence();
        ASSERT_TRUE(waitUntil([&] { return engine->connectionStatus().connected; }));
        settle();
        EXPECT_EQ(files->heldCallCount(), 3u);
        EXPECT_EQ(WorkspaceResolver::threadCount(), 3);

        files->release();
        EXPECT_TRUE(waitUntil([&] { return sentDetails().back() == "Editing: notes.txt"; }));
        engine->stopPresence();
        ASSERT_TRUE(waitUntil([] { return WorkspaceResolver::threadCount() == 0; }));
    }
}

// The hidden folders are the request's own text: the lookup on its way is not waited for.
TEST_F(LookupTest, AFileInAHiddenWorkspaceShowsAsPrivateWithoutWaitingForItsLookup)
{
    start();
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    files->hold();
    testing::configure(
        [&](PluginConfig& config) { config.hiddenWorkspaces = {testing::utf8(directory.path() / "app")}; });
    show("app", L"secret.py");
    engine->updatePresence();
    ASSERT_TRUE(files->waitForHeldCalls(1));
    settle();
    EXPECT_EQ(sentDetails(), (std::vector<std::string>{"Editing: main.py", "Private File"}));
    EXPECT_EQ(files->heldCallCount(), 1u) << "the lookup is still held";
}

// The keep-alive repeats the last frame, which names the file; while the lookup that decides
// whether the file is private is on its way, it must wait.
TEST_F(LookupTest, NoKeepAliveRepeatsAFileThatTheNewestRequestMayHide)
{
    constexpr DWORD keepAliveMs = forever / 2;
    start(0, forever, keepAliveMs);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    directory.writeFile("app/.gitignore", "*.py\n");
    files->hold();
    testing::configure([](PluginConfig& config) { config.hideIfPrivate = true; });
    engine->updatePresence();
    ASSERT_TRUE(files->waitForHeldCalls(1));
    step(keepAliveMs);
    EXPECT_EQ(discord.frameCount(), 2u) << "no keep-alive";

    files->release();
    EXPECT_TRUE(waitUntil([&] { return anyDetails(discord, "Private File"); }));
    EXPECT_EQ(sentDetails(), (std::vector<std::string>{"Editing: main.py", "Private File"}));
}

// Every lookup thread taken and the pace holding the next question: the worker waits for the
// pace, not for the process's thread-ended event, which an earlier lookup left raised.
TEST_F(LookupTest, WithEveryLookupThreadTakenTheWorkerWaitsForThePaceWithoutWakingUp)
{
    constexpr DWORD gapMs = forever / 4, timeoutMs = forever / 8;
    start(gapMs, timeoutMs, forever, 10);
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));
    ASSERT_TRUE(waitUntil([] { return WorkspaceResolver::threadCount() == 0; }));

    files->hold();
    for (std::size_t held = 1; held <= 3; ++held) {
        show("share", L"file" + std::to_wstring(held) + L".txt");
        engine->updatePresence();
        step(gapMs);
        ASSERT_TRUE(files->waitForHeldCalls(held));
    }
    show("local", L"notes.txt");
    engine->updatePresence();
    step(gapMs);
    ASSERT_TRUE(anyDetails(discord, "Editing: notes.txt"));
    type();
    settle();

    const std::uint64_t wakeUpsBefore = wakeUps->load();
    const auto someIdleChecks = [&] {
        const std::uint64_t checks = idleChecks->load();
        return waitUntil([&] { return idleChecks->load() >= checks + 5; });
    };
    ASSERT_TRUE(someIdleChecks());
    EXPECT_EQ(wakeUps->load(), wakeUpsBefore) << "while every thread is taken";

    // The threads end, raising the event again: the question still waits for the pace.
    files->release();
    ASSERT_TRUE(waitUntil([] { return WorkspaceResolver::threadCount() == 0; }));
    ASSERT_TRUE(someIdleChecks());
    EXPECT_EQ(wakeUps->load(), wakeUpsBefore) << "once the threads have ended";
    const std::size_t lookupsBefore = lookups->load();
    step(gapMs);
    EXPECT_TRUE(waitUntil([&] { return lookups->load() == lookupsBefore + 1; }));
}

// The product's own intervals, with only the clock stepped: a pace of 0 or a lookup bound of
// minutes fails here.
TEST_F(LookupTest, TheProductsOwnIntervalsHold)
{
    testing::configure([](PluginConfig& config) { config.hideIfPrivate = true; });
    startWith(EngineTimings{});
    engine->updatePresence();
    ASSERT_TRUE(waitUntil([&] { return anyDetails(discord, "Editing: main.py"); }));

    // No two activity frames within 4 s.
    const std::string newest = type();
    step(3999);
    EXPECT_EQ(sentActivities(discord).size(), 1u) << "within the gap";
    step(1);
    ASSERT_TRUE(waitUntil([&] { return sentActivities(discord).back().value("state", "") == newest; }));
    EXPECT_EQ(sentActivities(discord).size(), 2u);

    // A file whose private test is held shows as "Private File" once its lookup has had 1 s.
    files->hold();
    show("app", L"secret.py");
    engine->updatePresence();
    step(4000);
    ASSERT_TRUE(files->waitForHeldCalls(1));
    step(999);
    EXPECT_FALSE(anyDetails(discord, "Private File"));
    step(1);
    EXPECT_EQ(sentDetails().back(), "Private File");
    EXPECT_FALSE(anyDetails(discord, "Editing: secret.py"));

    // Discord gone: after the one retry at once, an attempt every 2 s.
    discord.stop();
    PresenceProbe::post(*engine, testing::editingRequest());
    step(4000);
    ASSERT_TRUE(waitUntil([&] { return failedConnects->load() >= 1; }));
    settle();
    EXPECT_EQ(failedConnects->load(), 1u);
    step(1999);
    EXPECT_EQ(failedConnects->load(), 1u);
    step(1);
    EXPECT_EQ(failedConnects->load(), 2u);
    discord.start();
    step(2000);
    EXPECT_TRUE(waitUntil([&] { return engine->connectionStatus().connected; }));
}

} // namespace
} // namespace quillcast
