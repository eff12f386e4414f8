#include "presence/presence_engine.h"

#include "presence_fixture.h"
#include "presence_probe.h"
#include "repeated_text.h"
#include "stand_in_discord.h"
#include "util/messages.h"
#include "util/unix_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillcast {
namespace {

using testing::activityOf;
using testing::configure;
using testing::forever;
using testing::Reply;
using testing::StandInDiscord;
using testing::timings;
using testing::waitUntil;

class WorkerTest : public ::testing::Test {
protected:
    // The configuration is set without reference to an engine, so it is put back here before a
    // test can meet what an earlier one chose.
    void SetUp() override { configure(); }

    void TearDown() override
    {
        if (engine)
            engine->stopPresence();
    }

    PresenceEngine& makeEngine(EngineTimings engineTimings, ThreadStarter starter = startThread)
    {
        // The new engine is built before the assignment destroys the previous one, so tests that
        // loop can call this again. References and probe counters taken from the old engine do not
        // follow the new one.
        engine = std::make_unique<PresenceEngine>(engineTimings, starter);
        return *engine;
    }

    std::int64_t presenceStart() { return PresenceProbe::presenceStart(*engine); }
    void setPresenceStart(std::int64_t time) { PresenceProbe::setPresenceStart(*engine, time); }
    void compose(const CompositionRequest& request) { PresenceProbe::post(*engine, request); }
    void setLastActivity(std::int64_t time) { PresenceProbe::setLastActivityTime(*engine, time); }
    // Needs an engine, and must come before waitForIdleChecks(), which reads through this pointer.
    void countIdleChecks() { idleChecks = PresenceProbe::countIdleChecks(*engine); }

    // True after the idle worker has made at least count more checks.
    bool waitForIdleChecks(std::uint64_t count)
    {
        // The target counts from now: with 7 checks made, a count of 3 waits for 10. The first of
        // them may have begun before the call, so a count of at least 2 is needed to include a
        // check that started after it.
        const std::uint64_t target = idleChecks->load() + count;
        return waitUntil([&] { return idleChecks->load() >= target; });
    }

    std::unique_ptr<PresenceEngine> engine;
    std::shared_ptr<std::atomic<std::uint64_t>> idleChecks;
};

TEST_F(WorkerTest, RetriesUntilDiscordAppearsThenPublishesAtOnce)
{
    makeEngine(timings(20, forever, forever));
    const auto failedConnects = PresenceProbe::countFailedConnects(*engine);
    compose(testing::editingRequest());
    // Built but not started, so the worker's first attempts find no Discord.
    StandInDiscord discord(0, false);

    ::testing::internal::CaptureStdout();
    engine->startWorkers();
    // Two failures show that the attempts go on after the first one. The composition was posted
    // before them and has to survive until there is a connection.
    ASSERT_TRUE(waitUntil([&] { return failedConnects->load() >= 2; }));
    // Taken after the failed attempts: a start time below this value would have been set before
    // Discord was there.
    const std::int64_t beforeDiscord = currentUnixTime();
    discord.start();
    // Kept in a variable and asserted later, so that a failure cannot leave the test while
    // standard output is still captured.
    const bool published = discord.waitForFrames(2);
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(published);
    EXPECT_GE(testing::occurrences(output, "Discord Error: " + std::string(message::discordNotFound) + "\n"),
              2u);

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
    // The worker has nothing new to send after the publication, so it is the keep-alive that runs
    // into the broken connection; the short first interval then lets it try again soon.
    makeEngine(timings(50, 100, forever));
    compose(testing::editingRequest());
    StandInDiscord discord;
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(2));
    ASSERT_GT(presenceStart(), 0);
    // A value no clock gives: a reconnection that set the start time again would overwrite it.
    setPresenceStart(1234);

    discord.stop();
    discord.start();
    // Waits for the activity frame of connection 2 and not just its handshake, so that whatever
    // the reconnection does to the start time is done before the value is read.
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
    // The marker 1234 is still there after the stop, so its disappearance shows that the new
    // worker has set the time.
    ASSERT_TRUE(waitUntil([&] { return presenceStart() != 1234; }));
    EXPECT_GE(presenceStart(), beforeRestart);
}

