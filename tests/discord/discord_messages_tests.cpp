#include "discord/discord_ipc_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The texts the client builds, without a pipe.
namespace quillcast {
namespace {

TEST(BuildHandshake, WritesTheClientIdAsSignedDecimalInsideQuotes)
{
    EXPECT_EQ(DiscordIpcClient::buildHandshake(1234567890123456789),
              R"({"v":1,"client_id":"1234567890123456789"})");
    EXPECT_EQ(DiscordIpcClient::buildHandshake(0), R"({"v":1,"client_id":"0"})");
    EXPECT_EQ(DiscordIpcClient::buildHandshake(-42), R"({"v":1,"client_id":"-42"})");
    EXPECT_EQ(DiscordIpcClient::buildHandshake(std::numeric_limits<std::int64_t>::min()),
              R"({"v":1,"client_id":"-9223372036854775808"})");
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

struct InvalidTextCase {
    const char* field;
    std::function<void(PresenceActivity&, const std::string&)> fill;
    nlohmann::json::json_pointer where; // in the activity
    bool kept;                          // false: the member is left out
};

// The command is always built: text that is not UTF-8 reaches Discord as U+FFFD, and an
// address that is not UTF-8 (a button's, a link's, a picture's) is left out.
TEST(BuildSetActivityPayload, ReplacesInvalidUtf8InEveryText)
{
    const std::string bad = "ab\xFF"
                            "c\xC3";
    const std::string replaced = "ab\xEF\xBF\xBD"
                                 "c\xEF\xBF\xBD";
    const std::vector<InvalidTextCase> cases = {
        {"state", [](PresenceActivity& a, const std::string& t) { a.state = t; }, "/state"_json_pointer,
         true},
        {"details", [](PresenceActivity& a, const std::string& t) { a.details = t; }, "/details"_json_pointer,
         true},
        {"largeImage", [](PresenceActivity& a, const std::string& t) { a.largeImage = t; },
         "/assets/large_image"_json_pointer, true},
        {"largeText", [](PresenceActivity& a, const std::string& t) { a.largeText = t; },
         "/assets/large_text"_json_pointer, true},
        {"smallImage", [](PresenceActivity& a, const std::string& t) { a.smallImage = t; },
         "/assets/small_image"_json_pointer, true},
        {"smallText", [](PresenceActivity& a, const std::string& t) { a.smallText = t; },
         "/assets/small_text"_json_pointer, true},
        {"repositoryUrl",
         [](PresenceActivity& a, const std::string& t) {
             a.showRepositoryButton = true;
             a.repositoryUrl = "https://example.org/" + t;
         },
         "/buttons"_json_pointer, false},
        {"detailsUrl",
         [](PresenceActivity& a, const std::string& t) {
             a.details = "Editing";
             a.detailsUrl = "https://example.org/" + t;
         },
         "/details_url"_json_pointer, false},
        {"stateUrl",
         [](PresenceActivity& a, const std::string& t) {
             a.state = "on main";
             a.stateUrl = "https://example.org/" + t;
         },
         "/state_url"_json_pointer, false},
        {"largeUrl",
         [](PresenceActivity& a, const std::string& t) {
             a.largeImage = "cpp";
             a.largeUrl = "https://example.org/" + t;
         },
         "/assets/large_url"_json_pointer, false},
        {"smallUrl",
         [](PresenceActivity& a, const std::string& t) {
             a.smallImage = "npp";
             a.smallUrl = "https://example.org/" + t;
         },
         "/assets/small_url"_json_pointer, false},
        {"largeImage as an address",
         [](PresenceActivity& a, const std::string& t) { a.largeImage = "https://example.org/" + t; },
         "/assets/large_image"_json_pointer, false},
        {"button label",
         [](PresenceActivity& a, const std::string& t) {
             a.buttons = {{t, "https://example.org"}};
         },
         "/buttons/0/label"_json_pointer, true},
        {"button url",
         [](PresenceActivity& a, const std::string& t) {
             a.buttons = {{"Docs", "https://example.org/" + t}};
         },
         "/buttons"_json_pointer, false},
    };
    for (const InvalidTextCase& testCase : cases) {
        SCOPED_TRACE(testCase.field);
        PresenceActivity activity;
        activity.startTime = 1700000000;
        testCase.fill(activity, bad);
        std::string payload;
        ASSERT_NO_THROW(payload = buildSetActivityPayload(activity));
        // The strict parser refuses invalid UTF-8, so parsing checks the whole text.
        nlohmann::json command;
        ASSERT_NO_THROW(command = nlohmann::json::parse(payload)) << payload;
        const nlohmann::json& sent = command["args"]["activity"];
        if (!testCase.kept) {
            EXPECT_FALSE(sent.contains(testCase.where)) << payload;
        } else {
            ASSERT_TRUE(sent.contains(testCase.where)) << payload;
            EXPECT_EQ(sent[testCase.where], replaced);
        }
        EXPECT_EQ(sent["timestamps"]["start"], 1700000000);
    }
}

} // namespace
} // namespace quillcast
