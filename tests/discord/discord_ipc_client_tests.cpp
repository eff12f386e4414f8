#include "discord/discord_ipc_client.h"

#include "stand_in_discord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

// The client against the stand-in Discord over real named pipes.
namespace quillcast {
namespace {

using testing::Reply;
using testing::StandInDiscord;

constexpr std::int64_t clientId = 1234567890;
// What the user reads on the "Discord Error:" line and in the About box.
const std::string notConnected =
    "The presence was not sent: Quillcast is not connected to Discord. It goes out once Quillcast connects.";
const std::string couldNotConnect =
    "Could not connect to Discord. Is Discord running? Quillcast keeps trying.";
const std::string noAnswer =
    "The presence update failed: Discord did not answer. Quillcast closed the connection and connects again.";
const std::string noReason =
    "Discord refused the presence update: Discord gave no reason. Quillcast closed the "
    "connection and connects again.";
const std::string idRefused =
    "Discord refused the application ID 1234567890: Invalid Client ID (code 4000). Check "
    "the ID in Options; Quillcast keeps trying.";
const std::string activityRefused =
    "Discord refused the presence update: child \"activity\" fails because [...] "
    "(code 4000). Quillcast closed the connection and connects again.";

struct Sink {
    std::vector<std::string> messages;
    ErrorSink get()
    {
        return [this](const std::string& text) { messages.push_back(text); };
    }
};

PresenceActivity editing(const std::string& file)
{
    PresenceActivity activity;
    activity.details = "Editing " + file;
    activity.state = "Workspace: quillcast";
    activity.largeImage = "cpp";
    activity.startTime = 1700000000;
    return activity;
}

nlohmann::json sentActivity(const testing::ReceivedFrame& frame)
{
    return nlohmann::json::parse(frame.payload)["args"]["activity"];
}

class DiscordIpcClientTest : public ::testing::Test {
protected:
    bool connectClient() { return client.connect(clientId, sink.get()); }

    // Sends one command frame and returns the result.
    bool exchange(const std::string& payload = R"({"cmd":"SET_ACTIVITY","nonce":"111111"})")
    {
        return client.transact(Frame, payload, sink.get());
    }

