/*
 * Checks how the current branch is read from HEAD, which names count as branches, and whether
 * origin has a given branch as a loose file or a packed-refs line. The GitRefs fixture writes real
 * files into a scratch directory, and the functions under test reach them through the FileSystem
 * they are given. Where it matters which files are touched, a RecordingFileSystem takes the place
 * of the system's own and its list of paths is checked after the call. The name is judged before
 * the disk is: a name git refuses must lead to no file access.
 */
#include "workspace/git_refs.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillcast {
namespace {

using testing::ScratchDirectory;
using testing::utf8;

// Forty hex digits, the length of a SHA-1 object id. Rows take one digit off or add one to show
// that 39 and 41 are refused.
const std::string commitId = "0123456789abcdef0123456789abcdef01234567";
// 40 digits and 24 more make the 64 of a SHA-256 id. It starts like commitId, so both shorten to
// 0123456.
const std::string sha256Id = commitId + commitId.substr(0, 24);

// The real file system, noting every path it is asked about. Paths that do not start with
// the reachable text are answered as missing unseen, so a device cannot hold the test.
class RecordingFileSystem final : public FileSystem {
public:
    // Without an argument the reachable text is empty, which every path starts with, so each
    // question goes on to the real file system.
    explicit RecordingFileSystem(std::string reachable = {}) : reachable_(std::move(reachable)) {}

    EntryKind entryKind(const std::string& path) const override
    {
        // Noted before the reachable check, so that a path answered as missing still shows up in
        // the list.
        paths_.push_back(path);
        return path.starts_with(reachable_) ? systemFileSystem().entryKind(path) : EntryKind::missing;
    }
    FileRead readFile(const std::string& path, std::size_t maxBytes) const override
    {
        paths_.push_back(path);
        return path.starts_with(reachable_) ? systemFileSystem().readFile(path, maxBytes)
                                            : FileRead{FileRead::Status::missing, {}};
    }
    LongPath longPathName(const std::string& path) const override
    {
        // Noted like the other questions, so a call to this method would also upset the tests that
        // compare the list of paths.
        paths_.push_back(path);
        return {LongPath::Status::failed, {}};
    }
    // In the order of the questions, with repeats kept. A caller that wants the paths of one
    // lookup needs a fresh object, as nothing clears the list.
    const std::vector<std::string>& paths() const noexcept { return paths_; }

private:
    std::string reachable_;
    // Mutable because the FileSystem methods are const, yet have to note their path.
    mutable std::vector<std::string> paths_;
};

class GitRefs : public ::testing::Test {
protected:
    // Works on the one .git/HEAD of the scratch directory, so a result has to be taken before the
    // next head is written. Tests that need separate directories use gitDirectoryWith.
    CurrentBranch branchWithHead(const std::string& head) const
    {
        scratch.writeFile(".git/HEAD", head);
        return currentBranchOf(systemFileSystem(), utf8(scratch.path() / ".git"));
    }

    // A fresh git directory holding the files, paths relative to it.
    std::string gitDirectoryWith(const std::map<std::string, std::string>& files)
    {
        // The counter is raised first, so the directories of one test are repository1/.git,
        // repository2/.git and so on, and no loose ref of an earlier row can answer for a later
        // one.
        const std::string name = "repository" + std::to_string(++repositories_) + "/.git";
        for (const auto& [path, bytes] : files)
            scratch.writeFile(name + "/" + path, bytes);
        // Needed for a row without files, where nothing else would create the directory. For the
        // others it is there already and the call serves to get its path.
        return utf8(scratch.makeDirectory(name));
    }

