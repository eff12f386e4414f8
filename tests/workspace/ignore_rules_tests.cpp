/*
 * Checks that ignore rules give the answers git gives. The helpers parse .gitignore text into an
 * IgnoreFile, wrap it with its directory as an IgnoreSource and ask isIgnored about a path, so a
 * table row needs only text, path and answer. Further tests cover letter case, rules that are
 * costly to match, several sources with their order of precedence, and the length limit on a line.
 * Sources go from weakest to strongest, and the path is relative to the root that their
 * directories are relative to.
 */
#include "workspace/ignore_rules.h"

#include "repeated_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast {
namespace {

using testing::repeated;

// One .gitignore at the root, a file's path below it, and what `git check-ignore` answers
// by gitignore(5). The last name of a path is a file; the names before it are directories.
struct GitAnswer {
    // Names the rule under test for the failure message and is not used in matching. Several rows
    // may share one.
    const char* rule;
    std::string gitignore;
    std::string path;
    bool ignored;
};

// Parses the text anew on each call, so no answer depends on an earlier one. The case setting
// belongs to the question, not to the parsed file.
bool ignoredBy(const std::string& gitignore, const std::string& path, bool ignoreCase = false)
{
    const IgnoreSource sources[] = {{"", IgnoreFile(gitignore)}};
    return isIgnored(sources, path, ignoreCase);
}

void expectGitAnswers(const std::vector<GitAnswer>& answers, bool ignoreCase = false)
{
    for (const GitAnswer& answer : answers) {
        // Some patterns and paths run to thousands of bytes, so a failure message shows the first
        // 60 of each. The comparison below still uses the full text.
        const std::string shownPattern =
            answer.gitignore.size() > 60 ? answer.gitignore.substr(0, 60) + "..." : answer.gitignore;
        const std::string shownPath =
            answer.path.size() > 60 ? answer.path.substr(0, 60) + "..." : answer.path;
        EXPECT_EQ(ignoredBy(answer.gitignore, answer.path, ignoreCase), answer.ignored)
            << answer.rule << ": [" << shownPattern << "] on " << shownPath;
    }
}

TEST(IgnoreRules, AnswerAsGitDoes)
{
    // Matching goes by bytes, so the two-byte letter in caf\xC3\xA9 needs two question marks. A
    // pattern with a slash at its start or in its middle is tied to the root, while one without is
    // tried on names at any depth; a slash at the end only asks for a directory. Some literals are
    // split in two because a hex escape in C++ swallows the hex digits that follow: \x1A and b, or
    // \xBF and first, would run together otherwise.
    const std::vector<GitAnswer> answers = {
        {"name at any depth", "*.log", "app.log", true},
        {"name at any depth", "*.log", "logs/app.log", true},
        {"name at any depth", "*.log", "catalog.txt", false},
        {"name at any depth", "*.log", "app.log.txt", false},
        {"name at any depth", "temp", "a/b/temp", true},
        {"name at any depth", "temp", "a/temp/x.c", true},
        {"name at any depth", "temp", "a/temporary", false},
        {"star stays in its name", "src*.c", "src/main.c", false},
        {"question mark is one byte", "file?.txt", "file1.txt", true},
        {"question mark is one byte", "file?.txt", "file.txt", false},
        {"question mark is one byte", "caf?.txt", "caf\xC3\xA9.txt", false},
        {"question mark is one byte", "caf??.txt", "caf\xC3\xA9.txt", true},

        {"negation", "*.log\n!keep.log", "keep.log", false},
        {"negation", "*.log\n!keep.log", "debug.log", true},
        {"negation", "!keep.log\n*.log", "keep.log", true},
        {"negation", ".env*\n!.env.example", ".env.example", false},
        {"negation", ".env*\n!.env.example", ".env.local", true},
        {"negation", "build/*\n!build/keep.txt", "build/keep.txt", false},
        {"negation under an excluded directory", "build/\n!build/keep.txt", "build/keep.txt", true},
        {"negation under an excluded directory", "logs\n!logs/keep.log", "logs/keep.log", true},
        {"negation of the directory", "logs/\n!logs/", "logs/a.log", false},

        {"leading slash anchors", "/build", "build", true},
        {"leading slash anchors", "/build", "build/x.c", true},
        {"leading slash anchors", "/build", "src/build", false},
        {"leading slash anchors", "/build", "src/rebuild.c", false},
        {"middle slash anchors", "doc/frotz", "doc/frotz", true},
        {"middle slash anchors", "doc/frotz", "a/doc/frotz", false},
        {"middle slash anchors", "src/*.c", "src/main.c", true},
        {"middle slash anchors", "src/*.c", "src/lib/main.c", false},
        {"middle slash anchors", "a/b", "a/b/c/d.txt", true},

        {"trailing slash: directories only", "build/", "build", false},
        {"trailing slash: directories only", "build/", "build/out.o", true},
        {"trailing slash: directories only", "build/", "src/build/x.c", true},
        {"trailing slash: directories only", "build/", "rebuild/x.c", false},
        {"trailing slash: directories only", "*/", "a/b", true},
        {"trailing slash: directories only", "*/", "a", false},
        {"trailing slash: directories only", "/src/build/", "src/build/x", true},
        {"trailing slash: directories only", "/build/", "src/build/x", false},

        {"leading **", "**/temp", "temp/x", true},
        {"leading **", "**/temp", "temp", true},
        {"leading **", "**/temp", "a/b/temp/x", true},
        {"leading **", "**/temp", "a/b/temp.txt", false},
        {"leading **", "**/foo/bar", "foo/bar", true},
        {"leading **", "**/foo/bar", "x/y/foo/bar", true},
        {"leading **", "**/foo/bar", "foo/x/bar", false},
        {"leading **", "**/*.bak", "a.bak", true},
        {"leading **", "**/*.bak", "x/y/a.bak", true},
        {"trailing **", "abc/**", "abc/x", true},
        {"trailing **", "abc/**", "abc/x/y", true},
        {"trailing **", "abc/**", "abc", false},
        {"trailing **", "abc/**", "x/abc/y", false},
        {"middle **", "a/**/b", "a/b", true},
        {"middle **", "a/**/b", "a/x/b", true},
        {"middle **", "a/**/b", "a/x/y/b", true},
        {"middle **", "a/**/b", "a/bb", false},
        {"middle **", "a/**/b", "x/a/b", false},
        {"middle **", "doc/**/*.pdf", "doc/b.pdf", true},
        {"middle **", "doc/**/*.pdf", "doc/a/b/c.pdf", true},
        {"middle **", "doc/**/*.pdf", "doc/a/b.txt", false},
        {"middle **", "a/**/b/**/c", "a/b/c", true},
        {"middle **", "a/**/b/**/c", "a/x/b/y/z/c", true},
        {"middle **", "a/**/b/**/c", "a/c/b", false},
        {"** elsewhere is *", "a**b", "axyb", true},
        {"** elsewhere is *", "a**b", "a/b", false},
        {"** elsewhere is *", "x/**y", "x/ay", true},
        {"** elsewhere is *", "x/**y", "x/a/y", false},
        {"** elsewhere is *", "x/y**", "x/y/z", true},
        {"** alone", "**", "a/b.c", true},

        {"class", "[abc].txt", "b.txt", true},
        {"class", "[abc].txt", "d.txt", false},
        {"class range", "[a-c]x", "bx", true},
        {"class range", "[a-c]x", "dx", false},
        {"class range", "[z-a]x", "bx", false},
        {"class negated with !", "[!a]pp.c", "bpp.c", true},
        {"class negated with !", "[!a]pp.c", "app.c", false},
        {"class negated with ^", "[^a]pp.c", "bpp.c", true},
        {"class negated with ^", "[^a]pp.c", "app.c", false},
        {"class with ] first", "[]a]x", "]x", true},
        {"class with ] first", "[]a]x", "ax", true},
        {"class with ] first", "[!]a]x", "]x", false},
        {"class with ] first", "[!]a]x", "bx", true},
        {"class with - last", "[a-]x", "-x", true},
        {"class with a name", "[[:digit:]]x", "5x", true},
        {"class with a name", "[[:digit:]]x", "ax", false},
        {"class with an unknown name", "[[:foo:]]x", "ax", false},
        {"class with an empty name", "[[::]x", "[x", false},
        {"class with [ that opens no name", "[[:a]x", ":x", true},
        {"class with [ that opens no name", "[[:a]x", "bx", false},
        {"class never closed", "[abc", "[abc", false},
        {"class never closed", "[abc", "a", false},
        {"class does not match /", "a[/]b", "a/b", false},

        {"escape", "\\*.txt", "*.txt", true},
        {"escape", "\\*.txt", "a.txt", false},
        {"escape", "\\?x", "?x", true},
        {"escape", "\\?x", "ax", false},
        {"escape", "a\\[b]", "a[b]", true},
        {"escape", "\\#notes", "#notes", true},
        {"escape", "\\!important", "!important", true},
        {"escape at the end", "a\\", "a", false},
        {"comment", "#notes", "#notes", false},
        {"comment", "# note\n\n*.o", "x.o", true},
        {"blank line", "\n   \n", "x.o", false},
        {"leading spaces stay", " a.txt", "a.txt", false},
        {"leading spaces stay", " a.txt", " a.txt", true},

        {"trailing spaces", "a.txt   ", "a.txt", true},
        {"trailing spaces", "a.txt\\ ", "a.txt ", true},
        {"trailing spaces", "a.txt\\ ", "a.txt", false},
        {"trailing spaces", "a.txt \\  ", "a.txt  ", true},
        {"trailing tab stays", "a.txt\t", "a.txt", false},

        {"byte-order mark", "\xEF\xBB\xBF*.log", "a.log", true},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "first\nsecond",
         "first", true},
        {"byte-order mark only at the start", "*.log\n\xEF\xBB\xBF*.tmp", "a.tmp", false},
        {"CR LF line ends", "*.log\r\n*.tmp\r\n", "a.tmp", true},
        {"CR LF line ends", "*.log\r\n*.tmp\r\n", "a.log", true},
        {"0x1A is a byte", "*.log\n\x1A\n*.tmp\n", "a.tmp", true},
        {"0x1A is a byte",
         "a\x1A"
         "b",
         "a\x1A"
         "b",
         true},
        {"case is kept", "*.LOG", "a.log", false},
    };
    // Case is compared here, as the flag keeps its default of false; the row for *.LOG relies on
    // it.
    expectGitAnswers(answers);
}

