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
        {"an address of 256 once escaped", "https://example.org/" + std::string(233, 'p') + " ",
         "https://example.org/" + std::string(233, 'p') + "%20"},
        {"an address of 257 once escaped", "https://example.org/" + std::string(234, 'p') + " ",
         std::nullopt},
        {"an address in capitals", "HTTPS://example.org/p.png", "https://example.org/p.png"},
        {"an address over http", "http://example.org/p.png", std::nullopt},
        {"an address over http in capitals", "HTTP://example.org/p.png", std::nullopt},
        {"an address with user information", "https://me:secret@example.org/p.png", std::nullopt},
        {"an address without a host", "https://", std::nullopt},
        {"another scheme is a key", "mp:external/p.png", "mp:external/p.png"},
    };
    expectEachMemberKeptWithinItsLimits(members, cases);
}

const std::string link256 = "https://example.org/" + std::string(236, 'l');

// A text or picture and the link that goes beside it.
struct LinkedMember {
    const char* name;
    std::string PresenceActivity::*member;
    const char* memberWhere;
    std::string refused; // a value of the member that is left out
    std::string PresenceActivity::*link;
    const char* linkWhere;
};

// A link is an absolute http(s) address of at most 256 once escaped, and goes out only
// beside the member it links: on its own it would make nothing on the card a link.
TEST(BuildActivityJson, SendsEachLinkOnlyBesideItsMemberAndWithinItsLimits)
{
    const std::vector<LinkedMember> members = {
        {"details", &PresenceActivity::details, "/details", "x", &PresenceActivity::detailsUrl,
         "/details_url"},
        {"state", &PresenceActivity::state, "/state", " ", &PresenceActivity::stateUrl, "/state_url"},
        {"large picture", &PresenceActivity::largeImage, "/assets/large_image", "http://example.org/l.png",
         &PresenceActivity::largeUrl, "/assets/large_url"},
        {"small picture", &PresenceActivity::smallImage, "/assets/small_image", "",
         &PresenceActivity::smallUrl, "/assets/small_url"},
    };
    const std::vector<LimitCase> cases = {
        {"none", "", std::nullopt},
        {"256", link256, link256},
        {"257", link256 + "l", std::nullopt},
        {"256 once escaped", link256.substr(0, 253) + " ", link256.substr(0, 253) + "%20"},
        {"257 once escaped", link256.substr(0, 254) + " ", std::nullopt},
        {"over http", "http://example.org/d", "http://example.org/d"},
        {"scheme in capitals", "HTTP://example.org/d", "http://example.org/d"},
        {"non-ASCII text escaped", "https://example.org/caf\xC3\xA9", "https://example.org/caf%C3%A9"},
        {"not http", "ftp://example.org/d", std::nullopt},
        {"relative", "/d", std::nullopt},
        {"with user information", "https://me:secret@example.org/d", std::nullopt},
        {"not UTF-8", "https://example.org/caf\xE9", std::nullopt},
    };
    for (const LinkedMember& member : members) {
        for (const LimitCase& testCase : cases) {
            SCOPED_TRACE(std::string(member.name) + ": " + testCase.name);
            PresenceActivity activity;
            activity.startTime = 1700000000;
            activity.*member.member = "ab";
            activity.*member.link = testCase.text;
            nlohmann::json expected = {{"timestamps", {{"start", 1700000000}}}};
            expected[nlohmann::json::json_pointer(member.memberWhere)] = "ab";
            if (testCase.sent)
                expected[nlohmann::json::json_pointer(member.linkWhere)] = *testCase.sent;
            EXPECT_EQ(buildActivityJson(activity), expected);
        }
        for (const std::string& absent : {std::string(), member.refused}) {
            SCOPED_TRACE(std::string(member.name) + ": link without its member \"" + absent + "\"");
            PresenceActivity activity;
            activity.startTime = 1700000000;
            activity.*member.member = absent;
            activity.*member.link = link256;
            EXPECT_EQ(buildActivityJson(activity), nlohmann::json({{"timestamps", {{"start", 1700000000}}}}));
        }
    }
}

