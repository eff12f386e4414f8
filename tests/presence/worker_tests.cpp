#include "presence/pending_error.h"
#include "presence/presence_engine.h"

#include "config/plugin_config.h"
#include "stand_in_discord.h"
#include "util/unix_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillcast {
namespace {

using testing::Reply;
using testing::StandInDiscord;
using testing::waitUntil;

// Long enough that a test never sees the interval end; a stop must cut it short.
constexpr DWORD forever = 600000;

void configure(const std::function<void(PluginConfig&)>& change = {})
{
    CriticalSectionGuard guard(configLock);
    setDefaultConfig(pluginConfig);
    if (change)
        change(pluginConfig);
}

EngineTimings timings(DWORD connectRetryMs, DWORD keepAliveMs, DWORD idleCheckMs, DWORD activityGapMs = 0)
{
    EngineTimings result;
    result.connectRetryMs = connectRetryMs;
    result.keepAliveMs = keepAliveMs;
    result.idleCheckMs = idleCheckMs;
    result.activityGapMs = activityGapMs;
    return result;
}

nlohmann::json activityOf(const testing::ReceivedFrame& frame)
{
    return nlohmann::json::parse(frame.payload).at("args").at("activity");
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override { configure(); }

    void TearDown() override
    {
        if (engine)
            engine->stopPresence();
        takePendingError();
    }

    PresenceEngine& makeEngine(EngineTimings engineTimings, ThreadStarter starter = startThread)
    {
        engine = std::make_unique<PresenceEngine>(engineTimings, starter);
        return *engine;
    }

    std::int64_t presenceStart()
    {
        CriticalSectionGuard guard(engine->startTimeLock);
        return engine->composedActivity.startTime;
    }

    void setPresenceStart(std::int64_t time)
    {
        CriticalSectionGuard guard(engine->startTimeLock);
        engine->composedActivity.startTime = time;
    }

    void setShared(const PresenceActivity& activity)
    {
        CriticalSectionGuard guard(engine->sharedActivityLock);
        engine->sharedActivity = activity;
    }

    // True after the idle worker has ended at least count more waits, that is made count checks.
    bool waitForIdleChecks(std::uint64_t count)
    {
        RunningFlag& flag = *engine->idleWorker->running;
        const std::uint64_t target = flag.waitReturns.load() + count;
        return waitUntil([&] { return flag.waitReturns.load() >= target; });
    }

    std::unique_ptr<PresenceEngine> engine;
};

PresenceActivity editingActivity()
{
    PresenceActivity activity;
    activity.details = "Editing: notes.txt";
    activity.state = "Size: 12 bytes";
    activity.largeImage = "favicon";
    activity.largeText = "Notepad++";
    return activity;
}

TEST_F(WorkerTest, RetriesWithPausesUntilDiscordAppearsThenPublishesAtOnce)
{
    constexpr DWORD retryMs = 100;
    makeEngine(timings(retryMs, forever, forever));
    setShared(editingActivity());
    StandInDiscord discord(0, false);

    ::testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    engine->startWorkers();
    Sleep(5 * retryMs);
    const std::int64_t beforeDiscord = currentUnixTime();
    discord.start();
    const bool published = discord.waitForFrames(2);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(published);

    const std::size_t failures =
        countOf(output, "Discord Error: Could not connect to Discord. Is Discord running?\n");
    EXPECT_GE(failures, 2u);
    EXPECT_LE(failures, static_cast<std::size_t>(elapsedMs / retryMs + 1)) << "attempts without a pause";

    const auto frames = discord.frames();
    EXPECT_EQ(frames[0].opcode, 0u);
    const std::int64_t start = presenceStart();
    EXPECT_GE(start, beforeDiscord);
    const nlohmann::json publication = activityOf(frames[1]);
    EXPECT_EQ(publication.at("details"), "Editing: notes.txt");
    EXPECT_EQ(publication.at("timestamps").at("start"), start);
    EXPECT_EQ(frames[1].connection, 1);
}

TEST_F(WorkerTest, StartTimeSurvivesARestartOfDiscordAndANewWorkerSetsItAnew)
{
    makeEngine(timings(50, 100, forever));
    StandInDiscord discord;
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(2));
    ASSERT_GT(presenceStart(), 0);
    // A value no clock gives: a reconnection that set the start time again would overwrite it.
    setPresenceStart(1234);