TEST_F(WorkerTest, KeepAliveResendsTheLastCommandUnchanged)
{
    makeEngine(timings(50, 50, forever));
    compose(testing::editingRequest());
    StandInDiscord discord;
    engine->startWorkers();
    // Five frames are the handshake, the publication and three keep-alives.
    ASSERT_TRUE(discord.waitForFrames(5));

    const auto frames = discord.frames();
    EXPECT_EQ(discord.handshakeCount(), 1u);
    // Starts at the first keep-alive, frame 2. Payloads are compared as text, so a changed start
    // time would show as well as a changed file name.
    for (std::size_t i = 2; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].payload, frames[1].payload) << "frame " << i;
        EXPECT_EQ(frames[i].connection, 1);
    }
}

// A restarted Discord has nothing: the new connection gets the presence again, start time
// included, although the last one got the same.
TEST_F(WorkerTest, ARefusedKeepAliveReconnectsAtOnceAndPublishesAgainWithTheStartTime)
{
    makeEngine(timings(forever, 50, forever));
    compose(testing::editingRequest());
    StandInDiscord discord;
    // The replies are used in order: the handshake and the publication get the usual one, and the
    // first keep-alive gets the error. As the reconnect pause lasts for ever, frames 3 and 4 can
    // come only from a reconnection made without it.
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
    EXPECT_EQ(republished.at("timestamps").at("start"), presenceStart());
}

// The second refusal comes while an immediate retry has just been used up, so the worker
// pauses; the pipe of the refused connection must not stay open meanwhile, or a stop would
// leave the old presence on the profile.
TEST_F(WorkerTest, ARefusedExchangeFollowedByAStopLeavesNoPipeOpen)
{
    makeEngine(timings(forever, forever, forever));
    const auto pauses = PresenceProbe::countReconnectPauses(*engine);
    compose(testing::editingRequest("a.txt"));
    StandInDiscord discord;
    discord.refuseEveryCommand(true);
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForHandshakes(2));
    // The refused a.txt is not sent again on the second connection, so it takes a new composition
    // to provoke the second refusal.
    compose(testing::editingRequest("b.txt"));
    ASSERT_TRUE(waitUntil([&] { return pauses->load() >= 1; }));

    engine->stopPresence();
    EXPECT_FALSE(PresenceProbe::client(*engine).pipeOpen());
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    // The four are handshake, a.txt, handshake and b.txt.
    EXPECT_EQ(discord.frameCount(), 4u) << "no clear command without a connection";
}

TEST_F(WorkerTest, CommandsRefusedEveryTimeGetOneImmediateReconnectThenPauses)
{
    makeEngine(timings(forever, forever, forever));
    const auto pauses = PresenceProbe::countReconnectPauses(*engine);
    const auto waits = PresenceProbe::watchWaits(*engine);
    compose(testing::editingRequest("a.txt"));
    StandInDiscord discord;
    discord.refuseEveryCommand(true);
    engine->startWorkers();
    // The first refusal is retried at once, although a pause would last for ever.
    ASSERT_TRUE(discord.waitForHandshakes(2));
    ASSERT_TRUE(waitUntil([&] { return engine->connectionStatus().connected; }));
    // Read once the second connection stands: a pause taken on the way to it would have been
    // counted by now.
    EXPECT_EQ(pauses->load(), 0u);
    compose(testing::editingRequest("b.txt"));
    ASSERT_TRUE(waitUntil([&] { return pauses->load() == 1; }));
    // The counts below must not grow, so they are read after settling. Read at once, they could
    // miss a handshake that was still on its way.
    ASSERT_TRUE(PresenceProbe::settle(*engine, *waits));
    EXPECT_EQ(discord.handshakeCount(), 2u) << "the second refusal waits for the pause";
    EXPECT_EQ(pauses->load(), 1u);
}

