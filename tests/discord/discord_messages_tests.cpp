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

TEST(BuildSetActivityPayload, RefusesTextThatIsNotUtf8)
{
    PresenceActivity activity;
    activity.details = "bad \xFF\xFE bytes";
    EXPECT_THROW(buildSetActivityPayload(activity), nlohmann::json::type_error);
}

} // namespace
} // namespace quillcast
