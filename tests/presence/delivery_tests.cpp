// How compositions reach Discord: through the refresh worker alone, at one pace, while the
// editor's thread never waits for Discord. Each test builds the engine with short intervals.
#include "presence/presence_engine.h"

#include "presence_fixture.h"
#include "presence_probe.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"
#include "util/unix_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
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
        if (engine)
            engine->stopPresence();
    }

    void start(DWORD activityGapMs, DWORD keepAliveMs = forever, DWORD connectRetryMs = forever)
    {
        engine = std::make_unique<PresenceEngine>(
            testing::timings(connectRetryMs, keepAliveMs, forever, activityGapMs));
        engine->updatePresence();
        engine->startWorkers();
    }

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
};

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
    constexpr DWORD gapMs = 300;
    StandInDiscord discord;
    start(gapMs);
    ASSERT_TRUE(discord.waitForFrames(2));

    const auto burstStart = std::chrono::steady_clock::now();
    std::string newest;
    for (int key = 0; key < 20; ++key) {
        newest = type();
        Sleep(30);
    }
    ASSERT_TRUE(waitForState(discord, newest));
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - burstStart)
            .count();

    const auto frames = activityFrames(discord);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].receivedTick - frames[i - 1].receivedTick, gapMs) << "frame " << i;
    // The publication, then at most one frame per gap: nothing was queued up.
    EXPECT_LE(frames.size(), static_cast<std::size_t>(2 + elapsedMs / gapMs));
    EXPECT_LT(frames.size(), 10u);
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
    constexpr DWORD keepAliveMs = 600;
    StandInDiscord discord;
    start(0, keepAliveMs);
    ASSERT_TRUE(discord.waitForFrames(2));
    Sleep(keepAliveMs / 2);
    const std::string changed = type();
    ASSERT_TRUE(waitForState(discord, changed));
    ASSERT_TRUE(discord.waitForFrames(4));

    const auto frames = activityFrames(discord);
    EXPECT_EQ(frames[2].payload, frames[1].payload) << "the keep-alive repeats the last command";
    EXPECT_GE(frames[2].receivedTick - frames[1].receivedTick, keepAliveMs);
}

TEST_F(DeliveryTest, TheIdleSwapKeepsThePace)
{
    constexpr DWORD gapMs = 300;
    // Hidden until the publication, so the first check cannot come before it.
    testing::configure([](PluginConfig& config) {
        config.idleTime = 0;
        config.hideIdleStatus = true;
    });
    StandInDiscord discord;
    engine = std::make_unique<PresenceEngine>(testing::timings(forever, forever, 20, gapMs));
    engine->updatePresence();
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(2));
    testing::configure([](PluginConfig& config) { config.idleTime = 0; });
    ASSERT_TRUE(discord.waitForFrames(3));

    const auto frames = activityFrames(discord);
    EXPECT_EQ(activityOf(frames[1]).at("details"), "Idling");
    EXPECT_GE(frames[1].receivedTick - frames[0].receivedTick, gapMs);
}

TEST_F(DeliveryTest, WithDiscordAbsentCompositionsCauseNoConnectionAttempts)
{
    ::testing::internal::CaptureStdout();
    start(0);
    // The first attempt has failed; the pause after it lasts for ever.
    ASSERT_TRUE(waitUntil([&] { return !engine->connectionStatus().lastError.empty(); }));
    for (int key = 0; key < 50; ++key)
        type();
    engine->stopPresence();
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();

    std::size_t attempts = 0;
    for (auto at = output.find("Could not connect"); at != std::string::npos;
         at = output.find("Could not connect", at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 1u);
}

} // namespace
} // namespace quillcast