// Without a pause between attempts, a worker that sent the refused activity again after each
// reconnection would flood Discord with handshakes.
TEST_F(WorkerTest, ARefusedActivityIsNotSentAgainAfterTheReconnection)
{
    makeEngine(timings(0, forever, forever, 0));
    const auto waits = PresenceProbe::watchWaits(*engine);
    compose(testing::editingRequest());
    StandInDiscord discord;
    discord.refuseEveryCommand(true);
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForHandshakes(2));
    ASSERT_TRUE(waitUntil([&] { return engine->connectionStatus().connected; }));
    ASSERT_TRUE(PresenceProbe::settle(*engine, *waits));

    // The three frames are handshake, refused activity and handshake. A fourth frame would be the
    // activity sent again, and its refusal would lead to a third handshake.
    EXPECT_EQ(discord.handshakeCount(), 2u);
    EXPECT_EQ(discord.frameCount(), 3u);
    EXPECT_TRUE(discord.waitForOpenConnections(1)) << "the refused connection closed, the new one stays";
}

// Discord refuses one activity (a button address it finds invalid, say): the presence goes
// on with the next one, and idle still comes.
TEST_F(WorkerTest, AfterARefusedActivityTheNextOneAndIdleStillShow)
{
    configure([](PluginConfig& config) { config.idleTime = 60; });
    // The idle worker checks every 20, but with an idle time of 60 seconds it stays quiet until
    // the test moves the activity time back.
    makeEngine(timings(0, forever, 20, 0));
    StandInDiscord discord;
    discord.refuseCommandsHolding("b.txt");
    compose(testing::editingRequest("a.txt"));
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(2));
    compose(testing::editingRequest("b.txt"));
    // The second handshake shows that b.txt was sent and refused. Posting c.txt earlier could
    // replace b.txt before it went out, and nothing would be refused.
    ASSERT_TRUE(discord.waitForHandshakes(2));
    compose(testing::editingRequest("c.txt"));
    // Looks at the newest frame alone, because the number of frames before it does not matter
    // here. The opcode is tested first, since a handshake carries no activity to read.
    const auto shows = [&](const std::string& details) {
        return waitUntil([&] {
            const auto frames = discord.frames();
            return !frames.empty() && frames.back().opcode == Frame &&
                   activityOf(frames.back()).value("details", "") == details;
        });
    };
    ASSERT_TRUE(shows("Editing: c.txt"));
    // One second past the idle time of 60, so the next check goes idle without a real wait.
    setLastActivity(currentUnixTime() - 61);
    ASSERT_TRUE(shows("Idling"));

    EXPECT_EQ(discord.handshakeCount(), 2u);
    std::size_t refusedFrames = 0;
    // Adds 1 for each payload that names b.txt; a total of 1 means that it was sent once and not
    // repeated on the new connection.
    for (const auto& frame : discord.frames())
        refusedFrames += frame.payload.find("b.txt") != std::string::npos;
    EXPECT_EQ(refusedFrames, 1u);
}

// The idle rule at its boundary, on the mailbox's own clock: idle exactly idleTime seconds
// after the last activity, and with 0 at the first check after it.
TEST(IdleRuleTest, GoesIdleExactlyAtIdleTime)
{
    struct Case {
        std::int32_t idleTime;
        std::int64_t secondsAfterActivity;
        bool idle;
    };
    constexpr std::int64_t activity = 1000;
    for (const Case c :
         {Case{0, 0, true}, Case{60, 59, false}, Case{60, 60, true}, Case{1, 0, false}, Case{1, 1, true}}) {
        SCOPED_TRACE("idleTime " + std::to_string(c.idleTime) + ", " +
                     std::to_string(c.secondsAfterActivity) + " s after the activity");
        // A new mailbox for each case, so no idle state carries over. With an idle time of 60 and
        // activity at 1000, the check at 1059 finds 59 seconds and stays normal, and the one at
        // 1060 finds 60 and goes idle.
        ActivityMailbox mailbox(0);
        mailbox.postRequest(testing::editingRequest(), activity);
        mailbox.applyIdleRule(c.idleTime, activity + c.secondsAfterActivity);
        EXPECT_EQ(mailbox.take().idle, c.idle);
    }
}

