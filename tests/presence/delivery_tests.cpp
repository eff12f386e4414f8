// How compositions reach Discord: through the refresh worker alone, at one pace, while the
// editor's thread never waits for Discord. Each test builds the engine with short intervals.
#include "presence/presence_engine.h"

#include "presence_fixture.h"
#include "presence_probe.h"
#include "repeated_text.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"
#include "util/unix_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillcast {
namespace {

using testing::activityOf;
using testing::forever;
using testing::ReceivedFrame;
using testing::StandInDiscord;
using testing::StandInHost;
using testing::SteppedClock;
using testing::waitUntil;

std::vector<ReceivedFrame> activityFrames(const StandInDiscord& discord)
{
    std::vector<ReceivedFrame> frames;
    for (const ReceivedFrame& frame : discord.frames())
        if (frame.opcode == Frame)
            frames.push_back(frame);
    return frames;
}

std::string stateOf(const ReceivedFrame& frame)
{
    return activityOf(frame).value("state", "");
}

class DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::configure();
        host.state().currentDirectory = std::filesystem::path(directory.path()).make_preferred().wstring();
        host.state().fileName = L"notes.txt";
        host.state().extension = L".txt";
        host.state().mainDocument.length = 100;
    }

    void TearDown() override
    {
        for (const auto& hold : {wakeUpHold, frameHold})
            if (hold)
                hold->release();
        if (engine)
            engine->stopPresence();
    }

    // The pipe waits for ever too: only events end an exchange. The worker's clock moves only
    // with step.
    void start(DWORD activityGapMs, DWORD keepAliveMs = forever, DWORD idleCheckMs = forever)
    {
        EngineTimings timings = testing::timings(forever, keepAliveMs, idleCheckMs, activityGapMs);
        timings.pipe = PipeTimeouts{forever, forever};
        timings.tick = SteppedClock::now;
        engine = std::make_unique<PresenceEngine>(timings);
        waits = PresenceProbe::watchWaits(*engine);
        wakeUpHold = PresenceProbe::holdWakeUps(*engine);
        frameHold = PresenceProbe::holdFrames(*engine);
        idleChecks = PresenceProbe::countIdleChecks(*engine);
        engine->updatePresence();
        engine->startWorkers();
    }

    void step(DWORD milliseconds) { ASSERT_TRUE(PresenceProbe::step(*engine, *waits, milliseconds)); }
    void settle() { ASSERT_TRUE(PresenceProbe::settle(*engine, *waits)); }

    // A keystroke in a small file: its size in bytes, and so the state line, changes.
    std::string type()
    {
        host.state().mainDocument.length += 1;
        engine->updatePresence();
        return "Size: " + std::to_string(host.state().mainDocument.length) + " bytes";
    }

    bool waitForState(StandInDiscord& discord, const std::string& state)
    {
        return waitUntil([&] {
            const auto frames = activityFrames(discord);
            return !frames.empty() && stateOf(frames.back()) == state;
        });
    }

    testing::ScratchDirectory directory;
    StandInHost host;
    std::unique_ptr<PresenceEngine> engine;
    std::shared_ptr<std::atomic<std::uint64_t>> waits;
    std::shared_ptr<testing::WorkerHold> wakeUpHold;
    std::shared_ptr<testing::WorkerHold> frameHold;
    std::shared_ptr<std::atomic<std::uint64_t>> idleChecks;
};

// The negative checks after a settle ("nothing went out") mean something only if the worker
// has acted by then, however slow it is: here it is held as it wakes for the post.
TEST_F(DeliveryTest, ASettleReturnsOnlyOnceTheWorkerHasActedOnWhatWasPosted)
{
    StandInDiscord discord;
    start(0);
    ASSERT_TRUE(discord.waitForFrames(2));
    wakeUpHold->arm();
    const std::string newest = type();
    ASSERT_TRUE(wakeUpHold->waitUntilHeld());

    EXPECT_FALSE(PresenceProbe::settle(*engine, *waits, 300)) << "the worker has not acted yet";
    wakeUpHold->release();
    settle();
    const auto frames = activityFrames(discord);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(stateOf(frames.back()), newest);
}

// The worker is caught with a frame composed and not yet written when the workspace is
// hidden: once the command has returned, that frame must not start.
TEST_F(DeliveryTest, AFrameComposedBeforeAWorkspaceIsHiddenIsNeverWritten)
{
    StandInDiscord discord;
    start(0);
    ASSERT_TRUE(discord.waitForFrames(2));
    frameHold->arm();
    const std::string composed = type();
    ASSERT_TRUE(frameHold->waitUntilHeld());
    testing::configure(
        [&](PluginConfig& config) { config.hiddenWorkspaces = {testing::utf8(directory.path())}; });
    engine->updatePresence();
    frameHold->release();

    ASSERT_TRUE(waitUntil([&] {
        const auto frames = activityFrames(discord);
        return activityOf(frames.back()).value("details", "") == "Private File";
    }));
    settle();
    for (const ReceivedFrame& frame : activityFrames(discord))
        EXPECT_NE(stateOf(frame), composed);
}

