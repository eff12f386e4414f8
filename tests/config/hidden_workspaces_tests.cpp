// The hidden folders compared as Windows resolves paths, without a file system.
#include "config/hidden_workspaces.h"

#include "config/plugin_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast {
namespace {

// Spellings Windows resolves to one folder, and some it does not; names: the folder the
// spelling names, among the three plain ones, or none.
struct Spelling {
    const char* spelling;
    // Null when the spelling matches none of the three plain folders.
    const char* names;
};

// Tries each spelling against all three plain folders and in both roles, as the directory asked
// about and as the hidden entry. A row thus also proves what must not match:
// C:\work\secret\..\public is the public folder and not the secret one.
TEST(IsInHiddenWorkspace, EverySpellingOfAFolderMatchesItOnEitherSide)
{
    const char* const secret = "C:\\work\\secret";
    const char* const publicFolder = "C:\\work\\public";
    const char* const team = "\\\\server\\share\\team";
    const std::vector<Spelling> spellings = {
        {"C:\\work\\secret\\.", secret},
        {"C:\\work\\.\\secret", secret},
        {"C:\\work\\other\\..\\secret", secret},
        {"C:\\work\\secret\\sub\\..", secret},
        {"C:\\..\\..\\work\\secret", secret},
        {"C:\\work\\secret.", secret},
        {"C:\\work\\secret  ", secret},
        {"C:\\work\\secret. .", secret},
        {"\\\\?\\C:\\work\\secret", secret},
        {"\\\\?\\c:\\WORK\\secret\\", secret},
        {"\\\\.\\C:\\work\\secret", secret},
        {"C:\\work\\secret\\..\\public", publicFolder},
        {"\\\\?\\C:\\work\\secret\\..\\public", publicFolder},
        {"\\\\?\\UNC\\server\\share\\team", team},
        {"\\\\?\\unc\\SERVER\\share\\team\\", team},
        {"\\\\.\\UNC\\server\\share\\team", team},
        {"//server/share/./team/", team},
        // ".." stops at the share, which is the root of a network path.
        {"\\\\server\\share\\..\\team", team},
        {"\\\\server\\share\\..\\share\\team", nullptr},
        {"C:\\work\\secretive", nullptr},
        {"C:\\work\\secret\\..\\..\\elsewhere", nullptr},
        {"\\\\?\\work\\secret", nullptr},
        {"\\\\?\\UNC\\server\\team", nullptr},
        // Not absolute: resolving them would depend on the current directory.
        {"work\\secret", nullptr},
        {"\\work\\secret", nullptr},
        {"C:work\\secret", nullptr},
        {".\\secret", nullptr},
    };
    for (const Spelling& odd : spellings) {
        for (const char* plain : {secret, publicFolder, team}) {
            SCOPED_TRACE(std::string(odd.spelling) + " as " + plain);
            // The null test must come first, since a std::string may not be built from a null
            // pointer. One side is made a string because comparing two char pointers would compare
            // addresses.
            const bool same = odd.names != nullptr && std::string(odd.names) == plain;
            EXPECT_EQ(isInHiddenWorkspace(odd.spelling, {plain}), same) << "the directory spelt oddly";
            EXPECT_EQ(isInHiddenWorkspace(plain, {odd.spelling}), same) << "the hidden folder spelt oddly";
            // A folder further down is hidden exactly when the plain folder is.
            EXPECT_EQ(isInHiddenWorkspace(std::string(plain) + "\\src\\deep", {odd.spelling}), same);
        }
    }
}

TEST(IsInHiddenWorkspace, AsksEachFolderOfTheList)
{
    const std::vector<std::string> hidden = {"C:\\secret", "d:/clients/acme/"};
    EXPECT_TRUE(isInHiddenWorkspace("C:\\Secret\\src", hidden));
    EXPECT_TRUE(isInHiddenWorkspace("D:\\Clients\\ACME", hidden));
    EXPECT_TRUE(isInHiddenWorkspace("D:\\clients\\acme\\a\\b\\c", hidden));
    // The entry is a prefix of this text, but a match has to end at a separator, so acme2 is a
    // different folder.
    EXPECT_FALSE(isInHiddenWorkspace("D:\\clients\\acme2", hidden));
    EXPECT_FALSE(isInHiddenWorkspace("C:\\secrets", hidden));
    EXPECT_FALSE(isInHiddenWorkspace("C:\\secret", {}));
}

// Serves both the adding and the removing table. The whole list is compared afterwards, so its
// order and the spelling of its entries count too.
struct ChangeCase {
    const char* name;
    std::vector<std::string> before;
    const char* folder;
    bool changed;
    std::vector<std::string> after;
};

TEST(AddHiddenWorkspace, AddsAFolderThatIsNotHiddenYet)
{
    // A new entry is appended as it was written: D:/b/ keeps its slashes. A folder that the list
    // already hides, itself or through a parent, is refused, and so is one that is not absolute.
    // In the refused rows the list stays as it was.
    const std::vector<ChangeCase> cases = {
        {"to an empty list", {}, "C:\\work\\app", true, {"C:\\work\\app"}},
        {"as given", {"C:\\a"}, "D:/b/", true, {"C:\\a", "D:/b/"}},
        {"already there in another case", {"C:\\work\\app"}, "c:/WORK/app/", false, {"C:\\work\\app"}},
        {"already there in another spelling",
         {"C:\\work\\app"},
         "\\\\?\\C:\\work\\.\\app.",
         false,
         {"C:\\work\\app"}},
        {"a folder that is not absolute", {}, "work\\app", false, {}},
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
        // A copy, because the function changes the list in place and the cases are const.
        std::vector<std::string> hidden = testCase.before;
        EXPECT_EQ(addHiddenWorkspace(hidden, testCase.folder), testCase.changed);
        EXPECT_EQ(hidden, testCase.after);
    }
}

TEST(AddHiddenWorkspace, KeepsTheListWithinTheSettingsLimits)
{
    std::vector<std::string> hidden;
    // The names must all be separate folders for each add to succeed: C:\w10 is a sibling of C:\w1
    // and not inside it.
    for (std::size_t index = 0; index < setting::hiddenWorkspaces.maximumCount; ++index)
        ASSERT_TRUE(addHiddenWorkspace(hidden, "C:\\w" + std::to_string(index)));
    // This folder is new and absolute, so the count is what refuses it.
    EXPECT_FALSE(addHiddenWorkspace(hidden, "C:\\one more"));
    EXPECT_EQ(hidden.size(), setting::hiddenWorkspaces.maximumCount);

    std::vector<std::string> few;
    // The drive and its backslash add three bytes to the longest permitted text, so this one is
    // three over the limit.
    EXPECT_FALSE(addHiddenWorkspace(few, "C:\\" + std::string(setting::hiddenWorkspaces.maximumBytes, 'x')));
    EXPECT_TRUE(few.empty());
}

TEST(RemoveHiddenWorkspace, TakesOffEveryEntryThatHidesTheFolder)
{
    // Removal looks upwards and not downwards. Taking off C:\work\app\src drops the entry C:\work,
    // which also uncovers that entry's other subfolders, while an entry inside the given folder
    // stays.
    const std::vector<ChangeCase> cases = {
        {"the folder itself", {"C:\\a", "C:\\work\\app"}, "C:\\work\\app", true, {"C:\\a"}},
        {"written another way", {"c:/WORK/app/"}, "C:\\work\\app", true, {}},
        {"spelt another way", {"\\\\?\\C:\\work\\x\\..\\app"}, "C:\\work\\app", true, {}},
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
        // Holds in the unchanged rows as well: whatever the call returned, the given folder is not
        // hidden afterwards.
        EXPECT_FALSE(isInHiddenWorkspace(testCase.folder, hidden));
    }
}

} // namespace
} // namespace quillcast
