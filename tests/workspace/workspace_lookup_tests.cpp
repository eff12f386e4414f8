#include "workspace/workspace_lookup.h"

#include "scratch_directory.h"
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <windows.h>

namespace quillcast {
namespace {

using testing::ScratchDirectory;
using testing::utf8;
using EntryKind = FileSystem::EntryKind;
using Status = FileSystem::FileRead::Status;

// A file system of a few entries held in memory, which notes every question in order.
// Paths not listed are missing.
class StandInFileSystem final : public FileSystem {
public:
    void file(const std::string& path, std::string bytes)
    {
        entries_[path] = {EntryKind::file, Status::read, std::move(bytes)};
    }
    void directory(const std::string& path) { entries_[path] = {EntryKind::directory, Status::missing, {}}; }
    // Both questions about the path fail.
    void failing(const std::string& path, EntryKind kind = EntryKind::unknown)
    {
        entries_[path] = {kind, Status::failed, {}};
    }
    void tooLarge(const std::string& path) { entries_[path] = {EntryKind::file, Status::tooLarge, {}}; }

    EntryKind entryKind(const std::string& path) const override
    {
        asked_.push_back("kind " + path);
        const auto found = entries_.find(path);
        return found == entries_.end() ? EntryKind::missing : found->second.kind;
    }

    FileRead readFile(const std::string& path, std::size_t) const override
    {
        asked_.push_back("read " + path);
        const auto found = entries_.find(path);
        if (found == entries_.end())
            return {Status::missing, {}};
        return {found->second.status,
                found->second.status == Status::read ? found->second.bytes : std::string()};
    }

