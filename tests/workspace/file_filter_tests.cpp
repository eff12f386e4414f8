/*
 * Tests a filter that reads the lines of a .gitignore file as patterns and looks for them in a
 * file's path relative to that file's folder. Loading sets the patterns and the base directory,
 * which matching then relies on, so a load comes before any match. A pattern is translated to a
 * regular expression and searched for anywhere in the relative path; one that the library rejects,
 * or whose quantifiers nest, is searched for as a plain glob instead. The free functions for
 * translating, detecting nesting and glob search are tested first, then the filter that combines
 * them.
 */
#include "workspace/file_filter.h"

#include "scratch_directory.h"
#include "util/unicode.h"

#include <gtest/gtest.h>

namespace quillcast {
namespace {

using testing::ScratchDirectory;
using testing::utf8;

TEST(PatternToRegex, SubstitutesTheThreeWildcardsAndNothingElse)
{
    // Two stars become .* and are taken before a single one, so *** reads as ** and then *. One
    // leading slash is dropped, and only one, and backslashes turn into slashes. The dot is not
    // escaped: in the result of *.log it still stands for any character, which later tables depend
    // on.
    const std::pair<const char*, const char*> cases[] = {
        {"*.log", "[^/]*.log"},
        {"/build", "build"},
        {"//build", "/build"},
        {"\\build\\out", "build/out"},
        {"**/temp", ".*/temp"},
        {"doc/**/*.pdf", "doc/.*/[^/]*.pdf"},
        {"***", ".*[^/]*"},
        {"file?.txt", "file[^/].txt"},
        {"/", ""},
        {"[!a](b|c)+{2}^$", "[!a](b|c)+{2}^$"},
    };
    for (const auto& [pattern, text] : cases)
        EXPECT_EQ(patternToRegexText(pattern), text) << pattern;

    // The expression is searched for, not matched against the whole text, so "logs/" in front does
    // no harm.
    EXPECT_TRUE(std::regex_search("logs/app.log", patternToRegex("*.log")));
    // The translation itself lets the library's error out; the filter has to catch it, as its own
    // tests below require.
    EXPECT_THROW(patternToRegex("[abc"), std::regex_error);
}

TEST(HasNestedQuantifier, FindsQuantifiedGroupsThatHoldAQuantifierOrAlternatives)
{
    // True needs a quantifier on a group, and inside that group another quantifier or an
    // alternative. (a+)b+ has two quantifiers side by side and is false, while in ((a+)b)+ the
    // outer group counts what its inner group holds. Within square brackets, parentheses and plus
    // signs are ordinary characters, so [(]a+[)]+ has no group at all.
    const std::pair<const char*, bool> cases[] = {
        {"(.*)+x", true},    {"(a+)+$", true},     {"(a+)*", true},     {"(x{1,3}){2,}", true},
        {"((ab)+c)+", true}, {"((a+)b)+", true},   {"(a[^/]*)+", true}, {"(a+)", false},
        {"(ab)+c", false},   {"(a|b)+", true},     {"(a|b)c", false},   {"a|b+", false},
        {"a+b+", false},     {"[(]a+[)]+", false}, {"(a[+])+", false},  {"[^/]*.log", false},
        {"(a+)b+", false},   {"", false},
    };
    for (const auto& [text, nested] : cases)
        EXPECT_EQ(hasNestedQuantifier(text), nested) << text;
}

TEST(GlobSearch, TakesEveryCharacterButTheWildcardsLiterally)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool found;
    };
    // Here, unlike in the expressions, a dot is just a dot: *.c++ is not found in mainXc++. Only
    // ** crosses a slash, so a*b misses a/b where a**b finds a/x/b. An empty pattern is found in
    // any text.
    const Case cases[] = {
        {"*.c++", "src/main.c++", true},
        {"*.c++", "src/mainXc++", false},
        {"*.c++", "src/main.c", false},
        {"[abc", "x/[abc]/y", true},
        {"[abc", "x/a/y", false},
        {"(a+)+$", "a/(a+)+$", true},
        {"(a+)+$", "aaaa", false},
        {"a*b", "a/b", false},
        {"a*b", "axxb", true},
        {"a**b", "a/x/b", true},
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"", "anything", true},
        {"*", "", true},
        {"/x", "a/x", true},
        {"\\x", "a/x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(globSearch(c.pattern, c.text), c.found) << c.pattern << " in " << c.text;
}

// Matching against the relative paths of files under a root "app", as the table of the
// filter's rules gives them; the files need not exist.
class FileFilterMatching : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file is empty, so loading it sets the base directory to work/app and leaves no
        // patterns; tests pass their pattern by hand or fill the list themselves.
        root = scratch.makeDirectory("work/app");
        filter.loadFromFile(utf8(scratch.writeFile("work/app/.gitignore", "")));
    }

    // Gives the absolute path with forward slashes throughout. The filter has to make it relative
    // again, so every match through this helper also exercises that step.
    std::string pathOf(const std::string& relative) const
    {
        std::string text = utf8(root) + "/" + relative;
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    }

    bool matches(const std::string& pattern, const std::string& relative) const
    {
        return filter.matches(pattern, pathOf(relative));
    }

    ScratchDirectory scratch;
    std::filesystem::path root;
    FileFilter filter;
};

