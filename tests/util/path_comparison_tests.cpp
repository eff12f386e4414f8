// Paths compared as Windows resolves them, on their text alone.
#include "util/path_comparison.h"

#include "util/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast {
namespace {

// The relation runs one way: directory is the path asked about and folder the one that may hold
// it, so C:\work in C:\work\app is false.
struct WithinCase {
    const char* directory;
    const char* folder;
    bool within;
};

TEST(PathIsWithin, ComparesAsWindowsDoes)
{
    // A folder holds itself, and a match has to end where a path part ends: C:\work\ab is not in
    // C:\work\a although the text begins alike. An empty folder, or one of separators alone, holds
    // nothing rather than everything.
    const std::vector<WithinCase> cases = {
        {"C:\\work\\app", "C:\\work\\app", true},
        {"C:\\work\\app\\src\\deep\\er", "C:\\work\\app", true},
        {"c:\\WORK\\App\\src", "C:\\work\\app", true},
        {"C:/work/app/src", "C:\\work\\app", true},
        {"C:\\work\\app\\src", "C:/work/app/", true},
        {"C:\\work\\app\\", "C:\\work\\app", true},
        {"C:\\work\\app", "C:\\work\\app\\\\", true},
        {"C:\\work\\\\app//src", "C:\\work\\app", true},
        {"C:\\work\\ab", "C:\\work\\a", false},
        {"C:\\work\\a", "C:\\work\\ab", false},
        {"C:\\work", "C:\\work\\app", false},
        {"D:\\work\\app", "C:\\work\\app", false},
        {"C:\\any\\where", "C:\\", true},
        {"\\\\server\\share\\x", "//SERVER/share", true},
        {"\\\\server\\shared", "\\\\server\\share", false},
        // Beyond ASCII, letters match without regard to case as well.
        {"C:\\\xC3\x89T\xC3\x89\\x", "c:\\\xC3\xA9t\xC3\xA9", true},
        {"C:\\\xD0\x9F\xD0\xA0\xD0\x9E\xD0\x95\xD0\x9A\xD0\xA2",
         "C:\\\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82", true},
        {"C:\\work", "", false},
        {"C:\\work", "\\", false},
        {"", "C:\\work", false},
    };
    for (const WithinCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.directory) + " in " + testCase.folder);
        EXPECT_EQ(pathIsWithin(testCase.directory, testCase.folder), testCase.within);
    }
}

TEST(FullPathOf, GivesThePathAsTheSystemMakesItFull)
{
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"C:/a//b/", L"C:\\a\\b"},
        {"c:\\A\\.\\b\\..\\c. ", L"c:\\A\\c"},
        {"C:\\", L"C:"},
        {"C:\\..", L"C:"},
        {"\\\\?\\D:\\x\\..\\y", L"D:\\y"},
        {"\\\\.\\D:\\y\\", L"D:\\y"},
        {"\\\\?\\UNC\\host\\share\\a\\..\\b", L"\\\\host\\share\\b"},
        {"\\\\host\\share\\..\\..", L"\\\\host\\share"},
        // The volume, not the folder at its root.
        {"\\\\?\\C:", L"\\\\?\\C:"},
        {"C:", L""},
        {"C:a", L""},
        {"\\a", L""},
        {"a\\b", L""},
        {"", L""},
    };
    // Both sides are turned into UTF-8 so that a failure prints readable narrow text.
    for (const auto& [path, full] : cases)
        EXPECT_EQ(toUtf8(fullPathOf(path)), toUtf8(full)) << path;
}

TEST(MayHoldShortName, OnlyAPathWithATildeMay)
{
    // A tilde in a part is enough for true; long names with blanks, as in the last case, give
    // false.
    EXPECT_TRUE(mayHoldShortName("C:\\PROGRA~1\\app"));
    EXPECT_TRUE(mayHoldShortName("\\\\server\\share\\LONGNA~2"));
    EXPECT_FALSE(mayHoldShortName("C:\\Program Files\\app"));
}

} // namespace
} // namespace quillcast
