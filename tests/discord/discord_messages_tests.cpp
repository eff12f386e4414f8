#include "discord/discord_ipc_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The texts the client builds and the judging of reply bodies, without a pipe.
namespace quillcast {
namespace {

struct Sink {
    std::vector<std::string> messages;
    ErrorSink get()
    {
        return [this](const std::string& text) { messages.push_back(text); };
    }
};

TEST(BuildHandshake, WritesTheClientIdAsSignedDecimalInsideQuotes)
{
    EXPECT_EQ(DiscordIpcClient::buildHandshake(1234567890123456789),
              R"({"v":1,"client_id":"1234567890123456789"})");
    EXPECT_EQ(DiscordIpcClient::buildHandshake(0), R"({"v":1,"client_id":"0"})");
    EXPECT_EQ(DiscordIpcClient::buildHandshake(-42), R"({"v":1,"client_id":"-42"})");
    EXPECT_EQ(DiscordIpcClient::buildHandshake(std::numeric_limits<std::int64_t>::min()),
              R"({"v":1,"client_id":"-9223372036854775808"})");
}

struct ReplyCase {
    const char* body;
    bool accepted;
    const char* message; // the text handed to the sink, or null for none
};

TEST(CheckReply, JudgesReplyBodies)
{
    const std::vector<ReplyCase> cases = {
        {R"({"cmd":"SET_ACTIVITY","data":null,"evt":null,"nonce":"123456"})", true, nullptr},
        {R"({"evt":"READY"})", true, nullptr},
        {R"({"evt":"error"})", true, nullptr},
        {R"({"evt":5})", true, nullptr},
        {R"({"evt":null})", true, nullptr},
        {R"({"code":4000,"message":"no evt"})", true, nullptr},
        {R"(["ERROR"])", true, nullptr},
        {"42", true, nullptr},
        {R"({"evt":"ERROR","code":4000,"message":"Invalid"})", false, R"(Discord Error 4000: "Invalid")"},
        {R"({"evt":"ERROR"})", false, "Discord Error Unknown: Discord Error"},
        {R"({"evt":"ERROR","code":"E1"})", false, R"(Discord Error "E1": Discord Error)"},
        {R"({"evt":"ERROR","message":{"a":[1,2]}})", false, R"(Discord Error Unknown: {"a":[1,2]})"},
        // Discord's own error replies carry both inside "data".
        {R"({"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"activity\" fails"},"evt":"ERROR","nonce":"1"})",
         false, R"(Discord Error 4000: "child \"activity\" fails")"},
        {R"({"evt":"ERROR","code":1,"data":{"code":2,"message":"inner"}})", false,
         R"(Discord Error 1: "inner")"},
        {R"({"evt":"ERROR","message":"outer","data":{"code":2,"message":"inner"}})", false,
         R"(Discord Error 2: "outer")"},
        {R"({"evt":"ERROR","data":[{"code":2}]})", false, "Discord Error Unknown: Discord Error"},
        {R"({"evt":"ERROR","data":"code"})", false, "Discord Error Unknown: Discord Error"},
    };
    for (const ReplyCase& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        Sink sink;
        EXPECT_EQ(DiscordIpcClient::checkReply(testCase.body, sink.get()), testCase.accepted);
        if (testCase.message) {
            EXPECT_EQ(sink.messages, std::vector<std::string>{testCase.message});
        } else {
            EXPECT_TRUE(sink.messages.empty());
        }
    }
}

TEST(CheckReply, ReportsABodyThatIsNotJsonWithTheParserDescription)
{
    for (const char* body : {"this is not JSON", "{\"evt\":", ""}) {
        SCOPED_TRACE(body);
        Sink sink;
        EXPECT_FALSE(DiscordIpcClient::checkReply(body, sink.get()));
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].rfind("Failed to parse Discord response: ", 0), 0u);
        EXPECT_NE(sink.messages[0].find("parse error"), std::string::npos);
    }
    EXPECT_FALSE(DiscordIpcClient::checkReply("not JSON", ErrorSink{}));
}

TEST(MakeNonce, GivesSixDigitsFrom100000To999999)
{
    std::set<std::string> seen;
    for (int draw = 0; draw < 500; ++draw) {
        const std::string nonce = makeNonce();
        ASSERT_TRUE(std::regex_match(nonce, std::regex("[1-9][0-9]{5}"))) << nonce;
        seen.insert(nonce);
    }
    EXPECT_GT(seen.size(), 400u);
}

// Splits a built command into its text with the nonce replaced by N, and the nonce.
std::string withoutNonce(const std::string& command, std::string& nonce)
{
    const std::regex pattern(R"re("nonce":"([0-9]+)")re");
    std::smatch match;
    if (!std::regex_search(command, match, pattern))
        return command;
    nonce = match[1];
    return std::regex_replace(command, pattern, R"("nonce":"N")");
}

TEST(BuildSetActivityPayload, IsCompactAndSortedWithTheProcessIdAndAFreshNonce)
{
    PresenceActivity activity;
    activity.details = "Editing caf\xC3\xA9.cpp";
    activity.state = "Workspace: quillcast";
    activity.largeImage = "cpp";
    activity.startTime = 1700000000;
    const std::string pid = std::to_string(GetCurrentProcessId());

    std::string firstNonce;
    std::string secondNonce;
    const std::string first = withoutNonce(buildSetActivityPayload(activity), firstNonce);
    const std::string second = withoutNonce(buildSetActivityPayload(activity), secondNonce);
    EXPECT_EQ(first,
              "{\"args\":{\"activity\":{\"assets\":{\"large_image\":\"cpp\"},\"details\":\"Editing "
              "caf\xC3\xA9.cpp\",\"state\":\"Workspace: quillcast\",\"timestamps\":{\"start\":1700000000}},"
              "\"pid\":" +
                  pid + "},\"cmd\":\"SET_ACTIVITY\",\"nonce\":\"N\"}");
    EXPECT_EQ(second, first);
    EXPECT_EQ(firstNonce.size(), 6u);
    EXPECT_EQ(secondNonce.size(), 6u);

    std::string nonce;
    PresenceActivity nothingShown;
    nothingShown.state = "x";
    nothingShown.smallText = "y";
    EXPECT_EQ(withoutNonce(buildSetActivityPayload(nothingShown), nonce),
              R"({"args":{"activity":null,"pid":)" + pid + R"(},"cmd":"SET_ACTIVITY","nonce":"N"})");
}

TEST(BuildSetActivityPayload, RefusesTextThatIsNotUtf8)
{
    PresenceActivity activity;
    activity.details = "bad \xFF\xFE bytes";
    EXPECT_THROW(buildSetActivityPayload(activity), nlohmann::json::type_error);
}

} // namespace
} // namespace quillcast
