// Paths compared as Windows compares them, without a file system.
#include "config/hidden_workspaces.h"

#include "config/plugin_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast {
namespace {

struct WithinCase {
    const char* directory;
    const char* folder;
    bool within;
};

TEST(PathIsWithin, ComparesAsWindowsDoes)
{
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

TEST(IsInHiddenWorkspace, AsksEachFolderOfTheList)
{
    const std::vector<std::string> hidden = {"C:\\secret", "d:/clients/acme/"};
    EXPECT_TRUE(isInHiddenWorkspace("C:\\Secret\\src", hidden));
    EXPECT_TRUE(isInHiddenWorkspace("D:\\Clients\\ACME", hidden));
    EXPECT_TRUE(isInHiddenWorkspace("D:\\clients\\acme\\a\\b\\c", hidden));
    EXPECT_FALSE(isInHiddenWorkspace("D:\\clients\\acme2", hidden));
    EXPECT_FALSE(isInHiddenWorkspace("C:\\secrets", hidden));
    EXPECT_FALSE(isInHiddenWorkspace("C:\\secret", {}));
}

struct ChangeCase {
    const char* name;
    std::vector<std::string> before;
    const char* folder;
    bool changed;
    std::vector<std::string> after;
};

TEST(AddHiddenWorkspace, AddsAFolderThatIsNotHiddenYet)
{
    const std::vector<ChangeCase> cases = {
        {"to an empty list", {}, "C:\\work\\app", true, {"C:\\work\\app"}},
        {"as given", {"C:\\a"}, "D:/b/", true, {"C:\\a", "D:/b/"}},
        {"already there in another case", {"C:\\work\\app"}, "c:/WORK/app/", false, {"C:\\work\\app"}},
        {"inside a hidden folder", {"C:\\work"}, "C:\\work\\app", false, {"C:\\work"}},
        {"a sibling with a longer name",
         {"C:\\work\\a"},
         "C:\\work\\ab",
         true,
         {"C:\\work\\a", "C:\\work\\ab"}},
        {"an empty folder", {}, "", false, {}},
        {"only separators", {}, "\\\\", false, {}},
    };
    for (const ChangeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> hidden = testCase.before;
        EXPECT_EQ(addHiddenWorkspace(hidden, testCase.folder), testCase.changed);
        EXPECT_EQ(hidden, testCase.after);
    }
}

TEST(AddHiddenWorkspace, KeepsTheListWithinTheSettingsLimits)
{
    std::vector<std::string> hidden;
    for (std::size_t index = 0; index < setting::hiddenWorkspaces.maximumCount; ++index)
        ASSERT_TRUE(addHiddenWorkspace(hidden, "C:\\w" + std::to_string(index)));
    EXPECT_FALSE(addHiddenWorkspace(hidden, "C:\\one more"));
    EXPECT_EQ(hidden.size(), setting::hiddenWorkspaces.maximumCount);

    std::vector<std::string> few;
    EXPECT_FALSE(addHiddenWorkspace(few, "C:\\" + std::string(setting::hiddenWorkspaces.maximumBytes, 'x')));
    EXPECT_TRUE(few.empty());
}

TEST(RemoveHiddenWorkspace, TakesOffEveryEntryThatHidesTheFolder)
{
    const std::vector<ChangeCase> cases = {
        {"the folder itself", {"C:\\a", "C:\\work\\app"}, "C:\\work\\app", true, {"C:\\a"}},
        {"written another way", {"c:/WORK/app/"}, "C:\\work\\app", true, {}},
        {"every copy", {"C:\\work\\app", "C:/work/app"}, "C:\\work\\app", true, {}},
        {"a folder that holds it", {"C:\\work", "D:\\x"}, "C:\\work\\app\\src", true, {"D:\\x"}},
        {"not a folder inside it", {"C:\\work\\app\\src"}, "C:\\work\\app", false, {"C:\\work\\app\\src"}},
        {"not a sibling", {"C:\\work\\ab"}, "C:\\work\\a", false, {"C:\\work\\ab"}},
        {"from an empty list", {}, "C:\\work", false, {}},
    };
    for (const ChangeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> hidden = testCase.before;
        EXPECT_EQ(removeHiddenWorkspace(hidden, testCase.folder), testCase.changed);
        EXPECT_EQ(hidden, testCase.after);
        EXPECT_FALSE(isInHiddenWorkspace(testCase.folder, hidden));
    }
}

} // namespace
} // namespace quillcast