    discord.stop();
    discord.start();
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& frame : discord.frames())
            if (frame.connection == 2 && frame.opcode == 1)
                return true;
        return false;
    }));
    EXPECT_EQ(presenceStart(), 1234);

    engine->stopPresence();
    const std::int64_t beforeRestart = currentUnixTime();
    engine->startWorkers();
    ASSERT_TRUE(waitUntil([&] { return presenceStart() != 1234; }));
    EXPECT_GE(presenceStart(), beforeRestart);
}

TEST_F(WorkerTest, KeepAliveResendsTheLastCommandUnchanged)
{
    makeEngine(timings(50, 50, forever));
    setShared(editingActivity());
    StandInDiscord discord;
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(5));

    const auto frames = discord.frames();
    EXPECT_EQ(discord.handshakeCount(), 1u);
    for (std::size_t i = 2; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].payload, frames[1].payload) << "frame " << i;
        EXPECT_EQ(frames[i].connection, 1);
    }
}

// A restarted Discord has nothing: the new connection gets the presence again although the
// last one got the same. Before any new composition it goes without the start time, which the
// first publication wrote only into the composed activity.
TEST_F(WorkerTest, ARefusedKeepAliveReconnectsAtOnceAndPublishesAgainWithoutTheStartTime)
{
    makeEngine(timings(forever, 50, forever));
    setShared(editingActivity());
    StandInDiscord discord;
    discord.script({Reply::usual(), Reply::usual(), Reply::error()});
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(5));

    const auto frames = discord.frames();
    EXPECT_EQ(frames[2].payload, frames[1].payload);
    EXPECT_EQ(frames[3].opcode, 0u);
    EXPECT_EQ(frames[3].connection, 2);
    EXPECT_EQ(frames[4].connection, 2);
    const nlohmann::json republished = activityOf(frames[4]);
    EXPECT_EQ(republished.at("details"), activityOf(frames[1]).at("details"));
    EXPECT_EQ(republished.at("details"), "Editing: notes.txt");
    EXPECT_FALSE(republished.contains("timestamps"));
}

// The second refusal comes while an immediate retry has just been used up, so the worker
// pauses; the pipe of the refused connection must not stay open meanwhile, or a stop would
// leave the old presence on the profile.
TEST_F(WorkerTest, ARefusedExchangeFollowedByAStopLeavesNoPipeOpen)
{
    makeEngine(timings(forever, forever, forever));
    setShared(editingActivity());
    StandInDiscord discord;
    discord.refuseEveryCommand(true);
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(4));

    engine->stopPresence();
    EXPECT_FALSE(engine->client.pipeOpen());
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    EXPECT_EQ(discord.frameCount(), 4u) << "no clear command without a connection";
}

TEST_F(WorkerTest, CommandsRefusedEveryTimeGetOneImmediateReconnectThenPauses)
{
    makeEngine(timings(forever, forever, forever));
    setShared(editingActivity());
    StandInDiscord discord;
    discord.refuseEveryCommand(true);
    engine->startWorkers();
    // The first refusal is retried at once, although a pause would last for ever.
    EXPECT_TRUE(discord.waitForHandshakes(2));
}