// Adds a connected starting point for the idle tests. A test must set its configuration before
// connect(), because the idle worker checks as soon as it runs, and an idle state reached before
// the publication would take its place as frame 1.
class IdleWorkerTest : public WorkerTest {
protected:
    // Connected and published, with the idle worker checking every few milliseconds.
    void connect(StandInDiscord& discord)
    {
        makeEngine(timings(50, forever, 20));
        countIdleChecks();
        compose(testing::editingRequest());
        engine->startWorkers();
        ASSERT_TRUE(discord.waitForFrames(2));
        // Frame 0 is the handshake. The activity is kept so that a test can compare what returns
        // after the idle state with what was there before.
        publishedActivity = activityOf(discord.frames()[1]);
    }

    nlohmann::json publishedActivity;
};

TEST_F(IdleWorkerTest, ShowsTheIdlePresenceAfterIdleTimeAndTheNormalOneOnReturn)
{
    configure([](PluginConfig& config) {
        config.idleTime = 60;
        config.imageBaseUrl = "https://example.com/art/";
    });
    StandInDiscord discord;
    connect(discord);

    setLastActivity(currentUnixTime() - 61);
    ASSERT_TRUE(discord.waitForFrames(3));
    const nlohmann::json idle = activityOf(discord.frames()[2]);
    // The whole activity is compared, so a field left over from the normal presence would fail the
    // test, while the order of the keys does not matter. The start time is that of the session:
    // going idle does not restart it.
    EXPECT_EQ(idle, nlohmann::json::parse(R"({"assets":{"large_image":"https://example.com/art/idle.png",
        "large_text":"Notepad++"},
        "details":"Idling","timestamps":{"start":)" +
                                          std::to_string(presenceStart()) + "}}"));

    // Nothing new is composed here. The next idle check sees recent activity and ends the idle
    // state, and the normal presence has to come from the composition posted at the beginning.
    setLastActivity(currentUnixTime());
    ASSERT_TRUE(discord.waitForFrames(4));
    EXPECT_EQ(activityOf(discord.frames()[3]), publishedActivity);
    EXPECT_EQ(activityOf(discord.frames()[3]).at("details"), "Editing: notes.txt");
}

// Another file at the same caret and size ends the idle state, and so moves the activity
// time too: the next check must not bring the idle presence straight back.
TEST_F(IdleWorkerTest, ATabSwitchEndsTheIdleStateForGood)
{
    configure([](PluginConfig& config) { config.idleTime = 60; });
    StandInDiscord discord;
    connect(discord);
    setLastActivity(currentUnixTime() - 61);
    ASSERT_TRUE(discord.waitForFrames(3));
    ASSERT_EQ(activityOf(discord.frames()[2]).at("details"), "Idling");

    compose(testing::editingRequest("other.txt"));
    ASSERT_TRUE(discord.waitForFrames(4));
    EXPECT_EQ(activityOf(discord.frames()[3]).at("details"), "Editing: other.txt");
    // If the activity time were still 61 seconds back, one of these checks would go idle again and
    // send a fifth frame.
    ASSERT_TRUE(waitForIdleChecks(3));
    EXPECT_EQ(discord.frameCount(), 4u);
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
    // Still the handshake and the publication: being 61 seconds inactive has sent nothing.
    EXPECT_EQ(discord.frameCount(), 2u);

    // Leaving out hideIdleStatus turns it off again. The activity time is still more than 60
    // seconds back, so the next check sends the idle presence.
    configure([](PluginConfig& config) { config.idleTime = 60; });
    ASSERT_TRUE(discord.waitForFrames(3));
    EXPECT_EQ(activityOf(discord.frames()[2]).at("details"), "Idling");

    // Now the idle presence is already showing when hiding is switched on. Fresh activity would
    // normally end it, but while hiding is on the checks change nothing in either direction, so
    // the count stays at 3.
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
        // Hidden until the publication, so the first check cannot come before it.
        configure([&](PluginConfig& config) {
            config.idleTime = idleTime;
            config.hideIdleStatus = true;
        });
        StandInDiscord discord;
        connect(discord);
        EXPECT_EQ(publishedActivity.at("details"), "Editing: notes.txt");
        // With hiding off the next check applies the rule. Activity at this very second is 0
        // seconds old, which reaches an idle time of 0 and also one of -5.
        configure([&](PluginConfig& config) { config.idleTime = idleTime; });
        setLastActivity(currentUnixTime());
        ASSERT_TRUE(discord.waitForFrames(3));
        EXPECT_EQ(activityOf(discord.frames()[2]).at("details"), "Idling");
        engine->stopPresence();
    }
}

