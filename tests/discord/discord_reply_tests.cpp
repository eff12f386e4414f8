#include "discord/discord_reply.h"

#include "util/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The judging of reply bodies, without a pipe.
namespace quillcast {
namespace {

const std::string parseFailure = "Failed to parse Discord response: ";
const std::string tooDeep = parseFailure + "nested deeper than 64 levels";
const std::string overflow =
    parseFailure + "[json.exception.out_of_range.406] number overflow parsing '1e999'";
const std::string unknownError = "Discord Error Unknown: Discord Error";

std::string nested(int levels, const std::string& inside = "")
{
    return std::string(levels, '[') + inside + std::string(levels, ']');
}

// Far beyond any depth a recursive dump survives.
const std::string deep = nested(10000);

std::string repeated(const std::string& text, int count)
{
    std::string result;
    for (int index = 0; index < count; ++index)
        result += text;
    return result;
}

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
         R"(Discord Error 4000: "Invalid")"},
        {"no members", R"({"evt":"ERROR"})", false, unknownError},
        {"code a string", R"({"evt":"ERROR","code":"E1"})", false, R"(Discord Error "E1": Discord Error)"},
        {"message an object", R"({"evt":"ERROR","message":{"a":[1,2]}})", false,
         R"(Discord Error Unknown: {"a":[1,2]})"},
        // Discord's own error replies carry both inside "data".
        {"members in data",
         R"({"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"activity\" fails"},"evt":"ERROR","nonce":"1"})",
         false, R"(Discord Error 4000: "child \"activity\" fails")"},
        {"top-level code wins", R"({"evt":"ERROR","code":1,"data":{"code":2,"message":"inner"}})", false,
         R"(Discord Error 1: "inner")"},
        {"top-level message wins", R"({"evt":"ERROR","message":"outer","data":{"code":2,"message":"inner"}})",
         false, R"(Discord Error 2: "outer")"},
        {"data an array", R"({"evt":"ERROR","data":[{"code":2}]})", false, unknownError},
        {"data a string", R"({"evt":"ERROR","data":"code"})", false, unknownError},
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
    }
}

TEST(CheckReply, RefusesABodyThatIsNotJsonWithTheParserDescription)
{
    for (const char* body : {"this is not JSON", "{\"evt\":", ""}) {
        SCOPED_TRACE(body);
        const ReplyVerdict verdict = checkReply(body);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_EQ(verdict.failure.rfind(parseFailure + "[json.exception.parse_error.", 0), 0u)
            << verdict.failure;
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

TEST(ErrorText, ReadsACloseFrameBody)
{
    const std::vector<TextCase> cases = {
        {"top-level members", R"({"code":4000,"message":"Invalid Client ID"})",
         R"(Discord Error 4000: "Invalid Client ID")"},
        {"members in data", R"({"data":{"code":4004,"message":"Invalid API version"}})",
         R"(Discord Error 4004: "Invalid API version")"},
        {"empty", "", unknownError},
        {"not JSON", "bye", unknownError},
        {"an array", "[4000]", unknownError},
        {"nested 10,000 levels", R"({"code":4000,"message":)" + deep + "}", unknownError},
        {"a number beyond double", R"({"code":1e999,"message":"x"})", unknownError},
        {"nested 64 levels", R"({"code":4000,"message":)" + nested(63) + "}",
         "Discord Error 4000: " + nested(63)},
    };
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(errorText(testCase.body), testCase.text);
    }
}

// A member is copied as its JSON text; a longer one keeps what fits of 512 bytes with the
// cut mark, ending on a character boundary.
TEST(ErrorText, CopiesAtMost512BytesOfEachMember)
{
    const std::string e = "\xC3\xA9";
    const std::string longMessage = std::string("a") + repeated(e, 1000);
    const std::string cutMessage = "\"a" + repeated(e, 253) + "...";
    const std::string longCode = "\"" + std::string(600, '7') + "\"";
    const std::string cutCode = "\"" + std::string(508, '7') + "...";
    const std::string exact = std::string(510, 'x');
    const std::vector<TextCase> cases = {
        {"long message", R"({"code":4000,"message":")" + longMessage + "\"}",
         "Discord Error 4000: " + cutMessage},
        {"long code", R"({"code":)" + longCode + R"(,"message":"m"})",
         "Discord Error " + cutCode + ": \"m\""},
        {"both long, inside data",
         R"({"data":{"code":)" + longCode + R"(,"message":")" + longMessage + "\"}}",
         "Discord Error " + cutCode + ": " + cutMessage},
        {"a member of exactly 512 bytes", R"({"code":1,"message":")" + exact + "\"}",
         "Discord Error 1: \"" + exact + "\""},
        {"one byte more", R"({"code":1,"message":")" + exact + "x\"}",
         "Discord Error 1: \"" + exact.substr(0, 508) + "..."},
    };
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string closeText = errorText(testCase.body);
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