// core.ignoreCase true, as Git for Windows writes it at clone.
TEST(IgnoreRules, IgnoreCaseComparesAsciiWithoutCase)
{
    // Folding reaches into classes as well. [A-C] takes b, [!a] refuses A because it equals a, and
    // [:upper:] takes a small a. It stops at ASCII: \xC3\x89 and \xC3\xA9 are the capital and
    // small form of one letter, yet stay different.
    const std::vector<GitAnswer> answers = {
        {"literal", "*.LOG", "a.log", true},
        {"directory", "Build/", "build/x", true},
        {"anchored", "/Src/*.C", "src/main.c", true},
        {"range", "[A-C]x", "bx", true},
        {"negated class", "[!a]x", "Ax", false},
        {"named class", "[[:upper:]]x", "ax", true},
        {"middle **", "a/**/B", "A/x/b", true},
        {"non-ASCII keeps its case", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},
    };
    expectGitAnswers(answers, true);
}

// A path of about 4,000 bytes: names of 24 bytes, then the last one.
std::string longPath(const std::string& name, const std::string& last)
{
    std::string path;
    // Each step adds 25 bytes for a name of 24, and the loop ends once the path and its last name
    // come to at least 4,000. With a last name of 8 bytes that is 160 steps and 4,008 bytes in
    // all. The last name must not be longer than 4,000 bytes, or the unsigned difference would
    // wrap and the loop would run on.
    while (path.size() < 4000 - last.size())
        path += name + "/";
    return path + last;
}