// The idle worker posts what its rule says at every check, and the mailbox keeps it: a
// publication or a reconnection drops nothing, and the idle presence is never lost.
TEST_F(IdleWorkerTest, AnIdleStatePostedBeforeTheConnectionIsShownAfterIt)
{
    configure([](PluginConfig& config) { config.idleTime = 60; });
    makeEngine(timings(50, forever, 20));
    countIdleChecks();
    compose(testing::editingRequest());
    // Must follow the composition, which counts as activity and would set the time to now again.
    setLastActivity(currentUnixTime() - 61);
    StandInDiscord discord(0, false);
    engine->startWorkers();
    // Two checks have passed with no Discord to connect to, so the idle state is already in the
    // mailbox when the connection comes.
    ASSERT_TRUE(waitForIdleChecks(2));

    discord.start();
    ASSERT_TRUE(discord.waitForFrames(2));
    // Frame 1 is the first activity of the session, so the normal presence was not shown ahead of
    // the idle one.
    EXPECT_EQ(activityOf(discord.frames()[1]).at("details"), "Idling");
    // A connection is no activity of the user's: the idle presence stays.
    ASSERT_TRUE(waitForIdleChecks(2));
    EXPECT_EQ(discord.frameCount(), 2u);
}

TEST_F(IdleWorkerTest, WithAnIdleTimeOfZeroTheIdlePresenceComesBackAfterAReconnection)
{
    configure([](PluginConfig& config) { config.idleTime = 0; });
    // A keep-alive notices the restart.
    makeEngine(timings(50, 50, 20));
    compose(testing::editingRequest());
    StandInDiscord discord;
    engine->startWorkers();
    // Searches the frames received so far instead of using an index: with keep-alives running, and
    // perhaps a normal publication before the idle one, the position is not fixed.
    const auto idleOn = [&](int connection) {
        return waitUntil([&] {
            const auto frames = discord.frames();
            return std::any_of(frames.begin(), frames.end(), [&](const testing::ReceivedFrame& frame) {
                return frame.connection == connection && frame.opcode == Frame &&
                       activityOf(frame).value("details", "") == "Idling";
            });
        });
    };
    ASSERT_TRUE(idleOn(1));

    discord.stop();
    discord.start();
    // No composition is posted after the restart, so the idle presence on connection 2 comes from
    // state that outlived connection 1.
    EXPECT_TRUE(idleOn(2));
}

// The gap lasts for ever: an empty first frame would hold the composition back for good.
TEST_F(WorkerTest, TheFirstFrameOfASessionIsTheFirstComposition)
{
    // The fourth interval is the gap the worker leaves after one activity frame before it sends
    // the next.
    makeEngine(timings(forever, forever, forever, forever));
    StandInDiscord discord;
    engine->startWorkers();
    // Composes only after the connection stands, so the worker has been connected with nothing to
    // show.
    ASSERT_TRUE(waitUntil([&] { return engine->connectionStatus().connected; }));

    compose(testing::editingRequest());
    ASSERT_TRUE(discord.waitForFrames(2));
    const auto frames = discord.frames();
    EXPECT_EQ(frames[0].opcode, Handshake);
    EXPECT_EQ(activityOf(frames[1]).at("details"), "Editing: notes.txt");
    EXPECT_EQ(activityOf(frames[1]).at("timestamps").at("start"), presenceStart());
}