TEST_F(WorkerTest, CommandsRefusedEveryTimeDoNotFloodDiscord)
{
    constexpr DWORD retryMs = 200;
    makeEngine(timings(retryMs, forever, forever));
    setShared(editingActivity());
    StandInDiscord discord;
    discord.refuseEveryCommand(true);

    ::testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    engine->startWorkers();
    Sleep(2000);
    const std::size_t handshakes = discord.handshakeCount();
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    engine->stopPresence();
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();

    // One connection at start, one immediate retry, then at most one per pause.
    EXPECT_LE(handshakes, static_cast<std::size_t>(2 + elapsedMs / retryMs + 1));
    EXPECT_GE(handshakes, 3u);
}

class IdleWorkerTest : public WorkerTest {
protected:
    // Connected and published, with the idle worker checking every few milliseconds.
    void connect(StandInDiscord& discord)
    {
        makeEngine(timings(50, forever, 20));
        setShared(editingActivity());
        engine->startWorkers();
        ASSERT_TRUE(discord.waitForFrames(2));
        publishedActivity = activityOf(discord.frames()[1]);
    }

    void setLastActivity(std::int64_t time) { engine->client.lastActivityTime.store(time); }

    nlohmann::json publishedActivity;
};

TEST_F(IdleWorkerTest, ShowsTheIdlePresenceAfterIdleTimeAndTheNormalOneOnReturn)
{
    configure([](PluginConfig& config) { config.idleTime = 60; });
    StandInDiscord discord;
    connect(discord);

    setLastActivity(currentUnixTime() - 61);
    ASSERT_TRUE(discord.waitForFrames(3));
    const nlohmann::json idle = activityOf(discord.frames()[2]);
    EXPECT_EQ(idle, nlohmann::json::parse(R"({"assets":{"large_image":"idle","large_text":"Notepad++"},
        "details":"Idling","timestamps":{"start":)" +
                                          std::to_string(presenceStart()) + "}}"));

    setLastActivity(currentUnixTime());
    ASSERT_TRUE(discord.waitForFrames(4));
    EXPECT_EQ(activityOf(discord.frames()[3]), publishedActivity);
    EXPECT_EQ(engine->client.currentActivity.details, "Editing: notes.txt");
}

TEST_F(IdleWorkerTest, HideIdleStatusNeitherShowsNorWithdrawsTheIdlePresence)
{
    configure([](PluginConfig& config) {
        config.idleTime = 60;
        config.hideIdleStatus = true;
    });
    StandInDiscord discord;
    connect(discord);

    setLastActivity(currentUnixTime() - 61);
    ASSERT_TRUE(waitForIdleChecks(3));
    EXPECT_EQ(discord.frameCount(), 2u);

    configure([](PluginConfig& config) { config.idleTime = 60; });
    ASSERT_TRUE(discord.waitForFrames(3));
    EXPECT_EQ(activityOf(discord.frames()[2]).at("details"), "Idling");

    configure([](PluginConfig& config) {
        config.idleTime = 60;
        config.hideIdleStatus = true;
    });
    setLastActivity(currentUnixTime());
    ASSERT_TRUE(waitForIdleChecks(3));
    EXPECT_EQ(discord.frameCount(), 3u);
}

TEST_F(IdleWorkerTest, IdleTimeOfZeroOrLessGoesIdleRightAfterActivity)
{
    for (const std::int32_t idleTime : {0, -5}) {
        SCOPED_TRACE(idleTime);
        configure([&](PluginConfig& config) { config.idleTime = idleTime; });
        StandInDiscord discord;
        connect(discord);
        setLastActivity(currentUnixTime());
        ASSERT_TRUE(discord.waitForFrames(3));
        EXPECT_EQ(activityOf(discord.frames()[2]).at("details"), "Idling");
        engine->stopPresence();
    }
}