// Lines that made the old expression-based matcher overflow its stack, give up or run for
// minutes. They answer as git does (and at once: the benchmark times them).
TEST(IgnoreRules, HostileLinesAnswerAsGitDoes)
{
    // 4,000 bytes, short enough to be kept as a rule. Parentheses have no meaning in gitignore, so
    // the pattern matches exactly its own text.
    const std::string parentheses = repeated("(", 2000) + repeated(")", 2000);
    // 10,000 bytes, which is over the limit for a line, so it is dropped and only the rule after
    // it counts.
    const std::string plusLine = repeated("a+", 5000);
    // Rows that should match swap one letter for a final c, which keeps the length at 60. The
    // answer then hangs on the last byte, after the stars have had many ways to divide up the
    // letters before it.
    const std::string sixty(60, 'a');
    // In gitignore ^ and $ are plain bytes here, so a matching name must really begin and end with
    // them. The double stars stand inside a name and act as single ones.
    const std::string starLine = "^**a**a**a**a**a**a**a**a**a**a$";
    // These patterns hold no slash, so they are tried on one name at a time. For (a|b)**z the long
    // path offers 160 directories that begin right but lack the z, and only a last name such as
    // (a|b)aaz can match. The last row is as long as the two above it, but its slash parts the ^
    // from the $, and a star does not cross it.
    const std::vector<GitAnswer> answers = {
        {"2,000 nested parentheses", parentheses, parentheses, true},
        {"2,000 nested parentheses", parentheses, "a/b.c", false},
        {"a 10 KB line holding a +", plusLine, "aaaa", false},
        {"a 10 KB line is no rule, the next one is", plusLine + "\n*.log", "x.log", true},
        {"(a|b)**z on 4,000 bytes", "(a|b)**z", longPath("(a|b)aaaaaaaaaaaaaaaaaaa", "(a|b)aaa"), false},
        {"(a|b)**z on 4,000 bytes", "(a|b)**z", longPath("(a|b)aaaaaaaaaaaaaaaaaaa", "(a|b)aaz"), true},
        {"(a|b)**z on 4,000 bytes", "(a|b)**z", longPath("(a|b)aaaaaaaaaaaaaaaaaaa", "a"), false},
        {"x[.]**q on 4,000 bytes", "x[.]**q", longPath("x.xxxxxxxxxxxxxxxxxxxxxx", "x.xxx"), false},
        {"x[.]**q on 4,000 bytes", "x[.]**q", longPath("x.xxxxxxxxxxxxxxxxxxxxxx", "x.xxq"), true},
        {"x[.]**q on one 4,000-byte name", "x[.]**q", std::string("x.").append(3998, 'x'), false},
        {"[a]*a*a*a*a*c on 60 letters", "[a]*a*a*a*a*c", sixty, false},
        {"[a]*a*a*a*a*c on 60 letters", "[a]*a*a*a*a*c", sixty.substr(1) + "c", true},
        {"[a]*a*a*a*a*a*c on 60 letters", "[a]*a*a*a*a*a*c", sixty, false},
        {"[a]*a*a*a*a*a*c on 60 letters", "[a]*a*a*a*a*a*c", sixty.substr(1) + "c", true},
        {"^**a...a$ on 82 bytes", starLine, std::string(82, 'a'), false},
        {"^**a...a$ on 82 bytes", starLine, std::string("^").append(80, 'a').append("$"), true},
        {"^**a...a$ on 82 bytes", starLine,
         std::string("^").append(40, 'a').append("/").append(39, 'a').append("$"), false},
    };
    expectGitAnswers(answers);
}

