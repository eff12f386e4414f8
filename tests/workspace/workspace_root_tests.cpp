/*
 * Builds small directory trees in a scratch directory and checks how the walk from a start
 * directory climbs to the nearest one holding `.git` or `.gitignore`. The fixture's `find` gathers
 * the flag and the three output strings into one value, which each test compares with the tree it
 * laid out first. An origin URL is expected only when the root found has a `.git/config` naming
 * one. The two tests that need a drive mapping or a symbolic link skip themselves where Windows
 * refuses to make it.
 */
#include "workspace/workspace_root.h"

#include "scratch_directory.h"
#include "util/unicode.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace quillcast {
namespace {

using testing::ScratchDirectory;
using testing::utf8;

TEST(LastPathComponent, TakesTheTextAfterTheLastSeparatorOnlyWhenABackslashIsThere)
{
    // A slash alone does not split: "a/b" comes back whole. Once a backslash is present the slash
    // counts too, so "C:\a/b" gives "b". A trailing backslash leaves an empty component.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Users\\me\\app", "app"},
        {"C:\\", ""},
        {"C:\\a/b", "b"},
        {"a/b", "a/b"},
        {"app", "app"},
        {"", ""},
        {"\\\\server\\share", "share"},
        {"C:\\work\\", ""},
        {"C:\\\xC3\xBC\\\xE6\x97\xA5", "\xE6\x97\xA5"},
    };
    for (const auto& [text, component] : cases)
        EXPECT_EQ(lastPathComponent(text), component) << text;
}

class FindWorkspaceRoot : public ::testing::Test {
protected:
    // The member order matters: one test fills this by position.
    struct Result {
        bool found = false;
        std::string name;
        std::string rootPath;
        std::string repositoryUrl;
    };

    // The strings start empty, so an empty field cannot tell "not written" from "written as
    // empty". A test that needs the difference calls findWorkspaceRoot with prefilled strings.
    static Result find(const std::filesystem::path& start)
    {
        Result result;
        result.found = findWorkspaceRoot(start, result.name, result.rootPath, result.repositoryUrl);
        return result;
    }

    static constexpr const char* originConfig = "[remote \"origin\"]\r\n\turl = git@host:me/app.git\r\n";

    ScratchDirectory scratch;
};

TEST_F(FindWorkspaceRoot, GitDirectoryAboveTheFileGivesRootNameAndUrl)
{
    scratch.writeFile("work/app/.git/config", originConfig);
    const Result result = find(scratch.makeDirectory("work/app/src/deep"));
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.rootPath, utf8(scratch.path() / "work" / "app"));
    EXPECT_EQ(result.name, "app");
    EXPECT_EQ(result.repositoryUrl, "https://host/me/app.git");
}

TEST_F(FindWorkspaceRoot, NearestMarkerWinsAndAGitignoreAloneReadsNoUrl)
{
    scratch.writeFile("work/app/.git/config", originConfig);
    scratch.writeFile("work/app/src/.gitignore", "*.o\n");
    // The start directory is itself the root here, so the origin configured one level up must not
    // leak into the result.
    const Result result = find(scratch.makeDirectory("work/app/src"));
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.name, "src");
    EXPECT_EQ(result.rootPath, utf8(scratch.path() / "work" / "app" / "src"));
    EXPECT_EQ(result.repositoryUrl, "");
}

TEST_F(FindWorkspaceRoot, BothMarkersAreTestedInTheSameDirectory)
{
    scratch.writeFile("app/.gitignore", "*.o\n");
    scratch.writeFile("app/.git/config", originConfig);
    const Result result = find(scratch.makeDirectory("app/src"));
    // The name would be right even if the search stopped at .gitignore; only the URL shows that
    // .git was noticed as well.
    EXPECT_EQ(result.name, "app");
    EXPECT_EQ(result.repositoryUrl, "https://host/me/app.git");
}

TEST_F(FindWorkspaceRoot, AnyKindOfEntryIsAMarker)
{
    // A linked worktree or a submodule has a .git file: a root, but no config to read.
    scratch.writeFile("worktree/.git", "gitdir: C:/elsewhere/.git/worktrees/w\n");
    const Result worktree = find(scratch.makeDirectory("worktree/src"));
    EXPECT_TRUE(worktree.found);
    EXPECT_EQ(worktree.name, "worktree");
    EXPECT_EQ(worktree.repositoryUrl, "");

    scratch.makeDirectory("odd/.gitignore");
    const Result odd = find(scratch.makeDirectory("odd/a/b"));
    EXPECT_TRUE(odd.found);
    EXPECT_EQ(odd.name, "odd");
}

TEST_F(FindWorkspaceRoot, ARootWithoutAnOriginLeavesTheUrlEmpty)
{
    scratch.writeFile("app/.git/config", "[remote \"upstream\"]\n\turl = https://host/them/app\n");
    const Result result = find(scratch.makeDirectory("app"));
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.name, "app");
    EXPECT_EQ(result.repositoryUrl, "");
}