// The pipe's own time-outs last for ever too: only a stop that cuts the exchange short returns.
TEST_F(WorkerTest, AStopReturnsWhileDiscordHoldsItsReplyAndClosesThePipe)
{
    for (const testing::DiscordHang& hang : testing::discordHangs) {
        SCOPED_TRACE(hang.name);
        EngineTimings slowPipe = timings(forever, forever, forever);
        slowPipe.pipe = PipeTimeouts{forever, forever};
        makeEngine(slowPipe);
        compose(testing::editingRequest());
        StandInDiscord discord;
        discord.holdReplies(hang.answersFirst);
        ::testing::internal::CaptureStdout();
        engine->startWorkers();
        // From here the worker is inside an exchange that gets no answer, which is the state the
        // stop has to break.
        ASSERT_TRUE(discord.waitForHeldReplies(1));

        engine->stopPresence();
        std::fflush(stdout);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(discord.heldReplyCount(), 1u);
        EXPECT_FALSE(PresenceProbe::client(*engine).pipeOpen());
        // The stand-in notices the closed pipe once it tries to answer.
        discord.releaseReplies();
        EXPECT_TRUE(discord.waitForOpenConnections(0));
    }
}

// Closing the old pipe ends the old application's presence; the new one gets the newest.
TEST_F(WorkerTest, ANewApplicationIdReconnectsAtOnceWithTheNewestPresence)
{
    constexpr std::int64_t firstId = 10000000000000001, secondId = 20000000000000002;
    configure([&](PluginConfig& config) { config.clientId = firstId; });
    makeEngine(timings(forever, forever, forever));
    compose(testing::editingRequest("a.txt"));
    StandInDiscord discord;
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForFrames(2));

    // The id changes before b.txt is posted, so a worker woken by b.txt already finds the new id.
    // In the other order b.txt could go out under the first one.
    configure([&](PluginConfig& config) { config.clientId = secondId; });
    compose(testing::editingRequest("b.txt"));
    ASSERT_TRUE(discord.waitForFrames(4));
    // Frames 0 and 1 are the first id's handshake and a.txt, frames 2 and 3 the second id's
    // handshake and b.txt. No clear command stands between them.
    const auto frames = discord.frames();
    EXPECT_EQ(nlohmann::json::parse(frames[0].payload).at("client_id"), std::to_string(firstId));
    EXPECT_EQ(frames[2].opcode, Handshake);
    EXPECT_EQ(nlohmann::json::parse(frames[2].payload).at("client_id"), std::to_string(secondId));
    EXPECT_EQ(activityOf(frames[3]).at("details"), "Editing: b.txt");
    EXPECT_EQ(frames[3].connection, 2);
    // One open connection means that the pipe of the first id has been closed.
    EXPECT_TRUE(discord.waitForOpenConnections(1));
}

TEST_F(WorkerTest, AWorkerThatThrowsStartsAgainAndItsErrorIsToldOnce)
{
    EngineTimings quickRestart = timings(forever, forever, forever);
    quickRestart.restart = RestartPause{1, 4};
    makeEngine(quickRestart);
    // The worker throws three times, each time after it has published, and then runs normally.
    PresenceProbe::throwAfterFrames(*engine, "worker fault", 3);
    compose(testing::editingRequest());
    StandInDiscord discord;
    engine->startWorkers();

    // Three failures, each clearing the presence, then a new connection and its frame.
    ASSERT_TRUE(discord.waitForHandshakes(4));
    // Each failing run sends three frames: handshake, activity and clear. Three runs make 9, and
    // the handshake and activity of the fourth make 11. The clears are therefore frames 2, 5 and
    // 8, and the lasting publication is frame 10.
    ASSERT_TRUE(waitUntil([&] { return discord.frameCount() >= 11; }));
    const auto frames = discord.frames();
    for (const std::size_t clear : {2, 5, 8})
        EXPECT_TRUE(activityOf(frames[clear]).is_null()) << "frame " << clear;
    EXPECT_EQ(activityOf(frames[10]).at("details"), "Editing: notes.txt");
    // Three faults were posted, but the holder keeps one text, so a single take empties it.
    EXPECT_EQ(engine->takePendingError(), "worker fault");
    EXPECT_EQ(engine->takePendingError(), "");
    // The restarts take place inside the same worker, which the engine still holds.
    ASSERT_TRUE(PresenceProbe::refreshWorker(*engine));
}