TEST_F(WorkerTest, DisabledPresenceStartsNoThreadAndEnablingStartsBothOnce)
{
    configure([](PluginConfig& config) { config.enable = false; });
    makeEngine(timings(forever, forever, forever));
    engine->startWorkers();
    EXPECT_FALSE(engine->refreshWorker);
    EXPECT_FALSE(engine->idleWorker);

    configure();
    engine->startWorkers();
    ASSERT_TRUE(engine->refreshWorker);
    ASSERT_TRUE(engine->idleWorker);
    const WorkerThread* refresh = engine->refreshWorker.get();
    const WorkerThread* idle = engine->idleWorker.get();
    engine->startWorkers();
    EXPECT_EQ(engine->refreshWorker.get(), refresh);
    EXPECT_EQ(engine->idleWorker.get(), idle);
}

// Every interval lasts for ever, so these tests end only if a stop cuts the waits short; the
// clear command does not wait for the gap after the publication either.
TEST_F(WorkerTest, StopEndsBothWaitingWorkersAndClearsTheActivityAtOnce)
{
    makeEngine(timings(forever, forever, forever, forever));
    setShared(editingActivity());
    StandInDiscord discord;
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(2));

    engine->stopPresence();
    EXPECT_FALSE(engine->refreshWorker);
    EXPECT_FALSE(engine->idleWorker);
    ASSERT_EQ(discord.frameCount(), 3u);
    EXPECT_TRUE(activityOf(discord.frames()[2]).is_null());
    EXPECT_TRUE(discord.waitForOpenConnections(0));
}

TEST_F(WorkerTest, StopEndsAWorkerPausingBetweenAttempts)
{
    makeEngine(timings(forever, forever, forever));
    ::testing::internal::CaptureStdout();
    engine->startWorkers();
    Sleep(100);
    engine->stopPresence();
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_LE(countOf(output, "Could not connect to Discord"), 1u);
    EXPECT_FALSE(engine->refreshWorker);
}

TEST_F(WorkerTest, AStopDuringTheConnectAttemptPublishesNothing)
{
    StandInDiscord discord;
    discord.script(Reply::delayed(1000));
    makeEngine(timings(forever, forever, forever));
    setShared(editingActivity());
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForHandshakes(1));
    // The handshake's reply is still on its way: the stop waits for the attempt to end.
    engine->stopPresence();
    for (const auto& frame : discord.frames()) {
        if (frame.opcode == Frame) {
            EXPECT_EQ(activityOf(frame), nullptr) << "only the clear command follows the handshake";
        }
    }
}

TEST_F(WorkerTest, StoppingTwiceOrAnEmptyWorkerIsHarmless)
{
    makeEngine(timings(forever, forever, forever));
    std::unique_ptr<WorkerThread> empty;
    PresenceEngine::stopWorker(empty);
    EXPECT_FALSE(empty);

    engine->startWorkers();
    engine->stopPresence();
    engine->stopPresence();
    PresenceEngine::stopWorker(engine->refreshWorker);
    EXPECT_FALSE(engine->refreshWorker);
    EXPECT_FALSE(engine->idleWorker);
}

int threadsToStart = 0;
std::vector<KernelHandle> startedThreads;

// Starts threadsToStart threads, then fails as CreateThread does.
HANDLE limitedStarter(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept
{
    if (threadsToStart-- <= 0)
        return nullptr;
    HANDLE thread = startThread(entry, parameter);
    HANDLE observer = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &observer, SYNCHRONIZE, FALSE, 0);
    startedThreads.emplace_back(observer);
    return thread;
}

TEST_F(WorkerTest, StartIsAllOrNothing)
{
    for (const int threads : {0, 1}) {
        SCOPED_TRACE(threads);
        threadsToStart = threads;
        startedThreads.clear();
        makeEngine(timings(forever, forever, forever), limitedStarter);
        ::testing::internal::CaptureStdout();
        try {
            engine->startWorkers();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "CreateThread() returns NULL");
        }
        std::fflush(stdout);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(engine->refreshWorker);
        EXPECT_FALSE(engine->idleWorker);
        ASSERT_EQ(startedThreads.size(), static_cast<std::size_t>(threads));
        for (const auto& thread : startedThreads)
            EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0) << "a started worker still runs";
    }
}

} // namespace
} // namespace quillcast
