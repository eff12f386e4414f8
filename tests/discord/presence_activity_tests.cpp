#include "discord/presence_activity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillcast {
namespace {

using namespace std::string_literals;

struct JsonCase {
    const char* name;
    std::function<void(PresenceActivity&)> fill;
    const char* expected; // compact JSON text
};

PresenceActivity withButton(std::string url)
{
    PresenceActivity activity;
    activity.state = "on main";
    activity.showRepositoryButton = true;
    activity.repositoryUrl = std::move(url);
    return activity;
}

TEST(BuildActivityJson, WritesOnlyTheMembersThatPassTheirRules)
{
    const std::vector<JsonCase> cases = {
        {"empty activity", [](PresenceActivity&) {}, "null"},
        {"one-byte state", [](PresenceActivity& a) { a.state = "x"s; }, "null"},
        {"two-byte state", [](PresenceActivity& a) { a.state = "xy"; }, R"({"state":"xy"})"},
        {"one two-byte character", [](PresenceActivity& a) { a.details = "\xC3\xA9"; }, "null"},
        {"two two-byte characters", [](PresenceActivity& a) { a.details = "\xC3\xA9\xC3\xA9"; },
         "{\"details\":\"\xC3\xA9\xC3\xA9\"}"},
        {"one-byte images are written, one-byte texts are not",
         [](PresenceActivity& a) {
             a.largeImage = "c"s;
             a.largeText = "C"s;
             a.smallImage = "s"s;
             a.smallText = "S"s;
         },
         R"({"assets":{"large_image":"c","small_image":"s"}})"},
        {"only a large text", [](PresenceActivity& a) { a.largeText = "C++"; },
         R"({"assets":{"large_text":"C++"}})"},
        {"end without start", [](PresenceActivity& a) { a.endTime = 20; }, "null"},
        {"negative start", [](PresenceActivity& a) { a.startTime = -5; }, "null"},
        {"start and end",
         [](PresenceActivity& a) {
             a.startTime = 10;
             a.endTime = 20;
         },
         R"({"timestamps":{"end":20,"start":10}})"},
        {"button flag without address", [](PresenceActivity& a) { a.showRepositoryButton = true; }, "null"},
        {"address without button flag",
         [](PresenceActivity& a) { a.repositoryUrl = "https://example.org/r"; }, "null"},
        {"every member, sorted",
         [](PresenceActivity& a) {
             a.state = "Workspace: quillcast";
             a.details = "Editing main.cpp";
             a.largeImage = "cpp";
             a.largeText = "Editing a C++ file";
             a.smallImage = "npp";
             a.smallText = "Notepad++";
             a.repositoryUrl = "https://example.org/quillcast";
             a.showRepositoryButton = true;
             a.startTime = 1700000000;
             a.endTime = 1700003600;
         },
         R"({"assets":{"large_image":"cpp","large_text":"Editing a C++ file","small_image":"npp",)"
         R"("small_text":"Notepad++"},"buttons":[{"label":"View Repository","url":"https://example.org/quillcast"}],)"
         R"("details":"Editing main.cpp","state":"Workspace: quillcast",)"
         R"("timestamps":{"end":1700003600,"start":1700000000}})"},
    };
    for (const JsonCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PresenceActivity activity;
        testCase.fill(activity);
        EXPECT_EQ(buildActivityJson(activity).dump(), testCase.expected);
    }
}

// What Discord takes as a button's URL: an absolute http or https URI of at most 512
// characters. Text a browser would escape is escaped; an address that still cannot pass
// loses its button, and the rest of the activity stays.
TEST(BuildActivityJson, ShowsTheButtonOnlyForAnAddressDiscordTakes)
{
    struct Case {
        std::string url;
        std::optional<std::string> shown; // none: no button
    };
    const std::string prefix = "https://example.org/";
    const std::string longest = prefix + std::string(512 - prefix.size(), 'a');
    const std::string fullOnceEscaped = prefix + std::string(512 - prefix.size() - 3, 'a');
    const std::string sameAsGiven[] = {
        "https://example.org/r",
        "http://example.org/r",
        "https://example.org",
        "https://example.org:8443/r",
        "https://[2001:db8::1]:8443/r",
        "https://example.org/a%20b",
        "https://example.org/p;x=1/!$&'()*+,=:@~-._/q?x=/?#frag/?",
        longest,
    };
    std::vector<Case> cases;
    for (const std::string& url : sameAsGiven)
        cases.push_back({url, url});
    const std::vector<Case> changed = {
        {"HTTPS://example.org/r", "https://example.org/r"},
        {"https://example.org/my repo", "https://example.org/my%20repo"},
        {"https://example.org/caf\xC3\xA9", "https://example.org/caf%C3%A9"},
        {"https://example.org/\xE6\x97\xA5\xE6\x9C\xAC", "https://example.org/%E6%97%A5%E6%9C%AC"},
        {"https://b\xC3\xBC"
         "cher.example/r",
         "https://b%C3%BC"
         "cher.example/r"},
        {"https://example.org/100%", "https://example.org/100%25"},
        {"https://example.org/%zz", "https://example.org/%25zz"},
        {"https://example.org/a\"<>\\^`{|}[]b", "https://example.org/a%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5Db"},
        {"https://example.org/a\tb\x7F", "https://example.org/a%09b%7F"},
        {"https://example.org/r#a#b", "https://example.org/r#a%23b"},
        {fullOnceEscaped + " ", fullOnceEscaped + "%20"},
        {fullOnceEscaped + "a ", std::nullopt},
        {longest + "a", std::nullopt},
        {"ssh://git@example.org/r.git", std::nullopt},
        {"git://example.org/r.git", std::nullopt},
        {"file:///C:/repos/r", std::nullopt},
        {"C:\\repos\\r", std::nullopt},
        {"https:/example.org", std::nullopt},
        {"https://", std::nullopt},
        {"https:///r", std::nullopt},
        {"https://:443/r", std::nullopt},
        {"https://me:secret@example.org/r", std::nullopt},
        {"https://exa mple.org/r", std::nullopt},
        {"https://example.org\\r", std::nullopt},
        {"https://example.org:http/r", std::nullopt},
        {"https://example.org:65536/r", std::nullopt},
        {"https://[2001:db8::1/r", std::nullopt},
        {"https://[zz]/r", std::nullopt},
        {"https://example.org/caf\xE9", std::nullopt},
    };
    cases.insert(cases.end(), changed.begin(), changed.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string button =
            c.shown ? R"("buttons":[{"label":"View Repository","url":")" + *c.shown + "\"}]," : "";
        EXPECT_EQ(buildActivityJson(withButton(c.url)).dump(), "{" + button + R"("state":"on main"})");
    }
}