// The pause before the restart lasts for ever: the old file must not stay on the profile
// meanwhile.
TEST_F(WorkerTest, AWorkerThatThrowsClearsThePresenceBeforeItsPause)
{
    EngineTimings slowRestart = timings(forever, forever, forever);
    slowRestart.restart = RestartPause{forever, forever};
    makeEngine(slowRestart);
    PresenceProbe::throwAfterFrames(*engine, "worker fault", 1);
    compose(testing::editingRequest());
    StandInDiscord discord;
    engine->startWorkers();

    // Handshake, publication and clear: the third frame has to come before the pause, which never
    // ends by itself.
    ASSERT_TRUE(discord.waitForFrames(3));
    const auto frames = discord.frames();
    EXPECT_EQ(activityOf(frames[1]).at("details"), "Editing: notes.txt");
    EXPECT_TRUE(activityOf(frames[2]).is_null());
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    EXPECT_TRUE(waitUntil([&] { return !engine->connectionStatus().connected; }));
    // A second handshake would mean that the worker ran again without waiting for its pause.
    EXPECT_EQ(discord.handshakeCount(), 1u);
}

TEST_F(WorkerTest, DisabledPresenceStartsNoThreadAndEnablingStartsBothOnce)
{
    configure([](PluginConfig& config) { config.enable = false; });
    makeEngine(timings(forever, forever, forever));
    engine->startWorkers();
    EXPECT_FALSE(PresenceProbe::refreshWorker(*engine));
    EXPECT_FALSE(PresenceProbe::idleWorker(*engine));

    configure();
    engine->startWorkers();
    // The addresses are kept to compare after the second start, which must leave both running
    // workers in place and not replace them.
    const WorkerThread* refresh = PresenceProbe::refreshWorker(*engine);
    const WorkerThread* idle = PresenceProbe::idleWorker(*engine);
    ASSERT_TRUE(refresh);
    ASSERT_TRUE(idle);
    engine->startWorkers();
    EXPECT_EQ(PresenceProbe::refreshWorker(*engine), refresh);
    EXPECT_EQ(PresenceProbe::idleWorker(*engine), idle);
}

// Every interval lasts for ever, so these tests end only if a stop cuts the waits short; the
// clear command does not wait for the gap after the publication either.
TEST_F(WorkerTest, StopEndsBothWaitingWorkersAndClearsTheActivityAtOnce)
{
    makeEngine(timings(forever, forever, forever, forever));
    // Counted from before the start, so the publication's exchange cannot be missed.
    const auto exchanges = PresenceProbe::countFrameExchanges(*engine);
    compose(testing::editingRequest());
    StandInDiscord discord;
    engine->startWorkers();
    // The publication's reply read: a stop cuts a pending exchange short, and then the
    // closed pipe, not a clear command, ends the presence.
    ASSERT_TRUE(waitUntil([&] { return exchanges->load() >= 1; }));

    engine->stopPresence();
    EXPECT_FALSE(PresenceProbe::refreshWorker(*engine));
    EXPECT_FALSE(PresenceProbe::idleWorker(*engine));
    // Handshake, publication and clear. The count is asserted without a wait, so stopPresence()
    // may return only after the clear command has arrived. The ASSERT also protects the index 2
    // below.
    ASSERT_EQ(discord.frameCount(), 3u);
    EXPECT_TRUE(activityOf(discord.frames()[2]).is_null());
    EXPECT_TRUE(discord.waitForOpenConnections(0));
}