// A call that waited for Discord would last until the worker's read gives up, which closes
// the pipe: a reply still held and the connection still open show that the calls did not wait.
TEST_F(DeliveryTest, UpdatePresenceReturnsWhileDiscordHangs)
{
    for (const testing::DiscordHang& hang : testing::discordHangs) {
        SCOPED_TRACE(hang.name);
        StandInDiscord discord;
        discord.holdReplies(hang.answersFirst);
        start(0);
        ASSERT_TRUE(discord.waitForHeldReplies(1));

        std::string newest;
        for (int key = 0; key < 5; ++key)
            newest = type();
        // The state that About shows is read without waiting for the pipe too.
        const ConnectionStatus status = engine->connectionStatus();
        EXPECT_EQ(status.connected, hang.answersFirst == 1);
        EXPECT_EQ(status.userName, hang.answersFirst == 1 ? "stand-in" : "");
        EXPECT_EQ(discord.heldReplyCount(), 1u);
        EXPECT_EQ(discord.openConnectionCount(), 1u);
        discord.releaseReplies();

        EXPECT_TRUE(waitForState(discord, newest));
        engine->stopPresence();
    }
}

TEST_F(DeliveryTest, ABurstSendsOnlyTheNewestCompositionAtThePace)
{
    constexpr DWORD gapMs = forever / 4;
    StandInDiscord discord;
    start(gapMs);
    ASSERT_TRUE(discord.waitForFrames(2));

    std::string newest;
    for (int key = 0; key < 20; ++key)
        newest = type();
    settle();
    EXPECT_EQ(activityFrames(discord).size(), 1u) << "nothing goes out within the gap";

    step(gapMs);
    ASSERT_TRUE(waitForState(discord, newest));
    step(gapMs);
    EXPECT_EQ(activityFrames(discord).size(), 2u) << "one frame for the burst, nothing queued";
}

TEST_F(DeliveryTest, AnUnchangedCompositionSendsNothingAndMovesNoActivityTime)
{
    StandInDiscord discord;
    start(0);
    ASSERT_TRUE(discord.waitForFrames(2));
    const std::string first = type();
    ASSERT_TRUE(waitForState(discord, first));
    const std::size_t framesBefore = activityFrames(discord).size();

    // Recomposed with the caret and the size where they were, as after a scroll.
    PresenceProbe::setLastActivityTime(*engine, 1000);
    for (int i = 0; i < 3; ++i)
        engine->updatePresence();
    EXPECT_EQ(PresenceProbe::lastActivityTime(*engine), 1000);

    // A caret move the formats do not show is activity, but no new presence.
    host.state().column = 30;
    engine->updatePresence();
    EXPECT_GT(PresenceProbe::lastActivityTime(*engine), 1000);

    const std::string second = type();
    ASSERT_TRUE(waitForState(discord, second));
    EXPECT_EQ(activityFrames(discord).size(), framesBefore + 1);
}

TEST_F(DeliveryTest, TheKeepAliveCountsFromTheLastFrame)
{
    constexpr DWORD keepAliveMs = forever;
    StandInDiscord discord;
    start(0, keepAliveMs);
    ASSERT_TRUE(discord.waitForFrames(2));
    step(keepAliveMs / 2);
    const std::string changed = type();
    ASSERT_TRUE(waitForState(discord, changed));

    // A keep-alive's time after the first frame, but not after the second.
    step(keepAliveMs / 2 + 1);
    EXPECT_EQ(discord.frameCount(), 3u);
    step(keepAliveMs / 2);
    ASSERT_TRUE(discord.waitForFrames(4));
    const auto frames = activityFrames(discord);
    EXPECT_EQ(frames[2].payload, frames[1].payload) << "the keep-alive repeats the last command";
}

// Hidden until the first frame, so the idle presence is the frame after it.
TEST_F(DeliveryTest, TheIdleSwapKeepsThePace)
{
    constexpr DWORD gapMs = forever / 4;
    testing::configure([](PluginConfig& config) {
        config.idleTime = 0;
        config.hideIdleStatus = true;
    });
    StandInDiscord discord;
    start(gapMs, forever, 20);
    ASSERT_TRUE(discord.waitForFrames(2));
    testing::configure([](PluginConfig& config) { config.idleTime = 0; });
    ASSERT_TRUE(waitUntil([&] { return idleChecks->load() >= 2; }));
    settle();
    EXPECT_EQ(discord.frameCount(), 2u) << "the idle presence waits for the gap";

    step(gapMs);
    ASSERT_TRUE(discord.waitForFrames(3));
    EXPECT_EQ(activityOf(activityFrames(discord)[1]).at("details"), "Idling");
}

TEST_F(DeliveryTest, WithDiscordAbsentCompositionsCauseNoConnectionAttempts)
{
    ::testing::internal::CaptureStdout();
    engine = std::make_unique<PresenceEngine>(testing::timings(forever, forever, forever));
    engine->updatePresence();
    engine->startWorkers();
    // The first attempt has failed; the pause after it lasts for ever.
    ASSERT_TRUE(waitUntil([&] { return !engine->connectionStatus().lastError.empty(); }));
    for (int key = 0; key < 50; ++key)
        type();
    engine->stopPresence();
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(testing::occurrences(output, "Could not connect"), 1u);
}

} // namespace
} // namespace quillcast