// One member of the activity and where it goes in the JSON.
struct Member {
    const char* name;
    std::string PresenceActivity::*field;
    const char* where;
};

struct LimitCase {
    const char* name;
    std::string text;
    std::optional<std::string> sent; // none: the member is left out
};

// Discord refuses the whole activity for one member outside its limits, counted as
// JavaScript counts (UTF-16 code units); such a member is left out and the rest goes.
void expectEachMemberKeptWithinItsLimits(const std::vector<Member>& members,
                                         const std::vector<LimitCase>& cases)
{
    for (const Member& member : members) {
        for (const LimitCase& testCase : cases) {
            SCOPED_TRACE(std::string(member.name) + ": " + testCase.name);
            PresenceActivity activity;
            activity.startTime = 1700000000;
            activity.*member.field = testCase.text;
            nlohmann::json expected = {{"timestamps", {{"start", 1700000000}}}};
            if (testCase.sent)
                expected[nlohmann::json::json_pointer(member.where)] = *testCase.sent;
            EXPECT_EQ(buildActivityJson(activity), expected);
        }
    }
}

std::string repeated(const std::string& text, std::size_t times)
{
    std::string result;
    for (std::size_t index = 0; index < times; ++index)
        result += text;
    return result;
}

const std::string eAcute = "\xC3\xA9";
const std::string sun = "\xE6\x97\xA5";
const std::string euro = "\xE2\x82\xAC";
const std::string grin = "\xF0\x9F\x98\x80"; // outside the BMP: a surrogate pair
const std::string zeroWidthSpace = "\xE2\x80\x8B";
const std::string ideographicSpace = "\xE3\x80\x80";

