/*
 * Runs literal byte sequences through the conversions between UTF-8 and wide text and through the
 * functions that check, cut, repair and trim UTF-8. One notion of a well-formed character ties the
 * tables together: what the check rejects, the repair replaces with U+FFFD and the trimming leaves
 * in place. Lengths are counted in bytes when cutting and in UTF-16 units when measuring, so the
 * same text has a different size in each table.
 */
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast {
namespace {

TEST(Unicode, RoundTripsNonAsciiTextBetweenUtf8AndWide)
{
    // Characters of one, two, three and four bytes; the last needs a surrogate pair in wide text,
    // where a conversion unit by unit would break it.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::wstring wide = toWide(utf8);
    EXPECT_EQ(wide, L"caf\u00E9 \u20AC \U0001F600");
    EXPECT_EQ(toUtf8(wide), utf8);
    EXPECT_EQ(pathToUtf8(pathFromUtf8(utf8)), utf8);
    EXPECT_TRUE(toUtf8(L"").empty());
}

// The name is what a failure shows, since many of the texts are not printable.
struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

TEST(IsValidUtf8, AcceptsWellFormedTextOnly)
{
    // The text with a NUL passes its length, because a plain literal would end at the NUL and test
    // only "a". The edges are U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+10000 and U+10FFFF: the
    // first and last characters beside each limit that the rejected cases then step over.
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
    // The limit is in bytes and a character that does not fit whole is left out. "a" with a
    // four-byte character and "z" is six bytes: a limit of 4 falls inside the character and gives
    // "a", a limit of 5 takes it in. If the first character is already too long, the prefix is
    // empty.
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

struct ReplacedCase {
    const char* name;
    std::string text;
    std::string valid;
    std::size_t utf16Units;
};

// One U+FFFD for each part that cannot be read on, as the JSON writer replaces them: what
// JavaScript then counts is the text as Discord receives it.
TEST(ToValidUtf8, ReplacesEachIllFormedPartOnceAndUtf16LengthCountsTheResult)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // A sequence that begins well but is cut short counts as one part, so E6 97 becomes a single
    // U+FFFD. Where the second byte can't follow the lead, each byte is its own part: ED A0 80
    // gives three and F4 90 80 80 gives four.
    const std::vector<ReplacedCase> cases = {
        {"empty", "", "", 0},
        {"ASCII", "ab", "ab", 2},
        {"two-byte character counts 1", "\xC3\xA9", "\xC3\xA9", 1},
        {"three-byte character counts 1", "\xE6\x97\xA5", "\xE6\x97\xA5", 1},
        {"four-byte character is a surrogate pair", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 2},
        {"lone continuation", "a\x80z", "a" + fffd + "z", 3},
        {"two lone continuations", "\x80\xBF", fffd + fffd, 2},
        {"cut short at the end", "caf\xE6\x97", "caf" + fffd, 4},
        {"cut short before ASCII", "\xE2\x82z", fffd + "z", 2},
        {"cut four-byte sequence", "\xF0\x9F\x98", fffd, 1},
        {"overlong lead", "\xC0\xAF", fffd + fffd, 2},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd, 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, 4},
        {"ANSI e-acute", "caf\xE9", "caf" + fffd, 4},
    };
    for (const ReplacedCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(toValidUtf8(testCase.text), testCase.valid);
        // The length has to be the same for the raw and the repaired text, so callers may measure
        // before repairing. The wide string's size is an independent count, as wchar_t is one
        // UTF-16 unit on Windows.
        EXPECT_EQ(utf16Length(testCase.text), testCase.utf16Units);
        EXPECT_EQ(utf16Length(testCase.valid), testCase.utf16Units);
        EXPECT_EQ(toWide(testCase.valid).size(), testCase.utf16Units);
    }
}

struct TrimCase {
    const char* name;
    std::string text;
    std::string trimmed;
};

TEST(TrimBlanks, DropsWhiteSpaceAndZeroWidthCharactersAtEitherEndOnly)
{
    const std::string ideographicSpace = "\xE3\x80\x80";
    const std::string zeroWidthSpace = "\xE2\x80\x8B";
    const std::string noBreakSpace = "\xC2\xA0";
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    // Trimming goes by whole characters, not bytes. E3 80 is the start of an ideographic space but
    // no complete one, so it stays, and blanks between letters are kept.
    const std::vector<TrimCase> cases = {
        {"empty", "", ""},
        {"nothing to trim", "a b", "a b"},
        {"ASCII blanks", " \t\r\n\v\fa b \t\r\n", "a b"},
        {"Unicode spaces", ideographicSpace + noBreakSpace + "a" + "\xE2\x80\xA8" + "\xE2\x80\x83", "a"},
        {"zero-width characters", zeroWidthSpace + byteOrderMark + "a" + "\xE2\x81\xA0" + "\xE2\x80\x8D",
         "a"},
        {"blanks alone", " " + ideographicSpace + zeroWidthSpace + "\t", ""},
        {"inside stays", "a" + ideographicSpace + zeroWidthSpace + "b",
         "a" + ideographicSpace + zeroWidthSpace + "b"},
        {"letters next to spaces", "\xC3\xA9 ", "\xC3\xA9"},
        {"an ill-formed byte is no blank", " \xFF ", "\xFF"},
        {"a cut sequence is no blank", " \xE3\x80", "\xE3\x80"},
    };
    for (const TrimCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(trimBlanks(testCase.text), testCase.trimmed);
    }
}

} // namespace
} // namespace quillcast