TEST_F(FindWorkspaceRoot, NoMarkerUpToTheDriveRootLeavesTheOutputsAlone)
{
    // Marker values show that a failed search writes nothing. The walk continues above the scratch
    // directory, so a .git or .gitignore in one of its parents would break this test.
    Result result{false, "n", "r", "u"};
    EXPECT_FALSE(findWorkspaceRoot(scratch.makeDirectory("lonely/dir"), result.name, result.rootPath,
                                   result.repositoryUrl));
    EXPECT_EQ(result.name, "n");
    EXPECT_EQ(result.rootPath, "r");
    EXPECT_EQ(result.repositoryUrl, "u");

    EXPECT_FALSE(find(std::filesystem::path()).found);
    EXPECT_FALSE(find(scratch.path() / "does" / "not" / "exist").found);
}

TEST_F(FindWorkspaceRoot, NonAsciiNamesComeBackAsUtf8)
{
    const std::string project =
        "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC"; // Проект 日本
    scratch.writeFile(project + "/.git/config",
                      "[remote \"origin\"]\n\turl = https://host/me/\xE6\x97\xA5\xE6\x9C\xAC\n");
    const Result result = find(scratch.makeDirectory(project + "/caf\xC3\xA9/\xF0\x9F\x98\x80"));
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.name, project);
    // Joined as UTF-8 text, because a path built from a narrow string on Windows is read in the
    // active code page and would garble the name.
    EXPECT_EQ(result.rootPath, utf8(scratch.path()) + "\\" + project);
    EXPECT_EQ(result.repositoryUrl, "https://host/me/\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST_F(FindWorkspaceRoot, RootPathIsWrittenAsInTheStartDirectory)
{
    scratch.writeFile("Work/App/.gitignore", "");
    scratch.makeDirectory("Work/App/Src");
    // Names are compared as the file system does; the text keeps the caller's spelling.
    const std::string start = utf8(scratch.path()) + "\\work/APP\\src";
    const Result result = find(pathFromUtf8(start));
    EXPECT_TRUE(result.found);
    // Only "\src" is cut from the start text, so the slash and the capitals stay, although the
    // directories were created as Work and App.
    EXPECT_EQ(result.rootPath, utf8(scratch.path()) + "\\work/APP");
    EXPECT_EQ(result.name, "APP");
}

// A drive letter of our own for the scratch directory, to see the walk end at a drive root.
class ScratchDrive {
public:
    explicit ScratchDrive(const std::filesystem::path& target)
    {
        // Takes the first unused letter that can be mapped and then stops. If none works, drive_
        // stays empty and root() returns an empty string, which callers must check.
        for (wchar_t letter = L'Q'; letter <= L'Y' && drive_.empty(); ++letter) {
            const std::wstring device{letter, L':'};
            const std::wstring root = device + L"\\";
            if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR &&
                DefineDosDeviceW(0, device.c_str(), target.c_str()))
                drive_ = device;
        }
    }
    ~ScratchDrive()
    {
        if (!drive_.empty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    // A copy would remove the mapping when destroyed, while the first object still relied on it.
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    // The backslash is needed: "Q:" alone means the current directory on that drive, not its root.
    std::wstring root() const { return drive_.empty() ? std::wstring() : drive_ + L"\\"; }

private:
    std::wstring drive_;
};

TEST_F(FindWorkspaceRoot, AMarkerAtTheDriveRootGivesThatRootAndAnEmptyName)
{
    scratch.writeFile(".gitignore", "*.tmp\n");
    scratch.makeDirectory("a/b");
    // Being local, the mapping is removed before the fixture's scratch directory is destroyed,
    // also when the test skips.
    const ScratchDrive drive(scratch.path());
    if (drive.root().empty() || !std::filesystem::exists(drive.root() + L"a\\b"))
        GTEST_SKIP() << "no drive letter can be mapped to a directory here";
    const Result result = find(drive.root() + L"a\\b");
    EXPECT_TRUE(result.found);
    // A drive root keeps its final backslash, as in "Q:\", and so has no text after the last
    // separator to serve as a name.
    EXPECT_EQ(result.rootPath, toUtf8(drive.root()));
    EXPECT_EQ(result.name, "");
}

TEST_F(FindWorkspaceRoot, ALinkCountsOnlyWhenItsTargetIsThere)
{
    const std::filesystem::path app = scratch.makeDirectory("app/src");
    const std::filesystem::path target = scratch.writeFile("elsewhere/ignore-list", "*.o\n");
    const std::filesystem::path link = scratch.path() / "app" / ".gitignore";
    // Without the needed privilege or developer mode Windows refuses to create the link, and the
    // test skips.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        !std::filesystem::is_symlink(link))
        GTEST_SKIP() << "symbolic links cannot be made here";
    EXPECT_TRUE(find(app).found);

    // The link itself remains in app, now dangling, so a check that did not follow it would still
    // report a root.
    std::filesystem::remove(target);
    EXPECT_FALSE(find(app).found);
}

} // namespace
} // namespace quillcast