// What the member list shows after "Playing": the default, the application's name, goes
// unsaid as it always did; a member left out cannot be shown in its place.
TEST(BuildActivityJson, SaysWhatTheMemberListShowsOnlyBesideThatMember)
{
    struct Case {
        const char* name;
        StatusDisplay shown;
        std::string state;
        std::string details;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"the name", StatusDisplay::name, "on main", "Editing a.cpp",
         R"({"details":"Editing a.cpp","state":"on main"})"},
        {"the state", StatusDisplay::state, "on main", "Editing a.cpp",
         R"({"details":"Editing a.cpp","state":"on main","status_display_type":1})"},
        {"the details", StatusDisplay::details, "on main", "Editing a.cpp",
         R"({"details":"Editing a.cpp","state":"on main","status_display_type":2})"},
        {"the details alone", StatusDisplay::details, "", "Editing a.cpp",
         R"({"details":"Editing a.cpp","status_display_type":2})"},
        {"the state without one", StatusDisplay::state, "", "Editing a.cpp",
         R"({"details":"Editing a.cpp"})"},
        {"the state left out", StatusDisplay::state, "x", "Editing a.cpp", R"({"details":"Editing a.cpp"})"},
        {"the details left out", StatusDisplay::details, "on main", "  y  ", R"({"state":"on main"})"},
        {"the details of nothing", StatusDisplay::details, "", "", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresenceActivity activity;
        activity.statusDisplay = c.shown;
        activity.state = c.state;
        activity.details = c.details;
        EXPECT_EQ(buildActivityJson(activity).dump(), c.expected);
    }
}

