#include "discord/presence_activity.h"

#include <gtest/gtest.h>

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
        {"one two-byte character", [](PresenceActivity& a) { a.details = "\xC3\xA9"; },
         "{\"details\":\"\xC3\xA9\"}"},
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

} // namespace
} // namespace quillcast