TEST_F(FileFilterMatching, FollowsTheRulesTable)
{
    struct Case {
        const char* pattern;
        const char* relative;
        bool matches;
    };
    // Many answers follow from the unescaped dot and the unanchored search. *.log is found in
    // catalog.txt because "cat" fills the star, "a" the dot and "log" the rest. /build loses its
    // slash and so is found in src/rebuild.c. Characters are counted in bytes: the accented letter
    // has two, so it takes two question marks. [!a] is a class of "!" and "a", not a negation, and
    // a leading "!" is plain text.
    const Case cases[] = {
        {"*.log", "app.log", true},
        {"*.log", "logs/app.log", true},
        {"*.log", "catalog.txt", true},
        {"*.log", "blog/readme.md", true},
        {"*.log", "app.txt", false},
        {"/build", "build/x", true},
        {"/build", "src/rebuild.c", true},
        {"build/", "build/out.txt", true},
        {"build/", "src/build/x.c", true},
        {"build/", "rebuild/x", true},
        {"build/", "build", false},
        {"**/temp", "a/temp/x", true},
        {"**/temp", "a/b/temp.txt", true},
        {"**/temp", "temp/x", false},
        {"doc/**/*.pdf", "doc/a/b.pdf", true},
        {"doc/**/*.pdf", "doc/a/b/c.pdf", true},
        {"doc/**/*.pdf", "doc/b.pdf", false},
        {"*", "src/main.c", true},
        {"**", "src/main.c", true},
        {"/", "src/main.c", true},
        {"*.LOG", "app.log", false},
        {"caf?.txt", "caf\xC3\xA9.txt", false},
        {"caf??.txt", "caf\xC3\xA9.txt", true},
        {"!keep.log", "keep.log", false},
        {"!keep.log", "x/!keep.log", true},
        {"*.log # note", "app.log", false},
        {"*.log # note", "app.log # note", true},
        {"[!a]pp.c", "app.c", true},
        {"[!a]pp.c", "bpp.c", false},
        {"src\\*.c", "src/main.c", true},
        {"(src|lib)/*.c", "lib/x.c", true},
        {"ma+in", "src/maaain.c", true},
        {"^src", "src/main.c", true},
        {"^src", "x/src/main.c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.pattern, c.relative), c.matches) << c.pattern << " on " << c.relative;
}

TEST_F(FileFilterMatching, RelativePathUsesTheStoredLetterCaseAndResolvesDots)
{
    // The file must exist for its stored letter case to be known. SRC/Main.c then becomes
    // src/main.c, and since patterns do regard case, Src/ fails where src/ matches.
    scratch.writeFile("work/app/src/main.c", "");
    EXPECT_EQ(filter.relativePathOf(pathOf("SRC/Main.c")), "src/main.c");
    EXPECT_FALSE(matches("Src/", "SRC/main.c"));
    EXPECT_TRUE(matches("src/", "SRC/main.c"));

    // Neither new nor later.c exists, yet the dots are resolved. A path outside the root climbs
    // out of it with "..".
    EXPECT_EQ(filter.relativePathOf(pathOf("src/./new/../later.c")), "src/later.c");
    EXPECT_EQ(filter.relativePathOf(utf8(scratch.path() / "work" / "other" / "x.c")), "../other/x.c");
}

TEST_F(FileFilterMatching, AFileOnAnotherDriveHasAnEmptyRelativePath)
{
    // Picks a drive letter other than the one the scratch directory is on, as no relative path
    // leads from one drive to another.
    const std::string elsewhere = utf8(root).front() == 'Z' ? "C:/elsewhere/x.c" : "Z:/elsewhere/x.c";
    EXPECT_EQ(filter.relativePathOf(elsewhere), "");
    // An empty path is still searched: * and / can match nothing at all, while *.c needs at least
    // two characters.
    EXPECT_TRUE(filter.matches("*", elsewhere));
    EXPECT_TRUE(filter.matches("/", elsewhere));
    EXPECT_FALSE(filter.matches("*.c", elsewhere));
}

// Lines without operators are searched for without the expression library; the answer
// must be the one the expression gives.
TEST_F(FileFilterMatching, PlainLinesMeanWhatTheirExpressionMeans)
{
    const char* const patterns[] = {"*.log",  "build/", "**/temp", "doc/**/*.pdf", "a.b",   "?.c",   "*",
                                    "**",     "/",      ".",       "..",           "src/*", "*/*/x", "caf?",
                                    "l*g.*t", "**.c"};
    const char* const paths[] = {"app.log",  "logs/app.log", "catalog.txt", "build/x",   "src/rebuild/x",
                                 "a/temp/x", "temp/x",       "doc/a/b.pdf", "doc/b.pdf", "aXb",
                                 "a.b",      "x.c",          "src/a/x.c",   "",          "../up/x.c",
                                 "cafÃ©",    "a/b/x",        "lag.txt",     "l/g.txt",   "main.c"};
    // Every pattern is tried on every path, the empty one included, with the expression library
    // giving the expected answer. The relative path is passed directly, so nothing is looked up on
    // disk.
    for (const char* pattern : patterns) {
        const std::regex expression = patternToRegex(pattern);
        for (const char* path : paths)
            EXPECT_EQ(filter.matchesRelativePath(pattern, path),
                      std::regex_search(std::string(path), expression))
                << pattern << " on " << path;
    }
}

// A pattern the expression library rejects is a plain glob, never an exception.
TEST_F(FileFilterMatching, InvalidExpressionsAreMatchedAsPlainGlobs)
{
    struct Case {
        const char* pattern;
        const char* relative;
        bool matches;
    };
    const Case cases[] = {
        {"*.c++", "src/main.c++", true},
        {"*.c++", "src/mainxc++", false},
        {"*.c++", "src/main.c", false},
        {"[abc", "x/[abc]/y", true},
        {"[abc", "x/a.c", false},
        {"(unclosed", "a/(unclosed", true},
        {"a)b", "a)b", true},
        {"+x", "d/+x", true},
        {"{", "{", true},
        {"x{9,1}", "x{9,1}", true},
        {"**/?(", "a/b(", true},
        {"**/?(", "ab(", false},
    };
    for (const Case& c : cases) {
        // Starts as false so that a throw, which leaves it unassigned, also fails the cases that
        // expect true.
        bool answer = false;
        EXPECT_NO_THROW(answer = matches(c.pattern, c.relative)) << c.pattern;
        EXPECT_EQ(answer, c.matches) << c.pattern << " on " << c.relative;
    }
}

// Nested quantifiers from a stranger's .gitignore must not freeze the editor: such a line
// is a plain glob and answers at once, however the path is made.
TEST_F(FileFilterMatching, NestedQuantifiersAreMatchedAsPlainGlobs)
{
    // Holds 59 letters; the "b" added below makes the path 60 long. The final "b" keeps (a+)+$
    // from matching, and a backtracking search would then try the ways of splitting the run, which
    // double with each letter.
    const std::string sixtyAs(59, 'a');
    const std::string path = sixtyAs + "b";
    ASSERT_EQ(path.size(), 60u);
    const char* const patterns[] = {"(**)+x",     "(a+)+$",     "(a*)+$",  "((a+)b?)+$",
                                    "(a{1,2})+$", "(aa+){2,}$", "(a|a)+$", "(a|aa)+$"};
    // False also shows which reading was used: as an expression, ((a+)b?)+$ would match the
    // letters and the "b", but as a glob it needs real parentheses in the path.
    for (const char* pattern : patterns) {
        EXPECT_FALSE(matches(pattern, path)) << pattern;
        EXPECT_FALSE(matches(pattern, "src/" + sixtyAs + "/x")) << pattern;
    }
    // Parentheses and plus are literal here, and ** takes "b/c".
    EXPECT_TRUE(matches("(**)+x", "a/(b/c)+x"));
    EXPECT_TRUE(matches("(a+)+$", "notes/(a+)+$"));

    // Lines with groups or quantifiers that cannot nest keep their expression meaning.
    EXPECT_TRUE(matches("(ab)+c", "x/ababc"));
    EXPECT_TRUE(matches("(a+)b", "aaab"));
    EXPECT_TRUE(matches("x{2}", "axxb"));
    // Read as an expression, x{2} means two x in a row, so the path that spells out the pattern is
    // not found.
    EXPECT_FALSE(matches("x{2}", "x{2}"));
    EXPECT_TRUE(matches("(*.tmp)", "cache/a.tmp"));
}

TEST_F(FileFilterMatching, MatchesAnyTriesThePatternsInOrder)
{
    // No patterns means no file matches.
    EXPECT_FALSE(filter.matchesAny(pathOf("src/main.c")));
    // The list is filled without a load and counts from the next call on. The nested and the
    // invalid pattern come before src/, so neither may end the search early.
    filter.patterns = {"*.o", "(a+)+$", "[bad", "src/"};
    EXPECT_TRUE(filter.matchesAny(pathOf("src/main.c")));
    EXPECT_FALSE(filter.matchesAny(pathOf("lib/main.c")));
    EXPECT_TRUE(filter.matchesAny(pathOf("lib/main.o")));
}

class FileFilterLoading : public ::testing::Test {
protected:
    // Each call writes the same app/.gitignore and reads it into a new filter, so repeated calls
    // in a test act as edits to one file.
    FileFilter load(std::string_view content)
    {
        FileFilter filter;
        filter.loadFromFile(utf8(scratch.writeFile("app/.gitignore", content)));
        return filter;
    }

    ScratchDirectory scratch;
};

TEST_F(FileFilterLoading, TrimsBlanksAndSkipsEmptyAndCommentLines)
{
    // Line ends are mixed and the last line has none. "#" opens a comment only as the first
    // character after leading blanks; later in a line it belongs to the pattern. A backslash
    // before a blank is kept as it stands.
    const FileFilter filter = load("# build output\r\n"
                                   "  *.log\t \r\n"
                                   "\r\n"
                                   " \t \r\n"
                                   "   # indented comment\r\n"
                                   "*.log # note\r\n"
                                   "\tbuild/\n"
                                   "!keep.log\n"
                                   "a\\ b\r\n"
                                   "last");
    const std::vector<std::string> expected = {"*.log",     "*.log # note", "build/",
                                               "!keep.log", "a\\ b",        "last"};
    EXPECT_EQ(filter.patterns, expected);
    EXPECT_EQ(filter.baseDirectory, utf8(scratch.path() / "app"));
}

TEST_F(FileFilterLoading, KeepsAByteOrderMarkAndLongLines)
{
    // The byte order mark stays part of the first pattern, and no line is cut for its length.
    const std::string longLine(2000, 'x');
    const FileFilter filter = load("\xEF\xBB\xBF*.log\n" + longLine + "\n\xE6\x97\xA5\xE6\x9C\xAC/\n");
    const std::vector<std::string> expected = {"\xEF\xBB\xBF*.log", longLine, "\xE6\x97\xA5\xE6\x9C\xAC/"};
    EXPECT_EQ(filter.patterns, expected);
}

TEST_F(FileFilterLoading, NothingToReadEmptiesTheFilter)
{
    // The filter is filled again before each failing load, since what is tested is that the old
    // patterns and base directory are cleared, not merely left unset.
    FileFilter filter = load("*.log\n");
    ASSERT_FALSE(filter.patterns.empty());

    filter.loadFromFile("");
    EXPECT_TRUE(filter.patterns.empty());
    EXPECT_EQ(filter.baseDirectory, "");

    filter = load("*.log\n");
    filter.loadFromFile(utf8(scratch.path() / "missing" / ".gitignore"));
    EXPECT_TRUE(filter.patterns.empty());
    EXPECT_EQ(filter.baseDirectory, "");

    filter = load("*.log\n");
    // A directory that bears the file's name can't be read as one and counts as nothing to read.
    filter.loadFromFile(utf8(scratch.makeDirectory("dir/.gitignore")));
    EXPECT_TRUE(filter.patterns.empty());
    EXPECT_EQ(filter.baseDirectory, "");
}

TEST_F(FileFilterLoading, AnEditTakesEffectAtTheNextLoad)
{
    FileFilter filter = load("*.log\n");
    const std::string file = utf8(scratch.path() / "app" / "debug.log");
    EXPECT_TRUE(filter.matchesAny(file));

    filter = load("*.tmp\n");
    EXPECT_FALSE(filter.matchesAny(file));
    filter = load("*.tmp\n*.log\n");
    EXPECT_TRUE(filter.matchesAny(file));
}

TEST_F(FileFilterLoading, NonAsciiPathsAndPatterns)
{
    const std::string directory = "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82"; // проект
    FileFilter filter;
    filter.loadFromFile(
        utf8(scratch.writeFile(directory + "/.gitignore", "\xE6\x97\xA5\xE6\x9C\xAC/*.txt\n")));
    // The base directory keeps Windows separators, while relative paths come with forward slashes,
    // the form the patterns are compared with.
    EXPECT_EQ(filter.baseDirectory, utf8(scratch.path()) + "\\" + directory);
    const std::string file =
        utf8(scratch.writeFile(directory + "/\xE6\x97\xA5\xE6\x9C\xAC/caf\xC3\xA9.txt", ""));
    EXPECT_EQ(filter.relativePathOf(file), "\xE6\x97\xA5\xE6\x9C\xAC/caf\xC3\xA9.txt");
    EXPECT_TRUE(filter.matchesAny(file));
}

} // namespace
} // namespace quillcast