TEST_F(WorkerTest, StopEndsAWorkerPausingBetweenAttempts)
{
    makeEngine(timings(forever, forever, forever));
    const auto failedConnects = PresenceProbe::countFailedConnects(*engine);
    ::testing::internal::CaptureStdout();
    engine->startWorkers();
    ASSERT_TRUE(waitUntil([&] { return failedConnects->load() >= 1; }));
    engine->stopPresence();
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // A single line shows that the stop ended the pause without making another attempt.
    EXPECT_EQ(testing::occurrences(output, "Could not connect to Discord"), 1u);
    EXPECT_FALSE(PresenceProbe::refreshWorker(*engine));
}

TEST_F(WorkerTest, AStopDuringTheConnectAttemptPublishesNothing)
{
    StandInDiscord discord;
    // Zero answers first: already the handshake gets no reply, so the worker is stopped before it
    // counts as connected.
    discord.holdReplies(0);
    makeEngine(timings(forever, forever, forever));
    compose(testing::editingRequest());
    engine->startWorkers();
    ASSERT_TRUE(discord.waitForHeldReplies(1));
    // The handshake's reply is still held: the stop cuts the attempt short.
    engine->stopPresence();
    discord.releaseReplies();
    // Accepts a session with no command at all as well as one with a clear command; what must not
    // appear is a command that carries an activity.
    for (const auto& frame : discord.frames()) {
        if (frame.opcode == Frame) {
            EXPECT_EQ(activityOf(frame), nullptr) << "only the clear command follows the handshake";
        }
    }
}

TEST_F(WorkerTest, StoppingTwiceOrAnEmptyWorkerIsHarmless)
{
    makeEngine(timings(forever, forever, forever));
    // Nothing was started yet, so there is neither a thread to end nor a connection to clear.
    engine->stopPresence();

    engine->startWorkers();
    engine->stopPresence();
    // The first stop has already removed both workers, so this one finds the same state as a stop
    // before the start.
    engine->stopPresence();
    EXPECT_FALSE(PresenceProbe::refreshWorker(*engine));
    EXPECT_FALSE(PresenceProbe::idleWorker(*engine));
}

// A starter's parameters are those for the thread itself and leave no room for test data, so the
// limit and the observed handles are globals that each pass of the test sets again.
int threadsToStart = 0;
std::vector<KernelHandle> startedThreads;

// Starts threadsToStart threads, then fails as CreateThread does.
HANDLE limitedStarter(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept
{
    // The old value is compared: with 1, the first call sees 1 and starts a thread, and the second
    // sees 0 and returns null.
    if (threadsToStart-- <= 0)
        return nullptr;
    HANDLE thread = startThread(entry, parameter);
    HANDLE observer = nullptr;
    // The right to synchronize is enough for waiting on the thread, and the copy lets the test do
    // so after the engine has closed its own handle.
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &observer, SYNCHRONIZE, FALSE, 0);
    startedThreads.emplace_back(observer);
    return thread;
}

TEST_F(WorkerTest, StartIsAllOrNothing)
{
    // With 0 the first thread already fails. With 1 the second fails while the first is running,
    // and that one has to be ended before the exception leaves startWorkers().
    for (const int threads : {0, 1}) {
        SCOPED_TRACE(threads);
        threadsToStart = threads;
        startedThreads.clear();
        makeEngine(timings(forever, forever, forever), limitedStarter);
        ::testing::internal::CaptureStdout();
        // A try block, since the message is checked as well as the type. ADD_FAILURE does not
        // leave the test, so the capture below is ended in either case.
        try {
            engine->startWorkers();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "CreateThread() returns NULL");
        }
        std::fflush(stdout);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(PresenceProbe::refreshWorker(*engine));
        EXPECT_FALSE(PresenceProbe::idleWorker(*engine));
        ASSERT_EQ(startedThreads.size(), static_cast<std::size_t>(threads));
        // A time-out of 0 asks without waiting, so a thread that was merely told to stop and has
        // not ended yet fails here. With a limit of 0 the list is empty and the loop does nothing.
        for (const auto& thread : startedThreads)
            EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0) << "a started worker still runs";
    }
}

} // namespace
} // namespace quillcast