// The order of the list is the order of precedence, and a source speaks only for paths below its
// own directory. Directories are settled from the top down: with /a at the root, a/b/c.txt is lost
// at a, so the !* that belongs to a/b is never able to bring it back.
TEST(IgnoreRules, LaterSourcesWinAndNothingComesBackFromAnIgnoredDirectory)
{
    struct Case {
        const char* what;
        // Weakest first: info/exclude, then the root .gitignore, then those of deeper directories.
        std::vector<IgnoreSource> sources;
        const char* path;
        bool ignored;
    };
    // Turns pairs of directory and text into parsed sources and keeps their order, which the tests
    // depend on. Directories are written without a slash at the end, as in a/b.
    const auto sources = [](std::initializer_list<std::pair<const char*, const char*>> files) {
        std::vector<IgnoreSource> list;
        for (const auto& [directory, text] : files)
            list.push_back({directory, IgnoreFile(text)});
        return list;
    };
    // A pattern is matched against the path that remains below its source's directory. For
    // sub/keep.log the root rule *.log says ignored, then !keep.log from sub is held against
    // keep.log and, being later, wins. For keep.log at the root the source in sub has no say, and
    // *.log stands. In the same way /a.txt in sub means sub/a.txt, not sub/x/a.txt.
    const Case cases[] = {
        {"the root .gitignore beats info/exclude", sources({{"", "*.log"}, {"", "!keep.log"}}), "keep.log",
         false},
        {"info/exclude alone", sources({{"", "*.log"}, {"", "!keep.log"}}), "a.log", true},
        {"a nested .gitignore beats the root's", sources({{"", "*.log"}, {"sub", "!keep.log"}}),
         "sub/keep.log", false},
        {"a nested .gitignore applies only below it", sources({{"", "*.log"}, {"sub", "!keep.log"}}),
         "keep.log", true},
        {"info/exclude loses to the root .gitignore", sources({{"", "!a.log"}, {"", "*.log"}}), "a.log",
         true},
        {"a nested .gitignore anchors to its directory", sources({{"", ""}, {"sub", "/a.txt"}}), "sub/a.txt",
         true},
        {"a nested .gitignore anchors to its directory", sources({{"", ""}, {"sub", "/a.txt"}}),
         "sub/x/a.txt", false},
        {"a nested .gitignore anchors to its directory", sources({{"", ""}, {"sub", "/a.txt"}}), "a.txt",
         false},
        {"a nested .gitignore with a middle slash", sources({{"sub", "x/a.txt"}}), "sub/x/a.txt", true},
        {"a nested ** stays below its directory", sources({{"sub", "**/a.txt"}}), "a.txt", false},
        {"a nested ** stays below its directory", sources({{"sub", "**/a.txt"}}), "sub/y/a.txt", true},
        {"no re-include below an excluded directory", sources({{"", "build/"}, {"build", "!x.c"}}),
         "build/x.c", true},
        {"no re-include below an excluded directory", sources({{"", "/a"}, {"a/b", "!*"}}), "a/b/c.txt",
         true},
        {"a source elsewhere does not apply", sources({{"other", "*"}}), "sub/a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isIgnored(c.sources, c.path, false), c.ignored) << c.what << " on " << c.path;
}

// A line longer than the limit once its trailing spaces are gone is no rule, and the file
// says it was not read in full; a comment of any length is still a comment.
TEST(IgnoreRules, ALineOver4KBWithoutItsTrailingSpacesIsNoRule)
{
    struct Case {
        const char* what;
        // A std::string rather than a character pointer, because one row has a NUL byte in the
        // middle.
        std::string text;
        // Counts the rules kept. Comments, blank lines, overlong lines and a class that is never
        // closed add nothing.
        std::size_t patternCount;
        // False once a rule was dropped for its length, which lets a caller tell that the answers
        // may lack a rule.
        bool readInFull;
    };
    // The ending .log takes 4 bytes, so this line has exactly maxIgnoreLineBytes and the next
    // string one more.
    const std::string atLimit = std::string(maxIgnoreLineBytes - 4, 'x') + ".log";
    const std::string overLimit = std::string(maxIgnoreLineBytes - 3, 'x') + ".log";
    // Length is measured after the line end and the plain trailing spaces are taken off: *.c with
    // 4,094 spaces is 4,097 bytes as written but counts as 3. An escaped space stays, so the two
    // bytes of backslash and space push a line at the limit over it. What follows a NUL is not
    // part of the line and does not count. In the last row the three rules are *.o, !keep.o and
    // the line at the limit.
    const Case cases[] = {
        {"at the limit", atLimit, 1, true},
        {"at the limit with a CR", atLimit + "\r\n", 1, true},
        {"one byte over", overLimit, 0, false},
        {"a short rule and 4,094 spaces", "*.c" + std::string(4094, ' '), 1, true},
        {"an escaped space keeps its line long", atLimit + "\\ ", 0, false},
        {"a NUL byte ends the line", "*.c" + std::string(1, '\0') + std::string(5000, 'x'), 1, true},
        {"a long comment", "#" + std::string(5000, 'x'), 0, true},
        {"the other lines still count",
         "# comment\n\n*.o\n!keep.o\n" + atLimit + "\n" + overLimit + "\n[bad\n", 3, false},
    };
    for (const Case& c : cases) {
        const IgnoreFile file(c.text);
        EXPECT_EQ(file.patternCount(), c.patternCount) << c.what;
        EXPECT_EQ(file.readInFull(), c.readInFull) << c.what;
    }
    // The pattern has no wildcard, so it matches a file of its own name. This shows that a line at
    // the limit is kept whole and works, beyond merely being counted.
    EXPECT_TRUE(ignoredBy(atLimit, atLimit));
    // The spaces have to be gone from the rule itself too, not just from its measured length, or
    // a.c would not match.
    EXPECT_TRUE(ignoredBy("*.c" + std::string(4094, ' '), "a.c"));
    // Kept as written, this rule would match its own text as a path, so false shows that it has no
    // effect.
    EXPECT_FALSE(ignoredBy(overLimit, overLimit));
}

} // namespace
} // namespace quillcast
