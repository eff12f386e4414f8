#include "discord/presence_activity.h"

#include <gtest/gtest.h>

#include <functional>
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

TEST(BuildActivityJson, ShowsTheButtonOnlyForUtf8WebAddressesOfAtMost512Bytes)
{
    const std::string prefix = "https://example.org/";
    const std::string longest = prefix + std::string(512 - prefix.size(), 'a');
    for (const std::string& url :
         {std::string("https://example.org/r"), std::string("http://example.org/r"), longest}) {
        SCOPED_TRACE(url);
        const auto json = buildActivityJson(withButton(url));
        ASSERT_TRUE(json.contains("buttons"));
        EXPECT_EQ(json["buttons"].dump(), R"([{"label":"View Repository","url":")" + url + "\"}]");
    }
    for (const std::string& url :
         {std::string("ssh://git@example.org/r.git"), std::string("git://example.org/r.git"),
          std::string("file:///C:/repos/r"), std::string("C:\\repos\\r"),
          std::string("HTTPS://example.org/r"), std::string("https:/example.org"), longest + "a",
          std::string("https://example.org/caf\xE9")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(buildActivityJson(withButton(url)).dump(), R"({"state":"on main"})");
    }
}

TEST(PresenceActivity, EqualOnlyWhenEveryFieldIsEqual)
{
    PresenceActivity base;
    base.state = "s";
    base.details = "d";
    base.largeImage = "li";
    base.largeText = "lt";
    base.smallImage = "si";
    base.smallText = "st";
    base.repositoryUrl = "https://example.org";
    base.startTime = 100;
    base.endTime = 200;
    base.showRepositoryButton = true;

    const std::vector<std::function<void(PresenceActivity&)>> changes = {
        [](PresenceActivity& a) { a.state += "x"; },
        [](PresenceActivity& a) { a.details += "x"; },
        [](PresenceActivity& a) { a.largeImage += "x"; },
        [](PresenceActivity& a) { a.largeText += "x"; },
        [](PresenceActivity& a) { a.smallImage += "x"; },
        [](PresenceActivity& a) { a.smallText += "x"; },
        [](PresenceActivity& a) { a.repositoryUrl += "x"; },
        [](PresenceActivity& a) { ++a.startTime; },
        [](PresenceActivity& a) { ++a.endTime; },
        [](PresenceActivity& a) { a.showRepositoryButton = false; },
    };
    PresenceActivity copy = base;
    EXPECT_EQ(copy, base);
    for (std::size_t index = 0; index < changes.size(); ++index) {
        SCOPED_TRACE(index);
        PresenceActivity changed = base;
        changes[index](changed);
        EXPECT_NE(changed, base);
    }
}

} // namespace
} // namespace quillcast