// The repository button comes first when shown, then the user's own; Discord takes two in
// all, each label 1 to 32 UTF-16 units once trimmed, each address as a button's. A button
// Discord would refuse is left out and the next takes its place.
TEST(BuildActivityJson, SendsTheRepositoryButtonThenTheUsersOwnUpToTwo)
{
    struct Case {
        const char* name;
        bool showRepository;
        std::string repositoryUrl;
        std::vector<ActivityButton> buttons;
        std::string expected; // the "buttons" member; empty: none
    };
    const std::string repository = "https://example.org/r";
    const ActivityButton docs{"Docs", "https://docs.example.org"};
    const ActivityButton site{"Site", "http://example.org/site"};
    const ActivityButton chat{"Chat", "https://chat.example.org"};
    const std::vector<Case> cases = {
        {"none", false, repository, {}, ""},
        {"the user's own alone",
         false,
         repository,
         {docs},
         R"([{"label":"Docs","url":"https://docs.example.org"}])"},
        {"the repository's first",
         true,
         repository,
         {docs},
         R"([{"label":"View Repository","url":"https://example.org/r"},)"
         R"({"label":"Docs","url":"https://docs.example.org"}])"},
        {"the repository's counts towards two",
         true,
         repository,
         {docs, site},
         R"([{"label":"View Repository","url":"https://example.org/r"},)"
         R"({"label":"Docs","url":"https://docs.example.org"}])"},
        {"three of the user's",
         false,
         repository,
         {docs, site, chat},
         R"([{"label":"Docs","url":"https://docs.example.org"},{"label":"Site","url":"http://example.org/site"}])"},
        {"three, the second with a bad address",
         false,
         repository,
         {docs, {"Bad", "ssh://example.org/r"}, chat},
         R"([{"label":"Docs","url":"https://docs.example.org"},{"label":"Chat","url":"https://chat.example.org"}])"},
        {"three, the first with a bad label",
         false,
         repository,
         {{"", "https://e.org"}, site, chat},
         R"([{"label":"Site","url":"http://example.org/site"},{"label":"Chat","url":"https://chat.example.org"}])"},
        {"a repository address Discord refuses",
         true,
         "git@example.org:r.git",
         {docs, site},
         R"([{"label":"Docs","url":"https://docs.example.org"},{"label":"Site","url":"http://example.org/site"}])"},
        {"label of 32",
         false,
         repository,
         {{std::string(32, 'l'), "https://e.org"}},
         R"([{"label":"llllllllllllllllllllllllllllllll","url":"https://e.org"}])"},
        {"label of 33", false, repository, {{std::string(33, 'l'), "https://e.org"}}, ""},
        {"label of 33 once trimmed to 32",
         false,
         repository,
         {{std::string(32, 'l') + " ", "https://e.org"}},
         R"([{"label":"llllllllllllllllllllllllllllllll","url":"https://e.org"}])"},
        {"label of one",
         false,
         repository,
         {{"x", "https://e.org"}},
         R"([{"label":"x","url":"https://e.org"}])"},
        {"label of blanks", false, repository, {{" \t ", "https://e.org"}}, ""},
        {"labels of 32 and 33 in surrogate pairs",
         false,
         repository,
         {{repeated(grin, 16), "https://e.org"}, {repeated(grin, 16) + "x", "https://f.org"}},
         R"([{"label":")" + repeated(grin, 16) + R"(","url":"https://e.org"}])"},
        {"address escaped",
         false,
         repository,
         {{"Mine", "https://example.org/my repo"}},
         R"([{"label":"Mine","url":"https://example.org/my%20repo"}])"},
        {"address of 513", false, repository, {{"Mine", "https://example.org/" + std::string(493, 'p')}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresenceActivity activity;
        activity.state = "on main";
        activity.showRepositoryButton = c.showRepository;
        activity.repositoryUrl = c.repositoryUrl;
        activity.buttons = c.buttons;
        const std::string buttons = c.expected.empty() ? "" : R"("buttons":)" + c.expected + ",";
        EXPECT_EQ(buildActivityJson(activity).dump(), "{" + buttons + R"("state":"on main"})");
    }
}

TEST(BuildActivityJson, WritesTheWholeCard)
{
    PresenceActivity activity;
    activity.state = "Workspace: quillcast";
    activity.stateUrl = "https://example.org/quillcast";
    activity.details = "Editing main.cpp";
    activity.detailsUrl = "https://example.org/quillcast/blob/main/main.cpp";
    activity.statusDisplay = StatusDisplay::details;
    activity.largeImage = "https://example.org/cpp.png";
    activity.largeUrl = "https://isocpp.org";
    activity.largeText = "Editing a C++ file";
    activity.smallImage = "npp";
    activity.smallUrl = "https://notepad-plus-plus.org";
    activity.smallText = "Notepad++";
    activity.repositoryUrl = "https://example.org/quillcast";
    activity.showRepositoryButton = true;
    activity.buttons = {{"My site", "https://me.example.org"}};
    activity.startTime = 1700000000;
    EXPECT_EQ(
        buildActivityJson(activity).dump(),
        R"({"assets":{"large_image":"https://example.org/cpp.png","large_text":"Editing a C++ file",)"
        R"("large_url":"https://isocpp.org","small_image":"npp","small_text":"Notepad++",)"
        R"("small_url":"https://notepad-plus-plus.org"},)"
        R"("buttons":[{"label":"View Repository","url":"https://example.org/quillcast"},)"
        R"({"label":"My site","url":"https://me.example.org"}],)"
        R"("details":"Editing main.cpp","details_url":"https://example.org/quillcast/blob/main/main.cpp",)"
        R"("state":"Workspace: quillcast","state_url":"https://example.org/quillcast",)"
        R"("status_display_type":2,"timestamps":{"start":1700000000}})");
}

// Equality decides whether anything is sent, so a change to any member must count.
TEST(PresenceActivity, DiffersWhenAnyMemberDiffers)
{
    const std::vector<std::function<void(PresenceActivity&)>> changes = {
        [](PresenceActivity& a) { a.state = "s"; },
        [](PresenceActivity& a) { a.details = "d"; },
        [](PresenceActivity& a) { a.largeImage = "l"; },
        [](PresenceActivity& a) { a.largeText = "l"; },
        [](PresenceActivity& a) { a.smallImage = "s"; },
        [](PresenceActivity& a) { a.smallText = "s"; },
        [](PresenceActivity& a) { a.repositoryUrl = "r"; },
        [](PresenceActivity& a) { a.startTime = 1; },
        [](PresenceActivity& a) { a.endTime = 1; },
        [](PresenceActivity& a) { a.showRepositoryButton = true; },
        [](PresenceActivity& a) { a.detailsUrl = "u"; },
        [](PresenceActivity& a) { a.stateUrl = "u"; },
        [](PresenceActivity& a) { a.largeUrl = "u"; },
        [](PresenceActivity& a) { a.smallUrl = "u"; },
        [](PresenceActivity& a) { a.statusDisplay = StatusDisplay::state; },
        [](PresenceActivity& a) { a.statusDisplay = StatusDisplay::details; },
        [](PresenceActivity& a) { a.buttons = {{}}; },
        [](PresenceActivity& a) {
            a.buttons = {{"l", ""}};
        },
        [](PresenceActivity& a) {
            a.buttons = {{"", "u"}};
        },
    };
    for (std::size_t index = 0; index < changes.size(); ++index) {
        SCOPED_TRACE(index);
        PresenceActivity changed;
        changes[index](changed);
        EXPECT_NE(changed, PresenceActivity());
        EXPECT_EQ(changed, changed);
    }
}

} // namespace
} // namespace quillcast
