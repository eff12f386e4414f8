#include "util/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast {
namespace {

TEST(Unicode, RoundTripsNonAsciiTextBetweenUtf8AndWide)
{
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::wstring wide = toWide(utf8);
    EXPECT_EQ(wide, L"caf\u00E9 \u20AC \U0001F600");
    EXPECT_EQ(toUtf8(wide), utf8);
    EXPECT_EQ(pathToUtf8(pathFromUtf8(utf8)), utf8);
    EXPECT_TRUE(toUtf8(L"").empty());
}

struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

TEST(IsValidUtf8, AcceptsWellFormedTextOnly)
{
    const std::vector<Utf8Case> cases = {
        {"empty", "", true},
        {"ASCII with NUL", std::string("a\0b", 3), true},
        {"each length", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"edges of the ranges",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"lone continuation", "a\x80", false},
        {"lead C0 (overlong)", "\xC0\xAF", false},
        {"lead C1 (overlong)", "\xC1\xBF", false},
        {"three-byte overlong", "\xE0\x9F\xBF", false},
        {"four-byte overlong", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lead FF", "\xFF", false},
        {"cut short at the end", "caf\xC3", false},
        {"cut short before ASCII", "\xE2\x82z", false},
        {"ANSI e-acute", "caf\xE9", false},
    };
    for (const Utf8Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isValidUtf8(testCase.text), testCase.valid);
    }
}

struct PrefixCase {
    std::string text;
    std::size_t maxBytes;
    std::string prefix;
};

TEST(Utf8Prefix, CutsOnlyBetweenCharacters)
{
    const std::vector<PrefixCase> cases = {
        {"abc", 3, "abc"},
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"a\xC3\xA9", 2, "a"},
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"a\xE2\x82\xAC", 3, "a"},
        {"a\xF0\x9F\x98\x80z", 4, "a"},
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
        {"\xC3\xA9", 1, ""},
    };
    for (const PrefixCase& testCase : cases) {
        SCOPED_TRACE(testCase.text + " / " + std::to_string(testCase.maxBytes));
        EXPECT_EQ(utf8Prefix(testCase.text, testCase.maxBytes), testCase.prefix);
    }
}

} // namespace
} // namespace quillcast