    const std::vector<std::string>& asked() const noexcept { return asked_; }
    void forget() { asked_.clear(); }

private:
    struct Entry {
        EntryKind kind;
        Status status;
        std::string bytes;
    };
    std::map<std::string, Entry> entries_;
    mutable std::vector<std::string> asked_;
};

TEST(LastPathComponent, TakesTheTextAfterTheLastSeparatorOnlyWhenABackslashIsThere)
{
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

// The walk goes up the text of the directory: one question per marker and level, up to the
// root of the drive or share, and nothing else.
TEST(LookUpFile, WalksUpTheDirectoryAsText)
{
    struct Case {
        const char* directory;
        std::vector<std::string> levels;
        const char* workspaceName;
    };
    const Case cases[] = {
        {"C:\\a\\b", {"C:\\a\\b\\", "C:\\a\\", "C:\\"}, "b"},
        {"C:\\a\\b\\", {"C:\\a\\b\\", "C:\\a\\", "C:\\"}, ""},
        {"C:\\", {"C:\\"}, ""},
        {"\\\\server\\share\\a", {"\\\\server\\share\\a\\", "\\\\server\\share\\"}, "a"},
        {"C:\\work/APP\\src", {"C:\\work/APP\\src\\", "C:\\work/APP\\", "C:\\work\\", "C:\\"}, "src"},
        {"C:\\a\\..\\b", {"C:\\a\\..\\b\\", "C:\\a\\..\\", "C:\\a\\", "C:\\"}, "b"},
    };
    for (const Case& c : cases) {
        const StandInFileSystem fileSystem;
        const FileLookup lookup = lookUpFile(fileSystem, c.directory, "x.txt", true, true);
        std::vector<std::string> expected;
        for (const char* marker : {".git", ".gitignore"}) {
            for (const std::string& level : c.levels)
                expected.push_back("kind " + level + marker);
        }
        EXPECT_EQ(fileSystem.asked(), expected) << c.directory;
        EXPECT_EQ(lookup.workspaceName, c.workspaceName) << c.directory;
        EXPECT_EQ(lookup.repositoryUrl, "");
        EXPECT_FALSE(lookup.privateFile);
        EXPECT_FALSE(lookup.privateTestFailed);
    }
}

TEST(LookUpFile, AnUnsavedBufferLooksNothingUp)
{
    const StandInFileSystem fileSystem;
    const FileLookup lookup = lookUpFile(fileSystem, "", "new 1", true, true);
    EXPECT_TRUE(fileSystem.asked().empty());
    EXPECT_EQ(lookup.workspaceName, "");
    EXPECT_EQ(lookup.repositoryUrl, "");
    EXPECT_FALSE(lookup.privateFile);
    EXPECT_FALSE(lookup.privateTestFailed);
}

// A repository at C:\repo with a nested .gitignore, and the file C:\repo\src\lib\x.log.
class StandInRepository : public ::testing::Test {
protected:
    StandInRepository()
    {
        fileSystem.directory("C:\\repo\\.git");
        fileSystem.file("C:\\repo\\.git\\config", "[remote \"origin\"]\n\turl = git@host:me/repo.git\n");
        fileSystem.file("C:\\repo\\.git\\info\\exclude", "*.bak\n");
        fileSystem.file("C:\\repo\\.gitignore", "*.log\n");
        fileSystem.file("C:\\repo\\src\\.gitignore", "*.tmp\n");
    }

    FileLookup lookUp(const char* fileName, bool wantUrl = true, bool wantPrivate = true)
    {
        fileSystem.forget();
        return lookUpFile(fileSystem, "C:\\repo\\src\\lib", fileName, wantUrl, wantPrivate);
    }

    StandInFileSystem fileSystem;
};

TEST_F(StandInRepository, AsksOnlyWhatTheCallerWants)
{
    const std::vector<std::string> walk = {"kind C:\\repo\\src\\lib\\.git", "kind C:\\repo\\src\\.git",
                                           "kind C:\\repo\\.git"};
    const FileLookup bare = lookUp("x.log", false, false);
    EXPECT_EQ(fileSystem.asked(), walk);
    EXPECT_EQ(bare.workspaceName, "repo");
    EXPECT_EQ(bare.repositoryUrl, "");
    EXPECT_FALSE(bare.privateFile);

    const FileLookup url = lookUp("x.log", true, false);
    std::vector<std::string> expected = walk;
    expected.insert(expected.end(), {"read C:\\repo\\.git\\commondir", "read C:\\repo\\.git\\config"});
    EXPECT_EQ(fileSystem.asked(), expected);
    EXPECT_EQ(url.repositoryUrl, "https://host/me/repo.git");
    EXPECT_FALSE(url.privateFile);

    const FileLookup both = lookUp("x.log");
    expected.insert(expected.end(),
                    {"read C:\\repo\\.git\\info\\exclude", "read C:\\repo\\.gitignore",
                     "read C:\\repo\\src\\.gitignore", "read C:\\repo\\src\\lib\\.gitignore"});
    EXPECT_EQ(fileSystem.asked(), expected);
    EXPECT_EQ(both.workspaceName, "repo");
    EXPECT_EQ(both.repositoryUrl, "https://host/me/repo.git");
    EXPECT_TRUE(both.privateFile);
    EXPECT_FALSE(both.privateTestFailed);

    const FileLookup privateOnly = lookUp("x.c", false, true);
    EXPECT_EQ(privateOnly.repositoryUrl, "");
    EXPECT_FALSE(privateOnly.privateFile);
}

// A source that cannot be read may hold the line that hides the file: the caller is told.
// One that is too large is skipped.
TEST(LookUpFile, ASourceThatCannotBeReadIsReported)
{
    enum class Fault { fails, tooLarge };
    struct Case {
        const char* path;
        Fault fault;
        bool failed;
        bool hidden;
    };
    const Case cases[] = {
        {"C:\\repo\\src\\lib\\.git", Fault::fails, true, true},
        {"C:\\repo\\src\\.gitignore", Fault::fails, true, false},
        {"C:\\repo\\src\\lib\\.gitignore", Fault::fails, true, true},
        {"C:\\repo\\.git\\config", Fault::fails, true, true},
        {"C:\\repo\\.git\\info\\exclude", Fault::fails, true, true},
        {"C:\\repo\\.git\\commondir", Fault::fails, true, true},
        {"C:\\repo\\src\\.gitignore", Fault::tooLarge, false, false},
        {"C:\\repo\\.git\\config", Fault::tooLarge, false, true},
        {"C:\\unrelated", Fault::fails, false, true},
    };
    for (const Case& c : cases) {
        StandInFileSystem fileSystem;
        fileSystem.directory("C:\\repo\\.git");
        fileSystem.file("C:\\repo\\src\\.gitignore", "*.tmp\n");
        if (c.fault == Fault::tooLarge)
            fileSystem.tooLarge(c.path);
        else
            fileSystem.failing(c.path);
        const FileLookup lookup = lookUpFile(fileSystem, "C:\\repo\\src\\lib", "x.tmp", true, true);
        EXPECT_EQ(lookup.privateTestFailed, c.failed) << c.path;
        EXPECT_EQ(lookup.privateFile, c.hidden) << c.path;
        EXPECT_EQ(lookup.workspaceName, "repo") << c.path;
        EXPECT_FALSE(lookUpFile(fileSystem, "C:\\repo\\src\\lib", "x.tmp", true, false).privateTestFailed)
            << "only asked for with the private test";
    }
}

TEST(LookUpFile, AFailedTestOutsideARepositoryIsReported)
{
    StandInFileSystem fileSystem;
    fileSystem.file("C:\\loose\\.gitignore", "*.c\n");
    fileSystem.failing("C:\\loose\\sub\\.gitignore");
    const FileLookup lookup = lookUpFile(fileSystem, "C:\\loose\\sub", "x.c", false, true);
    EXPECT_TRUE(lookup.privateTestFailed);
    EXPECT_EQ(lookup.workspaceName, "loose");
}

// The relative path comes from the text of the two paths, however deep the file is.
TEST(LookUpFile, AFileAHundredLevelsDownIsMatchedByItsWholePath)
{
    std::string directory = "C:\\root";
    std::string anchored = "/";
    for (int i = 1; i <= 100; ++i) {
        const std::string name = std::string("d").append(std::to_string(i));
        directory.append("\\").append(name);
        anchored.append(name).append("/");
    }
    StandInFileSystem fileSystem;
    fileSystem.directory("C:\\root\\.git");
    fileSystem.file("C:\\root\\.gitignore", anchored + "x.txt\n/d1/**/d100/*.md\n/d2/\n");
    EXPECT_TRUE(lookUpFile(fileSystem, directory, "x.txt", false, true).privateFile);
    EXPECT_TRUE(lookUpFile(fileSystem, directory, "y.md", false, true).privateFile);
    EXPECT_FALSE(lookUpFile(fileSystem, directory, "y.txt", false, true).privateFile);
    EXPECT_FALSE(
        lookUpFile(fileSystem, directory.substr(0, directory.rfind('\\')), "x.txt", false, true).privateFile);
}

class LookUpOnDisk : public ::testing::Test {
protected:
    FileLookup lookUp(const std::filesystem::path& directory, const std::string& fileName)
    {
        return lookUpFile(systemFileSystem(), utf8(directory), fileName, true, true);
    }

    static constexpr const char* originConfig = "[remote \"origin\"]\r\n\turl = git@host:me/app.git\r\n";

    ScratchDirectory scratch;
};

TEST_F(LookUpOnDisk, InsideARepositoryTheWorkspaceIsTheRepository)
{
    scratch.writeFile("work/app/.git/config", originConfig);
    scratch.writeFile("work/app/.gitignore", "*.log\n");
    scratch.writeFile("work/app/vendor/.gitignore", "*.tmp\n");
    const std::filesystem::path directory = scratch.makeDirectory("work/app/vendor/lib");
    const std::pair<const char*, bool> files[] = {{"x.tmp", true}, {"x.log", true}, {"x.c", false}};
    for (const auto& [fileName, hidden] : files) {
        const FileLookup lookup = lookUp(directory, fileName);
        EXPECT_EQ(lookup.workspaceName, "app") << "a nested .gitignore does not make a workspace";
        EXPECT_EQ(lookup.repositoryUrl, "https://host/me/app.git");
        EXPECT_EQ(lookup.privateFile, hidden) << fileName;
        EXPECT_FALSE(lookup.privateTestFailed);
    }
}

TEST_F(LookUpOnDisk, OutsideARepositoryTheNearestGitignoreIsTheWorkspace)
{
    scratch.writeFile("loose/.gitignore", "*.log\n");
    scratch.writeFile("loose/sub/.gitignore", "*.tmp\n");
    const std::filesystem::path directory = scratch.makeDirectory("loose/sub/deep");
    const FileLookup temporary = lookUp(directory, "x.tmp");
    EXPECT_EQ(temporary.workspaceName, "sub");
    EXPECT_EQ(temporary.repositoryUrl, "");
    EXPECT_TRUE(temporary.privateFile);
    EXPECT_FALSE(lookUp(directory, "x.log").privateFile) << "only the nearest .gitignore counts";

    scratch.makeDirectory("odd/.gitignore");
    const FileLookup odd = lookUp(scratch.makeDirectory("odd/a/b"), "x.txt");
    EXPECT_EQ(odd.workspaceName, "odd") << "an entry of any kind marks the workspace";
    EXPECT_FALSE(odd.privateFile);
    EXPECT_FALSE(odd.privateTestFailed);

    const FileLookup none = lookUp(scratch.makeDirectory("lonely/dir"), "x.txt");
    EXPECT_EQ(none.workspaceName, "dir");
    EXPECT_FALSE(none.privateFile);
}

TEST_F(LookUpOnDisk, SourcesTakeEffectInGitsOrder)
{
    scratch.writeFile("app/.git/config", originConfig);
    scratch.writeFile("app/.git/info/exclude", "*.log\n*.bak\nbuild/\n");
    scratch.writeFile("app/.gitignore", "!keep.log\n*.tmp\n");
    scratch.writeFile("app/sub/.gitignore", "keep.log\n!x.tmp\n");
    scratch.writeFile("app/build/.gitignore", "!*\n");
    struct Case {
        const char* directory;
        const char* fileName;
        bool hidden;
    };
    const Case cases[] = {
        {"app", "a.log", true},      {"app", "keep.log", false},         {"app/sub", "keep.log", true},
        {"app/sub", "x.tmp", false}, {"app/sub/deeper", "x.tmp", false}, {"app", "x.tmp", true},
        {"app/build", "x.c", true},  {"app/sub", "a.bak", true},         {"app/sub", "a.c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookUp(scratch.makeDirectory(c.directory), c.fileName).privateFile, c.hidden)
            << c.directory << "/" << c.fileName;
}

std::string withForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

TEST_F(LookUpOnDisk, AGitFileLeadsToTheGitDirectoryAndItsCommonDirectory)
{
    // A linked worktree: its git directory lives in the main one and names the common
    // directory, which holds config and info/exclude. Git for Windows writes "/".
    scratch.writeFile("main/.git/config",
                      "[core]\n\tignorecase = true\n[remote \"origin\"]\n\turl = git@host:me/main.git\n");
    scratch.writeFile("main/.git/info/exclude", "*.secret\n");
    scratch.writeFile("main/.git/worktrees/wt/commondir", "../..\n");
    scratch.writeFile(
        "wt/.git", "gitdir: " + withForwardSlashes(utf8(scratch.path() / "main/.git/worktrees/wt")) + "\n");
    scratch.writeFile("wt/.gitignore", "*.log\n");
    const FileLookup worktree = lookUp(scratch.makeDirectory("wt/src"), "notes.SECRET");
    EXPECT_EQ(worktree.workspaceName, "wt");
    EXPECT_EQ(worktree.repositoryUrl, "https://host/me/main.git");
    EXPECT_TRUE(worktree.privateFile);
    EXPECT_TRUE(lookUp(scratch.makeDirectory("wt/src"), "A.LOG").privateFile);
    EXPECT_FALSE(worktree.privateTestFailed);

    // A submodule: a relative gitdir, no commondir; the superproject's rules stop at it.
    scratch.writeFile("super/.gitignore", "*.c\n");
    scratch.writeFile("super/.git/config", "[remote \"origin\"]\n\turl = https://host/me/super\n");
    scratch.writeFile("super/.git/modules/sub/config",
                      "[remote \"origin\"]\r\n\turl = https://host/me/sub\r\n");
    scratch.writeFile("super/.git/modules/sub/info/exclude", "*.o\n");
    scratch.writeFile("super/sub/.git", "gitdir: ../.git/modules/sub\r\n");
    const std::filesystem::path inSubmodule = scratch.makeDirectory("super/sub/src");
    const FileLookup submodule = lookUp(inSubmodule, "x.o");
    EXPECT_EQ(submodule.workspaceName, "sub");
    EXPECT_EQ(submodule.repositoryUrl, "https://host/me/sub");
    EXPECT_TRUE(submodule.privateFile);
    EXPECT_FALSE(lookUp(inSubmodule, "x.c").privateFile);

    // A .git file that leads nowhere still marks the repository.
    scratch.writeFile("lost/.git", "gitdir: C:/nowhere/.git/worktrees/lost\n");
    scratch.writeFile("lost/.gitignore", "*.log\n");
    const FileLookup lost = lookUp(scratch.makeDirectory("lost/src"), "x.log");
    EXPECT_EQ(lost.workspaceName, "lost");
    EXPECT_EQ(lost.repositoryUrl, "");
    EXPECT_TRUE(lost.privateFile);
    EXPECT_FALSE(lost.privateTestFailed);
}

TEST_F(LookUpOnDisk, FilesAreReadAsBytes)
{
    scratch.writeFile("app/.git/config", originConfig);
    scratch.writeFile("app/.gitignore", "\xEF\xBB\xBF*.log\r\n\x1A\r\n*.tmp\r\n");
    const std::filesystem::path directory = scratch.makeDirectory("app");
    EXPECT_TRUE(lookUp(directory, "x.log").privateFile) << "the byte-order mark is no part of the first line";
    EXPECT_TRUE(lookUp(directory, "x.tmp").privateFile) << "0x1A does not end the file";
    EXPECT_FALSE(lookUp(directory, "x.c").privateFile);
}

TEST_F(LookUpOnDisk, CaseFollowsTheRepositorysIgnoreCase)
{
    const std::pair<const char*, bool> configs[] = {
        {"", false},
        {"[core]\n\tignorecase = true\n", true},
        {"[core]\n\tIgnoreCase = TRUE\n", true},
        {"[core]\n\tignorecase = true\n[core]\n\tignorecase = false\n", false},
    };
    scratch.writeFile("app/.gitignore", "*.log\n");
    const std::filesystem::path directory = scratch.makeDirectory("app");
    for (const auto& [config, ignoreCase] : configs) {
        scratch.writeFile("app/.git/config", config);
        EXPECT_EQ(lookUp(directory, "DEBUG.LOG").privateFile, ignoreCase) << config;
        EXPECT_TRUE(lookUp(directory, "debug.log").privateFile) << config;
    }
}

TEST_F(LookUpOnDisk, EditsTakeEffectAtTheNextLookup)
{
    scratch.writeFile("app/.gitignore", "*.log\n");
    scratch.writeFile("app/.git/config", "[remote \"origin\"]\n\turl = https://host/me/old\n");
    const std::filesystem::path directory = scratch.makeDirectory("app");
    EXPECT_TRUE(lookUp(directory, "debug.log").privateFile);
    EXPECT_EQ(lookUp(directory, "debug.log").repositoryUrl, "https://host/me/old");

    scratch.writeFile("app/.gitignore", "*.tmp\n");
    scratch.writeFile("app/.git/config", "[remote \"origin\"]\n\turl = git@host:me/new.git\n");
    EXPECT_FALSE(lookUp(directory, "debug.log").privateFile);
    EXPECT_EQ(lookUp(directory, "debug.log").repositoryUrl, "https://host/me/new.git");

    std::filesystem::remove_all(scratch.path() / "app" / ".git");
    std::filesystem::remove(scratch.path() / "app" / ".gitignore");
    const FileLookup gone = lookUp(directory, "debug.tmp");
    EXPECT_EQ(gone.workspaceName, "app");
    EXPECT_EQ(gone.repositoryUrl, "");
    EXPECT_FALSE(gone.privateFile);
}

TEST_F(LookUpOnDisk, NamesComeBackAsWrittenAndAsUtf8)
{
    const std::string project =
        "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC"; // Проект 日本
    scratch.writeFile(project + "/.git/config",
                      "[remote \"origin\"]\n\turl = https://host/me/\xE6\x97\xA5\xE6\x9C\xAC\n");
    scratch.writeFile(project + "/.gitignore", "caf\xC3\xA9/\n");
    const FileLookup lookup =
        lookUp(scratch.makeDirectory(project + "/caf\xC3\xA9/\xF0\x9F\x98\x80"), "x.txt");
    EXPECT_EQ(lookup.workspaceName, project);
    EXPECT_EQ(lookup.repositoryUrl, "https://host/me/\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_TRUE(lookup.privateFile);

    // Names are compared as the file system does; the text keeps the caller's spelling.
    scratch.writeFile("Work/App/.gitignore", "");
    scratch.makeDirectory("Work/App/Src");
    const FileLookup spelled =
        lookUpFile(systemFileSystem(), utf8(scratch.path()) + "\\work/APP\\src", "x", true, true);
    EXPECT_EQ(spelled.workspaceName, "APP");
}

// A drive letter of our own for the scratch directory, to see the walk end at a drive root.
class ScratchDrive {
public:
    explicit ScratchDrive(const std::filesystem::path& target)
    {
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
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    std::wstring root() const { return drive_.empty() ? std::wstring() : drive_ + L"\\"; }

private:
    std::wstring drive_;
};

TEST_F(LookUpOnDisk, AMarkerAtTheDriveRootGivesAnEmptyName)
{
    scratch.writeFile(".gitignore", "*.tmp\n");
    scratch.makeDirectory("a/b");
    const ScratchDrive drive(scratch.path());
    if (drive.root().empty() || !std::filesystem::exists(drive.root() + L"a\\b"))
        GTEST_SKIP() << "no drive letter can be mapped to a directory here";
    const FileLookup lookup = lookUp(drive.root() + L"a\\b", "x.tmp");
    EXPECT_EQ(lookup.workspaceName, "");
    EXPECT_TRUE(lookup.privateFile);
}

TEST_F(LookUpOnDisk, ALinkCountsOnlyWhenItsTargetIsThere)
{
    const std::filesystem::path app = scratch.makeDirectory("app/src");
    const std::filesystem::path target = scratch.writeFile("elsewhere/ignore-list", "*.o\n");
    const std::filesystem::path link = scratch.path() / "app" / ".gitignore";
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        !std::filesystem::is_symlink(link))
        GTEST_SKIP() << "symbolic links cannot be made here";
    EXPECT_EQ(lookUp(app, "x.o").workspaceName, "app");
    EXPECT_TRUE(lookUp(app, "x.o").privateFile);

    std::filesystem::remove(target);
    EXPECT_EQ(lookUp(app, "x.o").workspaceName, "src");
    EXPECT_FALSE(lookUp(app, "x.o").privateFile);
}

} // namespace
} // namespace quillcast