TEST(BuildActivityJson, KeepsEachTextBetween2And128Utf16UnitsAfterTrimmingBlanks)
{
    const std::vector<Member> members = {
        {"state", &PresenceActivity::state, "/state"},
        {"details", &PresenceActivity::details, "/details"},
        {"largeText", &PresenceActivity::largeText, "/assets/large_text"},
        {"smallText", &PresenceActivity::smallText, "/assets/small_text"},
    };
    const std::vector<LimitCase> cases = {
        {"one ASCII character", "x", std::nullopt},
        {"two ASCII characters", "xy", "xy"},
        {"e-acute, 2 bytes and 1 unit", eAcute, std::nullopt},
        {"a CJK character, 3 bytes and 1 unit", sun, std::nullopt},
        {"the euro sign", euro, std::nullopt},
        {"a lone zero-width space", zeroWidthSpace, std::nullopt},
        {"two non-ASCII characters", eAcute + sun, eAcute + sun},
        {"a surrogate pair counts 2", grin, grin},
        {"128 units", std::string(128, 'a'), std::string(128, 'a')},
        {"129 units", std::string(129, 'a'), std::nullopt},
        {"128 units in 256 bytes", repeated(eAcute, 128), repeated(eAcute, 128)},
        {"129 units in 258 bytes", repeated(eAcute, 129), std::nullopt},
        {"126 units and a surrogate pair", std::string(126, 'a') + grin, std::string(126, 'a') + grin},
        {"127 units and a surrogate pair", std::string(127, 'a') + grin, std::nullopt},
        {"spaces alone", "   ", std::nullopt},
        {"tabs and line ends alone", "\t\r\n\t", std::nullopt},
        {"ideographic spaces alone", ideographicSpace + ideographicSpace, std::nullopt},
        {"zero-width spaces alone", zeroWidthSpace + zeroWidthSpace, std::nullopt},
        {"blanks around a text go", "  " + ideographicSpace + "ab" + zeroWidthSpace + " \n", "ab"},
        {"blanks around one character leave it too short", " " + eAcute + " ", std::nullopt},
        {"blanks inside stay", "a" + ideographicSpace + "b", "a" + ideographicSpace + "b"},
        {"129 units once trimmed to 128", " " + std::string(128, 'a'), std::string(128, 'a')},
        {"a cut character is one replacement", "\xE6\x97", std::nullopt},
        {"an ill-formed byte counts as its replacement", "a\xFF", "a\xEF\xBF\xBD"},
    };
    expectEachMemberKeptWithinItsLimits(members, cases);
}

TEST(BuildActivityJson, KeepsEachPictureKeyBetween1And256Utf16Units)
{
    const std::vector<Member> members = {
        {"largeImage", &PresenceActivity::largeImage, "/assets/large_image"},
        {"smallImage", &PresenceActivity::smallImage, "/assets/small_image"},
    };
    const std::vector<LimitCase> cases = {
        {"empty", "", std::nullopt},
        {"one character", "c", "c"},
        {"256 units", std::string(256, 'k'), std::string(256, 'k')},
        {"257 units", std::string(257, 'k'), std::nullopt},
        {"256 units in 512 bytes", repeated(eAcute, 256), repeated(eAcute, 256)},
        {"128 surrogate pairs", repeated(grin, 128), repeated(grin, 128)},
        {"128 surrogate pairs and one more unit", repeated(grin, 128) + "k", std::nullopt},
        {"an address of 256", "https://example.org/" + std::string(236, 'p'),
         "https://example.org/" + std::string(236, 'p')},
        {"an address of 257", "https://example.org/" + std::string(237, 'p'), std::nullopt},
    };
    expectEachMemberKeptWithinItsLimits(members, cases);
}

} // namespace
} // namespace quillcast