    ScratchDirectory scratch;

private:
    int repositories_ = 0;
};

struct HeadCase {
    const char* what;
    std::string head;
    // The name and whether HEAD is detached. A detached HEAD has the short commit as its name, and
    // a default CurrentBranch means that none is known.
    CurrentBranch branch;
};

TEST_F(GitRefs, ReadsTheBranchOrTheShortCommitFromHead)
{
    // A ref must lie below refs/heads and pass the branch name rules. Anything else must be an
    // object id of 40 or 64 hex digits with only a line end after it, which is cut to seven digits
    // in small letters: ABCDEF01... gives abcdef0. Text after the first line makes HEAD unreadable
    // as a branch, even if that first line is good.
    const HeadCase cases[] = {
        {"a branch", "ref: refs/heads/main\n", {"main", false}},
        {"no line end", "ref: refs/heads/main", {"main", false}},
        {"CRLF line end", "ref: refs/heads/main\r\n", {"main", false}},
        {"no blank after ref:", "ref:refs/heads/main\n", {"main", false}},
        {"a tab and trailing blanks", "ref:\trefs/heads/main  \n", {"main", false}},
        {"a branch with slashes", "ref: refs/heads/feature/login/form\n", {"feature/login/form", false}},
        {"a UTF-8 branch", "ref: refs/heads/caf\xC3\xA9\n", {"caf\xC3\xA9", false}},
        {"detached, SHA-1", commitId + "\n", {"0123456", true}},
        {"detached, no line end", commitId, {"0123456", true}},
        {"detached, SHA-256", sha256Id + "\n", {"0123456", true}},
        {"detached, capitals", "ABCDEF0123456789ABCDEF0123456789ABCDEF01\r\n", {"abcdef0", true}},
        {"detached, 39 digits", commitId.substr(1) + "\n", {}},
        {"detached, 41 digits", commitId + "0\n", {}},
        {"detached, not hex", "0123456789abcdefg123456789abcdef01234567\n", {}},
        {"detached, more after the id", commitId + " x\n", {}},
        {"a ref outside refs/heads", "ref: refs/remotes/origin/main\n", {}},
        {"refs/heads alone", "ref: refs/heads/\n", {}},
        {"out of refs", "ref: refs/heads/../../config\n", {}},
        {"a name git refuses", "ref: refs/heads/-main\n", {}},
        {"a bare word", "main\n", {}},
        {"a second line", "ref: refs/heads/main\nref: refs/heads/other\n", {}},
        {"empty", "", {}},
    };
    for (const HeadCase& c : cases)
        EXPECT_EQ(branchWithHead(c.head), c.branch) << c.what;
}

TEST_F(GitRefs, KnowsNoBranchWhenHeadIsMissingOrOverItsLimit)
{
    const std::string head = "ref: refs/heads/main";
    // The limit is 4,096 bytes. The head takes 20, so 4,076 blanks fill it exactly and one more
    // goes over. Trailing blanks are dropped from the name, so size alone separates this line from
    // the next.
    EXPECT_EQ(branchWithHead(head + std::string(4096 - head.size(), ' ')), (CurrentBranch{"main", false}));
    EXPECT_EQ(branchWithHead(head + std::string(4097 - head.size(), ' ')), CurrentBranch{});
    EXPECT_EQ(currentBranchOf(systemFileSystem(), utf8(scratch.path() / "none")), CurrentBranch{});
    // HEAD exists here but is a directory, which must end like a missing file.
    scratch.makeDirectory("folder/HEAD");
    EXPECT_EQ(currentBranchOf(systemFileSystem(), utf8(scratch.path() / "folder")), CurrentBranch{});
}

TEST(IsValidBranchName, TakesWhatGitTakesAndNothingElse)
{
    // Some rules look at each part between slashes, such as the leading dot and the .lock ending,
    // so x.lock/y is refused. The trailing dot counts only at the end of the whole name, so a./b
    // passes. The last two rows are broken UTF-8: a lead byte with nothing after it and an
    // overlong form of the slash. The row with the NUL gives its length, since the literal would
    // otherwise stop there and become the valid name a.
    const std::pair<std::string, bool> cases[] = {
        {"main", true},
        {"feature/login", true},
        {"a.b", true},
        {"a./b", true},
        {"a@b", true},
        {"@x", true},
        {"v1.0-rc_2+x,y=z#w", true},
        {"caf\xC3\xA9", true},
        {"", false},
        {"-main", false},
        {"HEAD", false},
        {"@", false},
        {"..", false},
        {"../../config", false},
        {"a..b", false},
        {".hidden", false},
        {"a/.hidden", false},
        {"x.lock", false},
        {"x.lock/y", false},
        {"a/", false},
        {"/a", false},
        {"a//b", false},
        {"a.", false},
        {"a b", false},
        {"a~1", false},
        {"a^", false},
        {"a:b", false},
        {"a?", false},
        {"a*", false},
        {"a[b", false},
        {"a\\b", false},
        {"..\\..\\config", false},
        {"a@{1}", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\x7F", false},
        {"a\xC3", false},
        {"\xC0\xAF", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(isValidBranchName(name), valid) << name;
}

struct RemoteCase {
    const char* what;
    // File contents by path below the git directory, with parent directories made as needed.
    std::map<std::string, std::string> files;
    const char* branch;
    bool tracked;
};

TEST_F(GitRefs, FindsOriginsBranchLooseOrPacked)
{
    const std::string header = "# pack-refs with: peeled fully-peeled sorted \n";
    // A loose ref counts only if its file holds an object id. The row for feature finds a
    // directory there, because feature/login lies inside it. In packed-refs a line must be an id,
    // one blank and the full ref name, so main2 and mai do not stand for main. Lines that start
    // with # or ^ name no ref, whatever follows.
    const RemoteCase cases[] = {
        {"loose", {{"refs/remotes/origin/main", commitId + "\n"}}, "main", true},
        {"loose, CRLF", {{"refs/remotes/origin/main", commitId + "\r\n"}}, "main", true},
        {"loose, SHA-256", {{"refs/remotes/origin/main", sha256Id + "\n"}}, "main", true},
        {"loose, with slashes",
         {{"refs/remotes/origin/feature/login", commitId + "\n"}},
         "feature/login",
         true},
        {"loose, not an object id", {{"refs/remotes/origin/main", "ref: refs/heads/main\n"}}, "main", false},
        {"loose, a directory of that name",
         {{"refs/remotes/origin/feature/login", commitId}},
         "feature",
         false},
        {"loose, another remote", {{"refs/remotes/upstream/main", commitId + "\n"}}, "main", false},
        {"loose, a local branch", {{"refs/heads/main", commitId + "\n"}}, "main", false},
        {"packed", {{"packed-refs", header + commitId + " refs/remotes/origin/main\n"}}, "main", true},
        {"packed, CRLF", {{"packed-refs", commitId + " refs/remotes/origin/main\r\n"}}, "main", true},
        {"packed, no line end", {{"packed-refs", commitId + " refs/remotes/origin/main"}}, "main", true},
        {"packed, after a peeled tag",
         {{"packed-refs", header + commitId + " refs/tags/v1\n^" + commitId + "\n" + commitId +
                              " refs/remotes/origin/feature/x\n"}},
         "feature/x",
         true},
        {"packed, in a peeled line",
         {{"packed-refs", "^" + commitId + " refs/remotes/origin/main\n"}},
         "main",
         false},
        {"packed, in the header", {{"packed-refs", "# refs/remotes/origin/main\n"}}, "main", false},
        {"packed, a bad id", {{"packed-refs", "0123 refs/remotes/origin/main\n"}}, "main", false},
        {"packed, a longer name",
         {{"packed-refs", commitId + " refs/remotes/origin/main2\n"}},
         "main",
         false},
        {"packed, a shorter name", {{"packed-refs", commitId + " refs/remotes/origin/mai\n"}}, "main", false},
        {"packed, another remote",
         {{"packed-refs", commitId + " refs/remotes/upstream/main\n"}},
         "main",
         false},
        {"packed, two blanks", {{"packed-refs", commitId + "  refs/remotes/origin/main\n"}}, "main", false},
        {"nothing", {}, "main", false},
    };
    for (const RemoteCase& c : cases)
        EXPECT_EQ(originHasBranch(systemFileSystem(), gitDirectoryWith(c.files), c.branch), c.tracked)
            << c.what;
}

TEST_F(GitRefs, ReadsPackedRefsUpToOneMebibyte)
{
    const std::string line = commitId + " refs/remotes/origin/main\n";
    const std::string filler = commitId + " refs/tags/t\n";
    std::string packed;
    // Leaves room for the wanted line, so the subtraction below cannot go under zero. With filler
    // lines of 53 bytes and a last line of 66, the loop stops after 19,783 fillers, at 1,048,499
    // bytes.
    while (packed.size() + filler.size() + line.size() <= (1 << 20))
        packed += filler;
    // Blank lines take up the 11 bytes still free, and the wanted ref ends on the very last byte
    // allowed. Only a reader that takes in the full mebibyte finds it.
    packed += std::string((1 << 20) - packed.size() - line.size(), '\n') + line;
    ASSERT_EQ(packed.size(), 1u << 20);
    EXPECT_TRUE(originHasBranch(systemFileSystem(), gitDirectoryWith({{"packed-refs", packed}}), "main"));
    // One byte over the limit. Were the file merely cut, only the final line end would be lost,
    // and a last line without one still counts, so false shows that the oversized file is not used
    // at all.
    EXPECT_FALSE(
        originHasBranch(systemFileSystem(), gitDirectoryWith({{"packed-refs", "\n" + packed}}), "main"));
}

// A hostile HEAD or caller may name any text as the branch: nothing outside refs may be read
// for it, whatever the file found there holds.
TEST_F(GitRefs, NeverReadsOutsideRefsForABranch)
{
    // The planted files hold a valid id, so following a path to one would look like a tracked
    // branch: ../config, taken from refs/remotes/origin, is refs/remotes/config. The packed line
    // would likewise answer for main/../main if the name were tidied up first.
    const std::string common = gitDirectoryWith({{"config", commitId + "\n"},
                                                 {"refs/remotes/config", commitId + "\n"},
                                                 {"packed-refs", commitId + " refs/remotes/origin/main\n"}});
    for (const char* branch : {"../../config", "../config", "..\\..\\config", "a/../../../config", "/config",
                               "C:\\Windows\\win.ini", "a:stream", "main/../main"}) {
        RecordingFileSystem files;
        EXPECT_FALSE(originHasBranch(files, common, branch)) << branch;
        // Not even packed-refs may be opened, which shows that the name is turned down before any
        // lookup starts.
        EXPECT_TRUE(files.paths().empty()) << branch;
    }
}

// Win32 opens a device for CON or COM1 in any directory, and a read from one may never
// return; a trailing dot would name another file. Such names are looked for in packed-refs
// alone.
TEST_F(GitRefs, LooksForBranchesNamedLikeDevicesInPackedRefsOnly)
{
    // Device names count in any letter case, with an extension, as a directory and with a
    // superscript digit, which is what the bytes C2 B9 are. The last entry is the trailing dot:
    // Win32 would drop it and open a/b.
    const char* branches[] = {"con",     "feature/NUL", "com1",    "LPT9.txt",
                              "aux.x/y", "com\xC2\xB9", "CONOUT$", "a./b"};
    std::string packed;
    for (const char* branch : branches)
        packed += commitId + " refs/remotes/origin/" + branch + "\n";
    const std::string common =
        gitDirectoryWith({{"packed-refs", packed}, {"refs/remotes/origin/a/b", commitId + "\n"}});
    // Holds the loose a/b but no packed-refs, so a lookup of a./b can succeed here only by
    // reaching the wrong file.
    const std::string empty = gitDirectoryWith({{"refs/remotes/origin/a/b", commitId + "\n"}});
    for (const char* branch : branches) {
        // Only packed-refs gets through to the disk. A device path would be noted and answered as
        // missing, so a failing test ends instead of hanging.
        RecordingFileSystem files(common + "\\packed-refs");
        EXPECT_TRUE(originHasBranch(files, common, branch)) << branch;
        // The exact list matters: one access, to packed-refs, and no question about a loose file
        // before it.
        EXPECT_EQ(files.paths(), std::vector<std::string>{common + "\\packed-refs"}) << branch;
    }
    EXPECT_FALSE(originHasBranch(systemFileSystem(), empty, "a./b"));
    // Names that only resemble one are looked for as files.
    for (const char* branch : {"console", "com10", "com0x", "nul-x", "lpt"}) {
        RecordingFileSystem files;
        EXPECT_FALSE(originHasBranch(files, empty, branch)) << branch;
        // One access for the loose file and one for packed-refs, so such a name takes the ordinary
        // way.
        EXPECT_EQ(files.paths().size(), 2u) << branch;
    }
}

} // namespace
} // namespace quillcast
