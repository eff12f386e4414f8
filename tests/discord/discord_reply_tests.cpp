#include "discord/discord_reply.h"

#include "repeated_text.h"
#include "util/messages.h"
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The judging of reply bodies, without a pipe.
namespace quillcast {
namespace {

using testing::repeated;

const std::string tooDeep = message::discordAnswerTooDeep(64);
const std::string overflow = message::discordAnswerNumberTooLarge;
const std::string noReason = message::discordGaveNoReason;

std::string reason(const std::string& code, const std::string& text)
{
    return message::discordReason(code, text);
}

// A body that is not accepted is either Discord's refusal or unreadable.
bool unreadable(const std::string& failure)
{
    return failure == tooDeep || failure == overflow || failure == message::discordAnswerNotJson;
}

std::string nested(int levels, const std::string& inside = "")
{
    return std::string(levels, '[') + inside + std::string(levels, ']');
}

// Far beyond any depth a recursive dump survives.
const std::string deep = nested(10000);

struct ReplyCase {
    const char* name;
    std::string body;
    bool accepted;
    std::string failure; // the text handed to the sink; empty when accepted
};

TEST(CheckReply, JudgesReplyBodies)
{
    const std::vector<ReplyCase> cases = {
        {"success", R"({"cmd":"SET_ACTIVITY","data":null,"evt":null,"nonce":"123456"})", true, ""},
        {"ready", R"({"evt":"READY"})", true, ""},
        {"lower-case error", R"({"evt":"error"})", true, ""},
        {"evt a number", R"({"evt":5})", true, ""},
        {"evt null", R"({"evt":null})", true, ""},
        {"no evt", R"({"code":4000,"message":"no evt"})", true, ""},
        {"array", R"(["ERROR"])", true, ""},
        {"number", "42", true, ""},
        {"top-level members", R"({"evt":"ERROR","code":4000,"message":"Invalid"})", false,
         reason("4000", "Invalid")},
        {"no members", R"({"evt":"ERROR"})", false, noReason},
        {"code a string", R"({"evt":"ERROR","code":"E1"})", false, reason("E1", noReason)},
        {"message an object", R"({"evt":"ERROR","message":{"a":[1,2]}})", false, R"({"a":[1,2]})"},
        // Discord's own error replies carry both inside "data".
        {"members in data",
         R"({"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"activity\" fails"},"evt":"ERROR","nonce":"1"})",
         false, reason("4000", R"(child "activity" fails)")},
        {"top-level code wins", R"({"evt":"ERROR","code":1,"data":{"code":2,"message":"inner"}})", false,
         reason("1", "inner")},
        {"top-level message wins", R"({"evt":"ERROR","message":"outer","data":{"code":2,"message":"inner"}})",
         false, reason("2", "outer")},
        {"data an array", R"({"evt":"ERROR","data":[{"code":2}]})", false, noReason},
        {"data a string", R"({"evt":"ERROR","data":"code"})", false, noReason},
        // Valid JSON that nlohmann cannot hold: refused like any unreadable body.
        {"a number beyond double", R"({"cmd":"SET_ACTIVITY","evt":null,"data":{"n":1e999}})", false,
         overflow},
        {"a number beyond double in an error event", R"({"evt":"ERROR","data":{"code":1e999,"message":"x"}})",
         false, overflow},
        {"the largest double", R"({"evt":null,"data":{"n":1.7e308}})", true, ""},
    };
    for (const ReplyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const ReplyVerdict verdict = checkReply(testCase.body);
        EXPECT_EQ(verdict.accepted, testCase.accepted);
        EXPECT_EQ(verdict.failure, testCase.failure);
        EXPECT_EQ(verdict.refusedByDiscord, !testCase.accepted && !unreadable(testCase.failure));
    }
}

TEST(CheckReply, RefusesABodyThatIsNotJsonInPlainWords)
{
    for (const char* body : {"this is not JSON", "{\"evt\":", ""}) {
        SCOPED_TRACE(body);
        const ReplyVerdict verdict = checkReply(body);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_FALSE(verdict.refusedByDiscord);
        EXPECT_EQ(verdict.failure, message::discordAnswerNotJson);
    }
}

