/*
 * Checks that GitConfig reads configuration text the way git does. Both tests walk a table: a
 * row's text is parsed into a fresh GitConfig, one setting is looked up in it, and the answer is
 * compared with the row's, so rows share no state. firstValue gives the first setting of a key as
 * text, while boolean lets the last one win and falls back on the caller's default.
 */
#include "workspace/git_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillcast {
namespace {

struct ValueCase {
    const char* what;
    // The whole text of a configuration file with its own line ends, so a row can use CR LF or
    // leave out the last line end.
    std::string config;
    const char* section;
    const char* subsection;
    const char* key;
    // std::nullopt stands for no value to report: the key is absent, stands without =, or a syntax
    // error has voided the whole file.
    std::optional<std::string> value;
};

TEST(GitConfig, ReadsValuesAsGitDoes)
{
    // Begins with a good setting, so the rows that append a broken line show that bare, though it
    // comes before the error, is lost too. A key ahead of the first section costs only itself:
    // bare still reads as false there.
    const std::string core = "[core]\n\tbare = false\n";
    // C++ escapes come on top of git's. In the continued line the parser sees a, a backslash, a
    // line end and b, and joins them to ab.
    const ValueCase cases[] = {
        {"plain", core, "core", "", "bare", "false"},
        {"section and key without case", "[CORE]\n\tBare = x\n", "core", "", "BARE", "x"},
        {"subsection as written", "[remote \"Origin\"]\n\turl = x\n", "remote", "origin", "url",
         std::nullopt},
        {"subsection as written", "[remote \"Origin\"]\n\turl = x\n", "remote", "Origin", "url", "x"},
        {"old dotted subsection without case", "[remote.Origin]\n\turl = x\n", "remote", "origin", "url",
         "x"},
        {"subsection escapes", "[remote \"a\\\"b\\\\c\"]\n\turl = x\n", "remote", "a\"b\\c", "url", "x"},
        {"indented header", "  [core]\n  key = 1\n", "core", "", "key", "1"},
        {"no blanks around =", "[core]\nkey=1\n", "core", "", "key", "1"},
        {"blanks and tabs around =", "[core]\nkey \t=\t 1 \t\n", "core", "", "key", "1"},
        {"blanks inside are kept", "[core]\nkey = a  b\n", "core", "", "key", "a  b"},
        {"CR LF", "[core]\r\n\tkey = 1\r\n", "core", "", "key", "1"},
        {"no line end at the end", "[core]\n\tkey = 1", "core", "", "key", "1"},
        {"comments", "# top\n; top\n[core] # here\n\tkey = 1 ; note\n\tother = 2 # note\n", "core", "", "key",
         "1"},
        {"comment bytes inside quotes", "[core]\n\tkey = \"a ; b # c\"\n", "core", "", "key", "a ; b # c"},
        {"quotes around a part", "[core]\n\tkey = a\" b \"c\n", "core", "", "key", "a b c"},
        {"escapes", "[core]\n\tkey = \"\\t\\n\\\\\\\"\"\n", "core", "", "key", "\t\n\\\""},
        {"line continued", "[core]\n\tkey = a\\\nb\n", "core", "", "key", "ab"},
        {"key without =", "[core]\n\tkey\n", "core", "", "key", std::nullopt},
        {"first of two", "[core]\n\tkey = 1\n[core]\n\tkey = 2\n", "core", "", "key", "1"},
        {"header and key on one line", "[core] key = 1\n", "core", "", "key", "1"},
        {"another section", core, "remote", "", "bare", std::nullopt},
        {"an unknown escape voids the file", core + "\tkey = \"\\q\"\n", "core", "", "bare", std::nullopt},
        {"an open quote voids the file", core + "\tkey = \"a\n", "core", "", "bare", std::nullopt},
        {"a key before any section", "key = 1\n" + core, "core", "", "bare", "false"},
        {"a bad header voids the file", core + "[remote \"x\n", "core", "", "bare", std::nullopt},
        {"a bad key voids the file", core + "\t-key = 1\n", "core", "", "bare", std::nullopt},
        {"empty file", "", "core", "", "bare", std::nullopt},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(GitConfig(c.config).firstValue(c.section, c.subsection, c.key), c.value) << c.what;
}

TEST(GitConfig, ReadsBooleansAsGitDoesAndTheLastSettingWins)
{
    // A key without = counts as true, although firstValue reports no value for it, while a key
    // with = and nothing after it is false. A number other than 0 is true, as 7 shows.
    const std::pair<const char*, bool> cases[] = {
        {"\tignorecase = true\n", true},
        {"\tignorecase = TRUE\n", true},
        {"\tignorecase = yes\n", true},
        {"\tignorecase = on\n", true},
        {"\tignorecase = 1\n", true},
        {"\tignorecase = 7\n", true},
        {"\tignorecase\n", true},
        {"\tignorecase = false\n", false},
        {"\tignorecase = no\n", false},
        {"\tignorecase = off\n", false},
        {"\tignorecase = 0\n", false},
        {"\tignorecase =\n", false},
        {"\tignorecase = maybe\n", false},
        {"\tignorecase = true\n\tignorecase = false\n", false},
        {"\tignoreCase = false\n\tIgnoreCase = true\n", true},
    };
    for (const auto& [lines, expected] : cases)
        EXPECT_EQ(GitConfig("[core]\n" + std::string(lines)).boolean("core", "", "ignorecase", false),
                  expected)
            << lines;
    // The word maybe is no boolean, so the caller's default comes back. The false it gives in the
    // table is the default passed there, not a reading of the word.
    EXPECT_TRUE(GitConfig("[core]\n\tignorecase = maybe\n").boolean("core", "", "ignorecase", true));
    EXPECT_TRUE(GitConfig("").boolean("core", "", "ignorecase", true));
}

} // namespace
} // namespace quillcast
