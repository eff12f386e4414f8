#include "workspace/workspace_lookup.h"

#include "disk_entries.h"
#include "scratch_directory.h"
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace quillcast {
namespace {

using testing::ScratchDirectory;
using testing::shortPathOf;
using testing::SymbolicLink;
using testing::utf8;
using EntryKind = FileSystem::EntryKind;
using Status = FileSystem::FileRead::Status;

// A file system of a few entries held in memory, which notes every question in order.
// Paths not listed are missing.
class InMemoryFileSystem final : public FileSystem {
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
    // The long path of a path as asked; failed when longPath is empty.
    void longName(const std::string& path, std::string longPath) { longNames_[path] = std::move(longPath); }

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

    LongPath longPathName(const std::string& path) const override
    {
        asked_.push_back("long " + path);
        const auto found = longNames_.find(path);
        if (found == longNames_.end())
            return {LongPath::Status::missing, {}};
        if (found->second.empty())
            return {LongPath::Status::failed, {}};
        return {LongPath::Status::resolved, found->second};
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
    std::map<std::string, std::string> longNames_;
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
        const InMemoryFileSystem fileSystem;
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
    const InMemoryFileSystem fileSystem;
    const FileLookup lookup = lookUpFile(fileSystem, "", "new 1", true, true);
    EXPECT_TRUE(fileSystem.asked().empty());
    EXPECT_EQ(lookup.workspaceName, "");
    EXPECT_EQ(lookup.repositoryUrl, "");
    EXPECT_FALSE(lookup.privateFile);
    EXPECT_FALSE(lookup.privateTestFailed);
}

// A repository at C:\repo with a nested .gitignore, and the file C:\repo\src\lib\x.log.
class InMemoryRepository : public ::testing::Test {
protected:
    InMemoryRepository()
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

    InMemoryFileSystem fileSystem;
};

TEST_F(InMemoryRepository, AsksOnlyWhatTheCallerWants)
{
    const std::vector<std::string> walk = {"kind C:\\repo\\src\\lib\\.git", "kind C:\\repo\\src\\.git",
                                           "kind C:\\repo\\.git"};
    // HEAD is read in every repository, for the branch.
    const FileLookup bare = lookUp("x.log", false, false);
    std::vector<std::string> expected = walk;
    expected.push_back("read C:\\repo\\.git\\HEAD");
    EXPECT_EQ(fileSystem.asked(), expected);
    EXPECT_EQ(bare.workspaceName, "repo");
    EXPECT_EQ(bare.repositoryUrl, "");
    EXPECT_FALSE(bare.privateFile);

    const FileLookup url = lookUp("x.log", true, false);
    expected = walk;
    expected.insert(expected.end(), {"read C:\\repo\\.git\\commondir", "read C:\\repo\\.git\\HEAD",
                                     "read C:\\repo\\.git\\config"});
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

// A source that cannot be read, or not in full, may hold the line that hides the file: the
// caller is told.
TEST_F(InMemoryRepository, TheBranchAndThePathComeWithEveryLookupAndTheRemoteOnlyForALink)
{
    const std::string remoteMain = "C:\\repo\\.git\\refs\\remotes\\origin\\main";
    fileSystem.file(remoteMain, "0123456789abcdef0123456789abcdef01234567\n");
    struct Case {
        const char* head;
        bool wantLink;
        const char* branch;
        bool onRemote;
        // Whether origin's ref for the branch is read.
        bool remoteRead;
    };
    const Case cases[] = {
        {"ref: refs/heads/main\n", false, "main", false, false},
        {"ref: refs/heads/main\n", true, "main", true, true},
        {"ref: refs/heads/topic\n", true, "topic", false, false},
        {"0123456789abcdef0123456789abcdef01234567\n", true, "0123456", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        fileSystem.file("C:\\repo\\.git\\HEAD", c.head);
        fileSystem.forget();
        const FileLookup lookup =
            lookUpFile(fileSystem, "C:\\repo\\src\\lib", "x.c", false, false, {}, c.wantLink);
        EXPECT_EQ(lookup.branch, c.branch);
        EXPECT_EQ(lookup.branchOnRemote, c.onRemote);
        EXPECT_EQ(lookup.pathInWorkspace, "src/lib/x.c");
        const std::vector<std::string>& asked = fileSystem.asked();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "read C:\\repo\\.git\\HEAD"), 1);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "read " + remoteMain), c.remoteRead ? 1 : 0);
    }
}

// HEAD lives in the worktree's own git directory, origin's refs in the common one.
TEST(LookUpFile, ALinkedWorktreeReadsItsOwnHeadAndTheCommonRefs)
{
    InMemoryFileSystem fileSystem;
    fileSystem.file("C:\\trees\\wt\\.git", "gitdir: C:\\repo\\.git\\worktrees\\wt\n");
    fileSystem.file("C:\\repo\\.git\\worktrees\\wt\\HEAD", "ref: refs/heads/feature\n");
    fileSystem.file("C:\\repo\\.git\\worktrees\\wt\\commondir", "../..\n");
    fileSystem.file("C:\\repo\\.git\\HEAD", "ref: refs/heads/main\n");
    fileSystem.file("C:\\repo\\.git\\refs\\remotes\\origin\\feature",
                    "0123456789abcdef0123456789abcdef01234567\n");
    const FileLookup lookup = lookUpFile(fileSystem, "C:\\trees\\wt\\docs", "a.md", true, false, {}, true);
    EXPECT_EQ(lookup.branch, "feature");
    EXPECT_TRUE(lookup.branchOnRemote);
    EXPECT_EQ(lookup.pathInWorkspace, "docs/a.md");
}

// Outside a repository the path starts at the folder of the .gitignore, or is the bare name.
TEST(LookUpFile, ThePathOutsideARepositoryStartsAtTheWorkspace)
{
    InMemoryFileSystem fileSystem;
    fileSystem.file("C:\\notes\\.gitignore", "*.tmp\n");
    const FileLookup inWorkspace = lookUpFile(fileSystem, "C:\\notes\\2024\\may", "plan.txt", true, true);
    EXPECT_EQ(inWorkspace.pathInWorkspace, "2024/may/plan.txt");
    EXPECT_EQ(inWorkspace.branch, "");
    const FileLookup loose = lookUpFile(fileSystem, "C:\\loose", "plan.txt", true, true);
    EXPECT_EQ(loose.pathInWorkspace, "plan.txt");
    EXPECT_EQ(lookUpFile(fileSystem, "C:\\notes", "", true, true).pathInWorkspace, "");
}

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
        {"C:\\repo\\src\\.gitignore", Fault::tooLarge, true, false},
        {"C:\\repo\\.git\\info\\exclude", Fault::tooLarge, true, true},
        {"C:\\repo\\.git\\config", Fault::tooLarge, true, true},
        {"C:\\repo\\.git\\commondir", Fault::tooLarge, true, true},
        {"C:\\unrelated", Fault::fails, false, true},
    };
    for (const Case& c : cases) {
        InMemoryFileSystem fileSystem;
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
    InMemoryFileSystem fileSystem;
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
    InMemoryFileSystem fileSystem;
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

// Workspaces side by side, and what the lookup answers for a file in each.
TEST_F(LookUpOnDisk, FindsTheWorkspaceAndWhatItHides)
{
    const std::string project = "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82"; // Проект
    const std::string japan = "\xE6\x97\xA5\xE6\x9C\xAC";                           // 日本
    const std::pair<std::string, std::string> files[] = {
        {"work/app/.git/config", originConfig},
        {"work/app/.gitignore", "*.log\n"},
        {"work/app/vendor/.gitignore", "*.tmp\n"},
        {"loose/.gitignore", "*.log\n"},
        {"loose/sub/.gitignore", "*.tmp\n"},
        {"rel/app/.gitignore", "*.env\nsecret/\n"},
        {"rel/secret/app/.gitignore", "*.env\n"},
        {"all/.gitignore", "*\n"},
        {project + " " + japan + "/.git/config",
         "[remote \"origin\"]\n\turl = https://host/me/" + japan + "\n"},
        {project + " " + japan + "/.gitignore", "caf\xC3\xA9/\n"},
        {project + "/.gitignore", "caf\xC3\xA9*\n"},
        {"Spelled/App/.gitignore", ""},
    };
    for (const auto& [path, bytes] : files)
        scratch.writeFile(path, bytes);
    scratch.makeDirectory("odd/.gitignore");

    struct Case {
        std::string directory; // below the scratch directory, as the editor may write it
        const char* fileName;
        std::string workspaceName;
        std::string repositoryUrl;
        bool hidden;
        const char* why;
    };
    const std::string appUrl = "https://host/me/app.git";
    const Case cases[] = {
        {"work\\app\\vendor\\lib", "x.tmp", "app", appUrl, true, "a nested .gitignore makes no workspace"},
        {"work\\app\\vendor\\lib", "x.log", "app", appUrl, true, "the root .gitignore counts below"},
        {"work\\app\\vendor\\lib", "x.c", "app", appUrl, false, "no rule"},
        {"loose\\sub\\deep", "x.tmp", "sub", "", true, "outside a repository the nearest .gitignore"},
        {"loose\\sub\\deep", "x.log", "sub", "", false, "and only the nearest"},
        {"odd\\a\\b", "x.txt", "odd", "", false, "an entry of any kind marks the workspace"},
        {"lonely\\notes", "todo.txt", "notes", "", false, "no marker: the directory names itself"},
        {"rel\\app\\src", "main.py", "app", "", false, "no rule"},
        {"rel\\app\\src", "prod.env", "app", "", true, "a name at any depth"},
        {"rel\\app\\secret", "keys.txt", "app", "", true, "a directory below the root"},
        {"rel\\secret\\app\\src", "keys.txt", "app", "", false, "a rule sees only the path below the root"},
        {"all", "a.txt", "all", "", true, "everything"},
        {"elsewhere", "a.txt", "elsewhere", "", false, "the file after a private one, out of its workspace"},
        {project + " " + japan + "\\caf\xC3\xA9\\\xF0\x9F\x98\x80", "x.txt", project + " " + japan,
         "https://host/me/" + japan, true, "non-ASCII names as UTF-8"},
        {project + "\\" + japan, "caf\xC3\xA9.py", project, "", true, "a non-ASCII rule"},
        {"spelled/APP\\src", "x", "APP", "", false,
         "names compare as the file system does, and keep the caller's spelling"},
    };
    for (const Case& c : cases) {
        scratch.makeDirectory(c.directory);
        const FileLookup lookup =
            lookUpFile(systemFileSystem(), utf8(scratch.path()) + "\\" + c.directory, c.fileName, true, true);
        EXPECT_EQ(lookup.workspaceName, c.workspaceName) << c.why;
        EXPECT_EQ(lookup.repositoryUrl, c.repositoryUrl) << c.why;
        EXPECT_EQ(lookup.privateFile, c.hidden) << c.why;
        EXPECT_FALSE(lookup.privateTestFailed) << c.why;
    }
}

// A list over its size limit or a line over its length limit may hold the rule that hides
// the file, so the file counts as private; outside a repository names match without case,
// as Git for Windows sets core.ignoreCase in every repository it makes.
TEST_F(LookUpOnDisk, PrivacyFailsClosed)
{
    const std::string overSize = std::string(1 << 20, '#') + "\n*.c\n";
    const std::string repository = "[core]\n\tbare = false\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* directory;
        const char* fileName;
        bool privateFile;
        bool privateTestFailed;
    };
    const Case cases[] = {
        {"a .gitignore over 1 MiB",
         {{".git/config", repository}, {".gitignore", overSize}},
         "",
         "a.c",
         false,
         true},
        {"an info/exclude over 1 MiB",
         {{".git/config", repository}, {".git/info/exclude", overSize}},
         "",
         "a.c",
         false,
         true},
        {"a line over 4 KB",
         {{".git/config", repository}, {".gitignore", std::string(5000, 'x') + "\n*.c\n"}},
         "",
         "a.c",
         true,
         true},
        {"*.c and 4,094 spaces",
         {{".git/config", repository}, {".gitignore", "*.c" + std::string(4094, ' ') + "\n"}},
         "",
         "a.c",
         true,
         false},
        {"case without a repository", {{".gitignore", "sub/\n"}}, "SUB", "a.txt", true, false},
        {"case in a repository without core.ignoreCase",
         {{".git/config", repository}, {".gitignore", "sub/\n"}},
         "SUB",
         "a.txt",
         false,
         false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string root = "case" + std::to_string(i);
        for (const auto& [path, bytes] : c.files)
            scratch.writeFile(root + "/" + path, bytes);
        const FileLookup lookup = lookUp(scratch.makeDirectory(root + "/" + c.directory), c.fileName);
        EXPECT_EQ(lookup.privateFile, c.privateFile) << c.what;
        EXPECT_EQ(lookup.privateTestFailed, c.privateTestFailed) << c.what;
    }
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

// Each step edits the workspace, and the next lookup follows; std::nullopt removes.
TEST_F(LookUpOnDisk, EditsTakeEffectAtTheNextLookup)
{
    struct Step {
        std::optional<std::string> gitignore;
        std::optional<std::string> config;
        bool hidden;
        const char* repositoryUrl;
        // HEAD, written beside the config: a checkout made outside the editor.
        const char* head;
        const char* branch;
    };
    const Step steps[] = {
        {"*.log\n", "[remote \"origin\"]\n\turl = https://host/me/old\n", true, "https://host/me/old",
         "ref: refs/heads/main\n", "main"},
        {"*.tmp\n", "[remote \"origin\"]\n\turl = git@host:me/new.git\n", false, "https://host/me/new.git",
         "ref: refs/heads/feature/login\n", "feature/login"},
        {"*.tmp\n(a+)+$\n[bad\ndebug.*\n", "[remote \"origin\"]\n\turl = git@host:me/new.git\n", true,
         "https://host/me/new.git", "0123456789abcdef0123456789abcdef01234567\n", "0123456"},
        {std::nullopt, std::nullopt, false, "", "", ""},
    };
    const std::filesystem::path directory = scratch.makeDirectory("app");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        if (step.gitignore)
            scratch.writeFile("app/.gitignore", *step.gitignore);
        else
            std::filesystem::remove(directory / ".gitignore");
        if (step.config) {
            scratch.writeFile("app/.git/config", *step.config);
            scratch.writeFile("app/.git/HEAD", step.head);
        } else {
            std::filesystem::remove_all(directory / ".git");
        }
        const FileLookup lookup = lookUp(directory, "debug.log");
        EXPECT_EQ(lookup.workspaceName, "app") << "step " << i;
        EXPECT_EQ(lookup.branch, step.branch) << "step " << i;
        EXPECT_EQ(lookup.privateFile, step.hidden) << "step " << i;
        EXPECT_EQ(lookup.repositoryUrl, step.repositoryUrl) << "step " << i;
    }
}

TEST_F(LookUpOnDisk, ALinkCountsOnlyWhenItsTargetIsThere)
{
    const std::filesystem::path app = scratch.makeDirectory("app/src");
    const std::filesystem::path target = scratch.writeFile("elsewhere/ignore-list", "*.o\n");
    const SymbolicLink link(scratch.path() / "app" / ".gitignore", target);
    ASSERT_TRUE(link);
    EXPECT_EQ(lookUp(app, "x.o").workspaceName, "app");
    EXPECT_TRUE(lookUp(app, "x.o").privateFile);

    std::filesystem::remove(target);
    EXPECT_EQ(lookUp(app, "x.o").workspaceName, "src");
    EXPECT_FALSE(lookUp(app, "x.o").privateFile);
}

// A short name on either side names the folder its long name does; the texts alone say so
// for the rest, and a path without a "~" is never asked about.
TEST_F(LookUpOnDisk, AHiddenFolderMatchesByItsShortName)
{
    const std::filesystem::path secret = scratch.makeDirectory("Secret Project/src");
    const std::filesystem::path sibling = scratch.makeDirectory("Secret Projects/src");
    const std::string shortSecret = shortPathOf(secret.parent_path());
    if (shortSecret.empty())
        GTEST_SKIP() << "this volume makes no short names";
    const std::string longSecret = utf8(secret.parent_path());
    struct Case {
        std::string directory;
        std::string hidden;
        bool inHiddenWorkspace;
    };
    const Case cases[] = {
        {shortSecret + "\\src", longSecret, true},
        {utf8(secret), shortSecret, true},
        {shortSecret + "\\src\\", "\\\\?\\" + shortSecret + "\\.", true},
        {utf8(sibling), shortSecret, false},
        {shortPathOf(sibling), longSecret, false},
        {shortSecret + "\\..\\elsewhere", longSecret, false},
    };
    for (const Case& c : cases) {
        const FileLookup lookup =
            lookUpFile(systemFileSystem(), c.directory, "x.txt", false, false, {c.hidden});
        EXPECT_EQ(lookup.inHiddenWorkspace, c.inHiddenWorkspace) << c.directory << " in " << c.hidden;
    }
}

} // namespace
} // namespace quillcast