// The depth is counted on the bytes, so what sits inside strings must not count.
TEST(CheckReply, RefusesNestingDeeperThan64LevelsCountedOutsideStrings)
{
    const std::vector<ReplyCase> cases = {
        {"64 arrays", nested(64), true, ""},
        {"65 arrays", nested(65), false, tooDeep},
        {"64 levels of objects and arrays", repeated(R"({"a":[)", 32) + repeated("]}", 32), true, ""},
        {"65 levels of objects and arrays", repeated(R"({"a":[)", 32) + "{}" + repeated("]}", 32), false,
         tooDeep},
        {"brackets inside a string", R"({"s":")" + std::string(100, '[') + R"("})", true, ""},
        {"brackets after an escaped quote", R"({"s":"\")" + std::string(100, '{') + R"("})", true, ""},
        {"an escaped backslash ends before the quote", nested(1, std::string(R"("\\",)") + nested(64)), false,
         tooDeep},
        {"siblings do not add up", nested(1, nested(63) + "," + nested(63)), true, ""},
        {"deep error event", R"({"evt":"ERROR","data":{"code":4000,"message":)" + deep + "}}", false,
         tooDeep},
    };
    for (const ReplyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const ReplyVerdict verdict = checkReply(testCase.body);
        EXPECT_EQ(verdict.accepted, testCase.accepted);
        EXPECT_EQ(verdict.failure, testCase.failure);
    }
}

struct TextCase {
    const char* name;
    std::string body;
    std::string text;
};

TEST(RefusalReason, ReadsACloseFrameBody)
{
    const std::vector<TextCase> cases = {
        {"top-level members", R"({"code":4000,"message":"Invalid Client ID"})",
         reason("4000", "Invalid Client ID")},
        {"members in data", R"({"data":{"code":4004,"message":"Invalid API version"}})",
         reason("4004", "Invalid API version")},
        {"empty", "", noReason},
        {"not JSON", "bye", noReason},
        {"an array", "[4000]", noReason},
        {"nested 10,000 levels", R"({"code":4000,"message":)" + deep + "}", noReason},
        {"a number beyond double", R"({"code":1e999,"message":"x"})", noReason},
        {"nested 64 levels", R"({"code":4000,"message":)" + nested(63) + "}", reason("4000", nested(63))},
    };
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(refusalReason(testCase.body), testCase.text);
    }
}

// A member is copied as its text (anything but a text as its JSON); a longer one keeps what
// fits of 512 bytes with the cut mark, ending on a character boundary.
TEST(RefusalReason, CopiesAtMost512BytesOfEachMember)
{
    const std::string e = "\xC3\xA9";
    const std::string longMessage = std::string("a") + repeated(e, 1000);
    const std::string cutMessage = std::string("a") + repeated(e, 254) + "...";
    const std::string longCode = std::string(600, '7');
    const std::string cutCode = std::string(509, '7') + "...";
    const std::string exact = std::string(512, 'x');
    const std::vector<TextCase> cases = {
        {"long message", R"({"code":4000,"message":")" + longMessage + "\"}", reason("4000", cutMessage)},
        {"long code", R"({"code":")" + longCode + R"(","message":"m"})", reason(cutCode, "m")},
        {"both long, inside data",
         R"({"data":{"code":")" + longCode + R"(","message":")" + longMessage + "\"}}",
         reason(cutCode, cutMessage)},
        {"a member of exactly 512 bytes", R"({"code":1,"message":")" + exact + "\"}", reason("1", exact)},
        {"one byte more", R"({"code":1,"message":")" + exact + "x\"}",
         reason("1", exact.substr(0, 509) + "...")},
    };
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string closeText = refusalReason(testCase.body);
        EXPECT_EQ(closeText, testCase.text);
        EXPECT_TRUE(isValidUtf8(closeText));
        const std::string event = testCase.body.substr(0, testCase.body.size() - 1) + R"(,"evt":"ERROR"})";
        EXPECT_EQ(checkReply(event).failure, testCase.text);
    }
}

TEST(ReadyUserName, TakesTheUserNameOfAReadyReplyOrNothing)
{
    const std::string ready = R"({"cmd":"DISPATCH","data":{"v":1,"user":{"id":"1","username":)";
    const std::string end = R"(}},"evt":"READY","nonce":null})";
    const std::string euro = "\xE2\x82\xAC";
    const std::string longName = std::string("n") + repeated(euro, 300);
    const std::vector<TextCase> cases = {
        {"a name", ready + R"("stand-in")" + end, "stand-in"},
        {"a name with non-ASCII text", ready + "\"caf\xC3\xA9\"" + end, "caf\xC3\xA9"},
        {"a long name is cut", ready + "\"" + longName + "\"" + end,
         std::string("n") + repeated(euro, 169) + "..."},
        {"the name a number", ready + "42" + end, ""},
        {"no user", R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY"})", ""},
        {"data an array", R"({"data":[{"user":{"username":"x"}}]})", ""},
        {"not JSON", "READY", ""},
        {"nested 10,000 levels", ready + R"("x","deep":)" + deep + end, ""},
        {"a number beyond double", ready + R"("x","n":1e999)" + end, ""},
    };
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(readyUserName(testCase.body), testCase.text);
    }
}

} // namespace
} // namespace quillcast