    StandInDiscord discord{3};
    Sink sink;
    DiscordIpcClient client;
};

TEST_F(DiscordIpcClientTest, ConnectsToTheFirstServedIndexWithOneHandshakeFrame)
{
    StandInDiscord later(5);
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(client.pipeOpen());
    EXPECT_TRUE(sink.messages.empty());

    ASSERT_TRUE(discord.waitForFrames(1));
    const auto handshake = discord.frames().at(0);
    EXPECT_EQ(handshake.opcode, Handshake);
    EXPECT_EQ(handshake.payload, R"({"v":1,"client_id":"1234567890"})");
    EXPECT_EQ(handshake.length, handshake.payload.size());
    EXPECT_EQ(handshake.reads, 1);
    EXPECT_EQ(later.connectionCount(), 0u);
}

TEST(DiscordIpcClientAlone, ConnectFailsOnceWhenNoIndexIsServed)
{
    Sink sink;
    DiscordIpcClient client;
    EXPECT_FALSE(client.connect(clientId, sink.get()));
    EXPECT_EQ(sink.messages, std::vector<std::string>{couldNotConnect});
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_FALSE(client.transact(Frame, "{}", sink.get()));
    EXPECT_EQ(sink.messages.size(), 1u);
}

TEST_F(DiscordIpcClientTest, SendsHeaderAndPayloadLittleEndianInOneWrite)
{
    ASSERT_TRUE(connectClient());
    const std::string payload = "[" + std::string(298, '7') + "]";
    EXPECT_TRUE(client.transact(0x0201, payload, sink.get()));
    ASSERT_TRUE(discord.waitForFrames(2));
    const auto frame = discord.frames().at(1);
    EXPECT_EQ(frame.opcode, 0x0201u);
    EXPECT_EQ(frame.length, 300u);
    EXPECT_EQ(frame.payload, payload);
    EXPECT_EQ(frame.reads, 1);
}

struct HandshakeCase {
    const char* name;
    Reply reply;
    bool connects;
    std::vector<std::string> messages;
};

TEST_F(DiscordIpcClientTest, JudgesTheHandshakeReply)
{
    const std::vector<HandshakeCase> cases = {
        {"ready", Reply::ready(), true, {}},
        {"ready in pieces", Reply::ready().split(), true, {}},
        {"zero length", Reply::zeroLength(), true, {}},
        {"any other body", Reply::raw(1, "[]"), true, {}},
        {"close frame", Reply::close(4000, "Invalid Client ID"), false, {idRefused}},
        {"error event",
         Reply::error(4004, "Invalid API version"),
         false,
         {"Discord refused the application ID 1234567890: Invalid API version (code 4004). Check the ID in "
          "Options; Quillcast keeps trying."}},
        {"short header",
         Reply::shortHeader(),
         false,
         {"Could not connect to Discord: Discord did not answer. Quillcast keeps trying."}},
    };
    for (const HandshakeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        discord.script(testCase.reply);
        sink.messages.clear();
        EXPECT_EQ(connectClient(), testCase.connects);
        EXPECT_EQ(client.pipeOpen(), testCase.connects);
        EXPECT_EQ(sink.messages, testCase.messages);
    }
    EXPECT_EQ(discord.handshakeCount(), cases.size());
}

struct ExchangeCase {
    const char* name;
    Reply reply;
    bool result;
    std::string message; // what a failure reports
};

TEST_F(DiscordIpcClientTest, JudgesEachReplyOfAnExchange)
{
    std::string beyondLimit = std::string("\x01\x00\x00\x00", 4) + std::string("\x01\x00\x10\x00", 4);
    const std::vector<ExchangeCase> cases = {
        {"success", Reply::success(), true, ""},
        {"success in pieces", Reply::success().split(), true, ""},
        {"zero length", Reply::zeroLength(), true, ""},
        {"error event with data", Reply::error(4000, "child \"activity\" fails"), false,
         "Discord refused the presence update: child \"activity\" fails (code 4000). Quillcast closed the "
         "connection and connects again."},
        {"error event in pieces", Reply::error(4000, "child \"activity\" fails").split(), false,
         "Discord refused the presence update: child \"activity\" fails (code 4000). Quillcast closed the "
         "connection and connects again."},
        {"error event at top level", Reply::raw(1, R"({"evt":"ERROR","code":4000,"message":"Invalid"})"),
         false,
         "Discord refused the presence update: Invalid (code 4000). Quillcast closed the connection and "
         "connects again."},
        {"error event without members", Reply::raw(1, R"({"evt":"ERROR"})"), false, noReason},
        {"not JSON", Reply::notJson(), false,
         "The presence update failed: Discord's answer is not valid JSON. Quillcast closed the connection "
         "and connects again."},
        {"short body", Reply::shortBody(), false,
         "The presence update failed: Discord's answer broke off. Quillcast closed the connection and "
         "connects again."},
        {"short header", Reply::shortHeader(), false, noAnswer},
        {"length beyond 1 MiB", Reply::bytes(beyondLimit), false,
         "The presence update failed: Discord announced an answer larger than 1 MB. Quillcast closed the "
         "connection and connects again."},
        {"close frame", Reply::close(4000, "Invalid Client ID"), false,
         "Discord refused the presence update: Invalid Client ID (code 4000). Quillcast closed the "
         "connection and connects again."},
        {"close frame in pieces", Reply::close(4000, "Invalid Client ID").split(), false,
         "Discord refused the presence update: Invalid Client ID (code 4000). Quillcast closed the "
         "connection and connects again."},
        {"empty close frame", Reply::raw(2, ""), false, noReason},
        {"close frame that is not JSON", Reply::raw(2, "bye"), false, noReason},
    };
    for (const ExchangeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (!client.connected()) {
            ASSERT_TRUE(connectClient());
        }
        discord.script(testCase.reply);
        sink.messages.clear();
        EXPECT_EQ(exchange(), testCase.result);
        // Every failure drops the connection, whether or not the stream is still in step.
        EXPECT_EQ(client.pipeOpen(), testCase.result);
        EXPECT_EQ(client.connected(), testCase.result);
        ASSERT_EQ(sink.messages.size(), testCase.result ? 0u : 1u);
        if (!testCase.result) {
            EXPECT_EQ(sink.messages[0], testCase.message);
        }
    }
}

// Several Discords may serve pipes; whichever refuses the ID, that refusal is what the search
// reports, not a failure of another pipe nor a line that no Discord runs.
TEST_F(DiscordIpcClientTest, ASearchReportsDiscordsRefusalOfTheIdAlone)
{
    StandInDiscord later(5);
    for (const bool refusedFirst : {true, false}) {
        SCOPED_TRACE(refusedFirst ? "refused on the first pipe" : "refused on a later pipe");
        discord.script(refusedFirst ? Reply::close(4000, "Invalid Client ID") : Reply::shortHeader());
        later.script(refusedFirst ? Reply::shortHeader() : Reply::close(4000, "Invalid Client ID"));
        sink.messages.clear();
        EXPECT_FALSE(connectClient());
        EXPECT_EQ(sink.messages, std::vector<std::string>{idRefused});
    }
    EXPECT_EQ(discord.handshakeCount(), 2u);
    EXPECT_EQ(later.handshakeCount(), 2u);
}

// A reply that answers either the handshake or a command on a connected client.
enum class Answering { handshake, command };

struct HostileCase {
    const char* name;
    Answering answering;
    Reply reply;
    std::string message; // empty: the reply is accepted
};

// Far beyond any depth a recursive dump survives.
const std::string deep = std::string(10000, '[') + std::string(10000, ']');

class HostileReplyTest : public DiscordIpcClientTest {
protected:
    // Plays each case against a fresh or still open connection; a throw or a crash fails the
    // whole test, a refusal must close the pipe with the case's text alone.
    void play(const std::vector<HostileCase>& cases)
    {
        for (const HostileCase& testCase : cases) {
            SCOPED_TRACE(testCase.name);
            const bool accepted = testCase.message.empty();
            std::vector<std::string> expected;
            if (!accepted)
                expected.push_back(testCase.message);
            sink.messages.clear();
            if (testCase.answering == Answering::handshake) {
                discord.script(testCase.reply);
                EXPECT_EQ(connectClient(), accepted);
            } else {
                if (!client.connected()) {
                    ASSERT_TRUE(connectClient());
                }
                discord.script(testCase.reply);
                EXPECT_EQ(exchange(), accepted);
            }
            EXPECT_EQ(sink.messages, expected);
            EXPECT_EQ(client.pipeOpen(), accepted);
            EXPECT_EQ(client.connected(), accepted);
        }
    }
};

// The bodies themselves are judged without a pipe; here each kind of unreadable body drops
// the connection, on a command and on the handshake.
TEST_F(HostileReplyTest, AnUnreadableBodyIsRefusedAndClosesThePipe)
{
    play({
        {"nested deeper than 64 levels", Answering::command,
         Reply::raw(1, R"({"evt":null,"data":)" + deep + "}"),
         "The presence update failed: Discord's answer is nested deeper than 64 levels. Quillcast closed the "
         "connection and connects again."},
        {"a number beyond double", Answering::handshake,
         Reply::raw(1, R"({"cmd":"DISPATCH","data":{"user":{"username":"x"},"n":1e999},"evt":"READY"})"),
         "Could not connect to Discord: Discord's answer holds a number too large to read. Quillcast keeps "
         "trying."},
    });
}

// Only a frame or a close answers a frame: anything else leaves the stream out of step.
TEST_F(HostileReplyTest, AnOpcodeOtherThanFrameOrCloseFailsTheExchange)
{
    play({
        {"ping", Answering::command, Reply::raw(3, R"({"evt":null})"),
         "The presence update failed: Discord answered out of step, with a frame of kind 3. Quillcast closed "
         "the connection and connects again."},
        {"pong", Answering::command, Reply::raw(4, R"({"evt":null})"),
         "The presence update failed: Discord answered out of step, with a frame of kind 4. Quillcast closed "
         "the connection and connects again."},
        {"unknown", Answering::command, Reply::raw(7, R"({"evt":"READY"})"),
         "The presence update failed: Discord answered out of step, with a frame of kind 7. Quillcast closed "
         "the connection and connects again."},
        {"handshake opcode", Answering::command, Reply::raw(0, "{}"),
         "The presence update failed: Discord answered out of step, with a frame of kind 0. Quillcast closed "
         "the connection and connects again."},
        {"ping to the handshake", Answering::handshake, Reply::raw(3, "{}"),
         "Could not connect to Discord: Discord answered out of step, with a frame of kind 3. Quillcast "
         "keeps trying."},
        {"a frame", Answering::command, Reply::raw(1, R"({"evt":null})"), ""},
        {"a frame to the handshake", Answering::handshake, Reply::ready(), ""},
    });
}

TEST_F(HostileReplyTest, AnErrorKeepsAt512BytesOfEachMember)
{
    const std::string cut = std::string(509, 'm') + "...";
    const std::string longMessage = std::string(100000, 'm');
    play({
        {"error reply", Answering::command, Reply::error(4000, longMessage),
         "Discord refused the presence update: " + cut +
             " (code 4000). Quillcast closed the connection and connects again."},
        {"close frame", Answering::command, Reply::close(4000, longMessage),
         "Discord refused the presence update: " + cut +
             " (code 4000). Quillcast closed the connection and connects again."},
        {"close frame to the handshake", Answering::handshake, Reply::close(4000, longMessage),
         "Discord refused the application ID 1234567890: " + cut +
             " (code 4000). Check the ID in Options; Quillcast keeps trying."},
    });
}

TEST_F(DiscordIpcClientTest, AReplyLateBeyondTheTimeOutClosesThePipe)
{
    ASSERT_TRUE(connectClient());
    discord.script(Reply::delayed(4500));
    EXPECT_FALSE(exchange());
    EXPECT_EQ(sink.messages, std::vector<std::string>{noAnswer});
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_FALSE(client.connected());

    sink.messages.clear();
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(exchange());
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(DiscordIpcClientTest, AFailedWriteIsSilentAndClosesThePipe)
{
    ASSERT_TRUE(connectClient());
    discord.stop();
    EXPECT_FALSE(exchange());
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_FALSE(client.connected());

    discord.start();
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(exchange());
}

TEST_F(DiscordIpcClientTest, ConnectClosesAPipeLeftOpen)
{
    ASSERT_TRUE(connectClient());
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(discord.waitForOpenConnections(1));
    EXPECT_EQ(discord.connectionCount(), 2u);
}

TEST_F(DiscordIpcClientTest, SendActivitySendsTheCommandThatResendLastRepeats)
{
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(client.sendActivity(editing("main.cpp"), sink.get()));
    EXPECT_TRUE(client.resendLast(sink.get()));
    ASSERT_TRUE(discord.waitForFrames(3));
    const auto frames = discord.frames();
    EXPECT_EQ(frames[1].opcode, Frame);
    EXPECT_EQ(sentActivity(frames[1]), buildActivityJson(editing("main.cpp")));
    EXPECT_EQ(frames[2].payload, frames[1].payload);

    // A refused command still is the last one.
    discord.refuseEveryCommand(true);
    EXPECT_FALSE(client.sendActivity(editing("other.cpp"), sink.get()));
    EXPECT_EQ(sink.messages, std::vector<std::string>{activityRefused});
    EXPECT_FALSE(client.connected());
    discord.refuseEveryCommand(false);
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(client.resendLast(sink.get()));
    ASSERT_TRUE(discord.waitForFrames(6));
    EXPECT_EQ(discord.frames()[5].payload, discord.frames()[3].payload);
}

TEST(DiscordIpcClientAlone, SendActivityWhileNotConnectedSendsNothing)
{
    Sink sink;
    DiscordIpcClient client;
    EXPECT_FALSE(client.sendActivity(editing("main.cpp"), sink.get()));
    EXPECT_EQ(sink.messages, std::vector<std::string>{notConnected});
    EXPECT_FALSE(client.sendActivity(editing("x.cpp"), ErrorSink{}));
    // Nothing was sent, so there is nothing to repeat.
    EXPECT_TRUE(client.resendLast(sink.get()));
    EXPECT_EQ(sink.messages.size(), 1u);
}

TEST_F(DiscordIpcClientTest, TextThatIsNotUtf8IsSentAsReplacementCharacters)
{
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(client.sendActivity(editing("bad \xFF.cpp"), sink.get()));
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_TRUE(discord.waitForFrames(2));
    EXPECT_EQ(sentActivity(discord.frames().at(1))["details"], "Editing bad \xEF\xBF\xBD.cpp");
    EXPECT_TRUE(client.connected());
}

// "\xC3\xA9" is two bytes but one character to Discord, which refuses a details line that
// short with the whole activity and closes the pipe.
TEST_F(DiscordIpcClientTest, AOneCharacterDetailsLineIsLeftOutAndTheRestIsShown)
{
    ASSERT_TRUE(connectClient());
    for (const std::string details : {"\xC3\xA9", "\xE6\x97\xA5", "\xE2\x80\x8B", " \xE2\x82\xAC "}) {
        SCOPED_TRACE(details);
        PresenceActivity activity = editing("main.cpp");
        activity.details = details;
        EXPECT_TRUE(client.sendActivity(activity, sink.get()));
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_TRUE(client.connected());
    }
    ASSERT_TRUE(discord.waitForFrames(5));
    for (const testing::ReceivedFrame& frame : discord.frames()) {
        if (frame.opcode == Frame) {
            EXPECT_EQ(
                sentActivity(frame),
                nlohmann::json::parse(R"({"assets":{"large_image":"cpp"},"state":"Workspace: quillcast",)"
                                      R"("timestamps":{"start":1700000000}})"));
        }
    }
    EXPECT_EQ(discord.connectionCount(), 1u);
}

TEST_F(DiscordIpcClientTest, DisconnectClearsTheActivityAndClosesThePipe)
{
    ASSERT_TRUE(connectClient());
    ASSERT_TRUE(client.sendActivity(editing("main.cpp"), sink.get()));
    client.disconnect(sink.get());
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_FALSE(client.connected());
    ASSERT_TRUE(discord.waitForFrames(3));
    const auto clear = discord.frames().at(2);
    EXPECT_EQ(clear.opcode, Frame);
    EXPECT_TRUE(
        std::regex_match(clear.payload, std::regex(R"(\{"cmd":"SET_ACTIVITY","args":\{"pid":)" +
                                                   std::to_string(GetCurrentProcessId()) +
                                                   R"(,"activity":null\},"nonce":"[1-9][0-9]{5}"\})")))
        << clear.payload;

    client.disconnect(sink.get());
    EXPECT_EQ(discord.frameCount(), 3u);
    EXPECT_TRUE(sink.messages.empty());
}

// A number beyond double's range is valid JSON that the parser cannot hold: the reply is
// refused with the parser's text, and nothing escapes to the caller at unload.
TEST_F(DiscordIpcClientTest, DisconnectClosesThePipeEvenWhenTheReplyCannotBeRead)
{
    ASSERT_TRUE(connectClient());
    discord.script(Reply::raw(1, R"({"cmd":"SET_ACTIVITY","evt":null,"data":{"n":1e999}})"));
    EXPECT_NO_THROW(client.disconnect(sink.get()));
    EXPECT_EQ(sink.messages, std::vector<std::string>{
                                 "Clearing the presence failed: Discord's answer holds a number too large to "
                                 "read. Quillcast closed the connection, which clears the presence too."});
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_FALSE(client.connected());
}

// Discord drops the presence of a client whose pipe closes, so after a failed exchange
// nothing of the old presence stays on the profile although no clear command is sent.
TEST_F(DiscordIpcClientTest, DisconnectAfterAFailedExchangeSendsNothing)
{
    ASSERT_TRUE(connectClient());
    discord.script(Reply::error());
    EXPECT_FALSE(exchange());
    client.disconnect(sink.get());
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    EXPECT_EQ(discord.frameCount(), 2u);
}

// A Discord that stops answering cannot hold the clear command, and so the editor's
// shut-down, longer than the time given.
TEST_F(DiscordIpcClientTest, DisconnectGivesUpOnAHeldReplyAndClosesThePipe)
{
    ASSERT_TRUE(connectClient());
    discord.holdReplies();
    client.disconnect(sink.get(), 50);
    EXPECT_FALSE(client.pipeOpen());
    EXPECT_EQ(discord.heldReplyCount(), 1u);
    discord.releaseReplies();
    EXPECT_TRUE(discord.waitForOpenConnections(0));
}

TEST_F(DiscordIpcClientTest, DestructionClearsAConnectedActivityOnly)
{
    {
        DiscordIpcClient unused;
    }
    EXPECT_EQ(discord.connectionCount(), 0u);
    {
        DiscordIpcClient other;
        ASSERT_TRUE(other.connect(clientId, ErrorSink{}));
    }
    ASSERT_TRUE(discord.waitForFrames(2));
    EXPECT_EQ(sentActivity(discord.frames().at(1)), nullptr);
    EXPECT_TRUE(discord.waitForOpenConnections(0));
}

} // namespace
} // namespace quillcast
