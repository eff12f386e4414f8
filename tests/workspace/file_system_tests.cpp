/*
 * Tests the file system behind the FileSystem interface against real entries on disk: telling
 * files from directories, reading bytes up to a limit, and turning short names into long ones.
 * Entries are made in a scratch directory and passed to the interface as UTF-8 paths. Failures
 * come back as kinds and statuses, with missing covering whatever can't be found or is not a file
 * to read.
 */
#include "workspace/file_system.h"

#include "disk_entries.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>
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

class SystemFileSystem : public ::testing::Test {
protected:
    const FileSystem& fileSystem = systemFileSystem();
    ScratchDirectory scratch;
};

TEST_F(SystemFileSystem, EntryKindTellsFilesDirectoriesAndMissingEntries)
{
    scratch.writeFile("dir/file.txt", "x");
    const std::string root = utf8(scratch.path());
    // Both separators are accepted. A path that goes on below a file is missing, not an error of
    // its own.
    const std::pair<std::string, EntryKind> cases[] = {
        {root + "\\dir", EntryKind::directory},
        {root + "\\dir\\file.txt", EntryKind::file},
        {root + "/dir/file.txt", EntryKind::file},
        {root + "\\dir\\missing.txt", EntryKind::missing},
        {root + "\\missing\\file.txt", EntryKind::missing},
        {root + "\\dir\\file.txt\\below", EntryKind::missing},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(fileSystem.entryKind(path), kind) << path;
}

TEST_F(SystemFileSystem, ALinkIsWhatItsTargetIs)
{
    const std::filesystem::path file = scratch.writeFile("target/file.txt", "x");
    const std::filesystem::path fileLink = scratch.path() / "file-link";
    const std::filesystem::path directoryLink = scratch.path() / "directory-link";
    const SymbolicLink linkToFile(fileLink, file);
    const SymbolicLink linkToDirectory(directoryLink, file.parent_path());
    // Windows may refuse to create symbolic links without the needed right; the test then fails
    // here rather than with misleading answers below.
    ASSERT_TRUE(linkToFile && linkToDirectory);
    EXPECT_EQ(fileSystem.entryKind(utf8(fileLink)), EntryKind::file);
    EXPECT_EQ(fileSystem.entryKind(utf8(directoryLink)), EntryKind::directory);
    EXPECT_EQ(fileSystem.entryKind(utf8(directoryLink / "file.txt")), EntryKind::file);
    EXPECT_EQ(fileSystem.readFile(utf8(fileLink), 10).bytes, "x");

    // The link itself is still there, but with its target gone it counts as missing for both
    // calls.
    std::filesystem::remove(file);
    EXPECT_EQ(fileSystem.entryKind(utf8(fileLink)), EntryKind::missing);
    EXPECT_EQ(fileSystem.readFile(utf8(fileLink), 10).status, Status::missing);
}

TEST_F(SystemFileSystem, ReadFileGivesTheBytesAsStoredUpToTheLimit)
{
    // The literal is split after \x1A because the "c" that follows would be read as another hex
    // digit. The length of 10 carries it past the NUL. Text mode would change the line ends and
    // stop at 1A, so the comparison shows that bytes come through unaltered.
    const std::string bytes = std::string("a\r\nb\x1A"
                                          "c\n\0d\r",
                                          10) +
                              "\xEF\xBB\xBF";
    const std::string file = utf8(scratch.writeFile("bytes.bin", bytes));
    const FileSystem::FileRead whole = fileSystem.readFile(file, bytes.size());
    EXPECT_EQ(whole.status, Status::read);
    EXPECT_EQ(whole.bytes, bytes);

    // The limit is inclusive: 13 bytes pass with a limit of 13 and fail with 12, and then no
    // partial content is handed out.
    const FileSystem::FileRead over = fileSystem.readFile(file, bytes.size() - 1);
    EXPECT_EQ(over.status, Status::tooLarge);
    EXPECT_EQ(over.bytes, "");

    const FileSystem::FileRead empty = fileSystem.readFile(utf8(scratch.writeFile("empty", "")), 0);
    EXPECT_EQ(empty.status, Status::read);
    EXPECT_EQ(empty.bytes, "");

    EXPECT_EQ(fileSystem.readFile(utf8(scratch.path() / "missing"), 10).status, Status::missing);
    EXPECT_EQ(fileSystem.readFile(utf8(scratch.makeDirectory("directory")), 10).status, Status::missing)
        << "a directory is no file to read";
}

TEST_F(SystemFileSystem, LongPathNameReadsShortNames)
{
    const std::filesystem::path directory = scratch.makeDirectory("A Folder With A Long Name/sub");
    const std::string shortPath = shortPathOf(directory.parent_path());
    // Windows can have short names turned off for a volume, which leaves nothing to test.
    if (shortPath.empty())
        GTEST_SKIP() << "this volume makes no short names";
    // Without a tilde the path would already be the long one and the checks below would prove
    // nothing.
    ASSERT_NE(shortPath.find('~'), std::string::npos) << shortPath;
    using LongStatus = FileSystem::LongPath::Status;
    const FileSystem::LongPath longPath = fileSystem.longPathName(shortPath + "\\sub");
    EXPECT_EQ(longPath.status, LongStatus::resolved);
    EXPECT_EQ(longPath.path, utf8(directory));
    EXPECT_EQ(fileSystem.longPathName(utf8(directory)).path, utf8(directory));
    EXPECT_EQ(fileSystem.longPathName(shortPath + "\\missing").status, LongStatus::missing);
    // A short name that leads nowhere is reported as missing, not given back unchanged.
    EXPECT_EQ(fileSystem.longPathName(utf8(scratch.path() / "NOWHER~1/sub")).status, LongStatus::missing);
}

// Nested directories made and removed through "\\?\" paths, which have no length limit.
class DeepDirectory {
public:
    DeepDirectory(const std::filesystem::path& base, int depth)
    {
        // The prefix also switches off Windows' own tidying of paths, so the parts have to be
        // joined with backslashes.
        std::wstring directory = L"\\\\?\\" + base.native();
        for (int i = 0; i < depth; ++i) {
            directory += L"\\directory" + std::to_wstring(i);
            // Stops at the first failure, so made_ holds only directories this object created; the
            // caller learns of it from depth().
            if (!CreateDirectoryW(directory.c_str(), nullptr))
                break;
            made_.push_back(directory);
        }
    }
    ~DeepDirectory()
    {
        // Deepest first, because RemoveDirectoryW takes only empty directories. Files put inside
        // must be deleted before this runs.
        for (auto directory = made_.rbegin(); directory != made_.rend(); ++directory)
            RemoveDirectoryW(directory->c_str());
    }
    // A copy would remove the same directories a second time.
    DeepDirectory(const DeepDirectory&) = delete;
    DeepDirectory& operator=(const DeepDirectory&) = delete;

    std::size_t depth() const noexcept { return made_.size(); }
    // Needs at least one directory made; check depth() first.
    const std::wstring& deepest() const { return made_.back(); }

private:
    std::vector<std::wstring> made_;
};

// Paths from the editor can be longer than MAX_PATH.
TEST_F(SystemFileSystem, PathsLongerThanMaxPathWork)
{
    // The 40 names with their separators come to 470 characters, beyond MAX_PATH of 260 wherever
    // the scratch directory lies.
    const DeepDirectory deep(scratch.path(), 40);
    ASSERT_EQ(deep.depth(), 40u);
    const std::wstring file = deep.deepest() + L"\\file.txt";
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, "long", 4, &written, nullptr);
    // The file was opened without sharing, so reading it below would fail while this handle is
    // open.
    CloseHandle(handle);

    // Drops the four characters of the prefix: the calls under test get the plain long path, as an
    // editor would pass it.
    const std::string path = utf8(std::filesystem::path(file.substr(4)));
    ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_EQ(fileSystem.entryKind(path), EntryKind::file);
    EXPECT_EQ(fileSystem.entryKind(path.substr(0, path.rfind('\\'))), EntryKind::directory);
    EXPECT_EQ(fileSystem.readFile(path, 10).bytes, "long");
    // Has to happen before deep is destroyed, or its innermost directory would not be empty and
    // none could be removed.
    DeleteFileW(file.c_str());
}

} // namespace
} // namespace quillcast
