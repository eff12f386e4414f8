#include "workspace/workspace_lookup.h"

#include "util/path_comparison.h"
#include "workspace/git_config.h"
#include "workspace/git_refs.h"
#include "workspace/ignore_rules.h"
#include "workspace/repository_url.h"

#include "util/unicode.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quillcast {
namespace {

using EntryKind = FileSystem::EntryKind;
using ReadStatus = FileSystem::FileRead::Status;

constexpr std::size_t maxListBytes = 1 << 20;
// A .git file or a commondir file holds one path.
constexpr std::size_t maxPointerBytes = 64 << 10;

bool isSeparator(char c) noexcept
{
    return c == '\\' || c == '/';
}

bool isDriveLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the root of a path: "C:\", "C:", "\\server\share\", "\" or nothing.
std::size_t rootLength(std::string_view path) noexcept
{
    std::size_t start = 0;
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
        (path[2] == '?' || path[2] == '.') && isSeparator(path[3])) {
        start = 4;
        const std::string_view rest = path.substr(4);
        if (rest.size() >= 4 && (rest[0] | 0x20) == 'u' && (rest[1] | 0x20) == 'n' &&
            (rest[2] | 0x20) == 'c' && isSeparator(rest[3]))
            start = 7;
    }
    const auto endOfName = [&](std::size_t from) {
        while (from < path.size() && !isSeparator(path[from]))
            ++from;
        return from;
    };
    std::size_t end = 0;
    if (start == 7 || (start == 0 && path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))) {
        const std::size_t server = endOfName(start == 7 ? 8 : 2);
        end = server < path.size() ? endOfName(server + 1) : server;
    } else if (path.size() >= start + 2 && isDriveLetter(path[start]) && path[start + 1] == ':') {
        end = start + 2;
    } else if (start == 0 && !path.empty() && isSeparator(path[0])) {
        return 1;
    } else {
        return start;
    }
    return end < path.size() && isSeparator(path[end]) ? end + 1 : end;
}

std::string_view withoutTrailingSeparators(std::string_view path) noexcept
{
    const std::size_t root = rootLength(path);
    while (path.size() > root && isSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// The directory and each directory above it, as text: no file-system call.
std::vector<std::string_view> directoriesUpFrom(std::string_view directory)
{
    std::vector<std::string_view> levels;
    std::string_view level = withoutTrailingSeparators(directory);
    const std::size_t root = rootLength(level);
    while (!level.empty()) {
        levels.push_back(level);
        if (level.size() <= root)
            break;
        std::size_t cut = level.size();
        while (cut > root && !isSeparator(level[cut - 1]))
            --cut;
        level = withoutTrailingSeparators(level.substr(0, cut));
    }
    return levels;
}

// The names below root in path, "/" between them.
std::string relativePathOf(std::string_view root, std::string_view path)
{
    std::string relative;
    std::size_t at = root.size();
    while (at < path.size()) {
        while (at < path.size() && isSeparator(path[at]))
            ++at;
        const std::size_t end = path.find_first_of("\\/", at);
        const std::string_view name =
            path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!name.empty()) {
            if (!relative.empty())
                relative += '/';
            relative += name;
        }
        at = end == std::string_view::npos ? path.size() : end;
    }
    return relative;
}

// "." and ".." resolved in the text, "\" between the names.
std::string normalised(std::string_view path)
{
    const std::size_t root = rootLength(path);
    std::string result(path.substr(0, root));
    for (char& c : result) {
        if (c == '/')
            c = '\\';
    }
    std::vector<std::string_view> names;
    for (std::size_t at = root; at < path.size();) {
        const std::size_t end = path.find_first_of("\\/", at);
        const std::string_view name =
            path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        at = end == std::string_view::npos ? path.size() : end + 1;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 || (!result.empty() && !isSeparator(result.back())))
            result += '\\';
        result += names[i];
    }
    return result;
}

// A path written in a .git or commondir file: absolute, or relative to base.
std::string resolved(std::string_view base, std::string_view target)
{
    const std::size_t root = rootLength(target);
    if (root >= 2)
        return normalised(target);
    if (root == 1)
        return normalised(std::string(base.substr(0, rootLength(base))) + std::string(target.substr(1)));
    return normalised(joinedPath(base, target));
}

// The first line of a small file, without its CR.
std::string_view firstLineOf(std::string_view bytes)
{
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Reads what the lookup needs and notes whether something was not read in full: a test or
// a read that failed, or a file over its limit, may hide the rule that makes a file private.
class Reader {
public:
    explicit Reader(const FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    EntryKind entryKind(const std::string& path)
    {
        const EntryKind kind = fileSystem_.entryKind(path);
        failed_ = failed_ || kind == EntryKind::unknown;
        return kind;
    }

    FileSystem::FileRead read(const std::string& path, std::size_t maxBytes)
    {
        FileSystem::FileRead file = fileSystem_.readFile(path, maxBytes);
        failed_ = failed_ || file.status == ReadStatus::failed || file.status == ReadStatus::tooLarge;
        return file;
    }

    void noteFailure() noexcept { failed_ = true; }
    bool failed() const noexcept { return failed_; }

private:
    const FileSystem& fileSystem_;
    bool failed_ = false;
};

// Where HEAD lives: .git itself, or what a .git file (linked worktree, submodule) points to.
std::optional<std::string> gitDirectoryOf(Reader& reader, std::string_view root, EntryKind gitKind)
{
    const std::string gitEntry = joinedPath(root, ".git");
    if (gitKind != EntryKind::file)
        return gitEntry;
    const FileSystem::FileRead pointer = reader.read(gitEntry, maxPointerBytes);
    constexpr std::string_view prefix = "gitdir: ";
    if (pointer.status != ReadStatus::read || !pointer.bytes.starts_with(prefix))
        return std::nullopt;
    const std::string_view target = firstLineOf(std::string_view(pointer.bytes).substr(prefix.size()));
    if (target.empty())
        return std::nullopt;
    return resolved(root, target);
}

// The directory holding config, info/exclude and the refs: the git directory's commondir,
// followed once, or the git directory itself.
std::optional<std::string> commonDirectoryOf(Reader& reader, const std::string& gitDirectory)
{
    const FileSystem::FileRead common = reader.read(joinedPath(gitDirectory, "commondir"), maxPointerBytes);
    if (common.status == ReadStatus::missing)
        return gitDirectory;
    const std::string_view target = firstLineOf(common.bytes);
    if (common.status != ReadStatus::read || target.empty())
        return std::nullopt;
    return resolved(gitDirectory, target);
}

// The patterns of an ignore file, when it could be read.
std::optional<IgnoreFile> ignoreFileAt(Reader& reader, const std::string& path)
{
    const FileSystem::FileRead file = reader.read(path, maxListBytes);
    if (file.status != ReadStatus::read)
        return std::nullopt;
    IgnoreFile patterns(file.bytes);
    if (!patterns.readInFull())
        reader.noteFailure();
    return patterns;
}

// The path made full with its short names read as long ones; none when the file system
// could not tell. Of a path that does not exist, the part that does is read.
std::optional<std::wstring> longFullPathOf(const FileSystem& fileSystem, std::string_view path)
{
    const std::wstring full = fullPathOf(path);
    std::wstring_view known = full;
    while (known.find(L'~') != std::wstring_view::npos) {
        const FileSystem::LongPath longPath = fileSystem.longPathName(toUtf8(known));
        if (longPath.status == FileSystem::LongPath::Status::resolved)
            return fullPathOf(longPath.path) + std::wstring(full.substr(known.size()));
        if (longPath.status == FileSystem::LongPath::Status::failed)
            return std::nullopt;
        const std::size_t cut = known.find_last_of(L'\\');
        if (cut == std::wstring_view::npos)
            break;
        known = known.substr(0, cut);
    }
    return full;
}

// Privacy fails closed: a short name that could not be read may name a hidden folder.
bool liesInHiddenFolder(const FileSystem& fileSystem, std::string_view directory,
                        const std::vector<std::string>& hiddenFolders)
{
    if (hiddenFolders.empty())
        return false;
    const std::optional<std::wstring> longDirectory = longFullPathOf(fileSystem, directory);
    if (!longDirectory)
        return true;
    for (const std::string& folder : hiddenFolders) {
        const std::optional<std::wstring> longFolder = longFullPathOf(fileSystem, folder);
        if (!longFolder || fullPathIsWithin(*longDirectory, *longFolder))
            return true;
    }
    return false;
}

} // namespace

FileLookup lookUpFile(const FileSystem& fileSystem, const std::string& directory, const std::string& fileName,
                      bool wantUrl, bool wantPrivate, const std::vector<std::string>& hiddenFolders,
                      bool wantLink)
{
    FileLookup lookup;
    if (directory.empty())
        return lookup;
    lookup.inHiddenWorkspace = liesInHiddenFolder(fileSystem, directory, hiddenFolders);
    Reader reader(fileSystem);
    const std::vector<std::string_view> levels = directoriesUpFrom(directory);

    std::size_t repository = levels.size();
    EntryKind gitKind = EntryKind::missing;
    for (std::size_t level = 0; level < levels.size() && repository == levels.size(); ++level) {
        gitKind = reader.entryKind(joinedPath(levels[level], ".git"));
        if (gitKind == EntryKind::file || gitKind == EntryKind::directory)
            repository = level;
    }

    std::vector<IgnoreSource> sources;
    // Outside a repository no core.ignoreCase says: names compare without case, as Windows
    // compares them and as Git for Windows sets it in every repository that it makes.
    bool ignoreCase = repository == levels.size();
    std::optional<std::string_view> root;
    if (repository < levels.size()) {
        root = levels[repository];
        const std::optional<std::string> gitDirectory = gitDirectoryOf(reader, *root, gitKind);
        const std::optional<std::string> common = gitDirectory && (wantUrl || wantPrivate || wantLink)
                                                      ? commonDirectoryOf(reader, *gitDirectory)
                                                      : std::nullopt;
        if (gitDirectory) {
            // HEAD and the refs say nothing of privacy: a failed read only leaves the branch unknown.
            const CurrentBranch branch = currentBranchOf(fileSystem, *gitDirectory);
            lookup.branch = branch.name;
            lookup.branchOnRemote = wantLink && common && !branch.detached && !branch.name.empty() &&
                                    originHasBranch(fileSystem, *common, branch.name);
        }
        if (common) {
            const FileSystem::FileRead file = reader.read(joinedPath(*common, "config"), maxListBytes);
            const GitConfig config(file.status == ReadStatus::read ? std::string_view(file.bytes) : "");
            if (wantUrl)
                lookup.repositoryUrl = repositoryUrlOf(config);
            ignoreCase = config.boolean("core", "", "ignorecase", false);
        }
        if (wantPrivate) {
            if (common) {
                if (std::optional<IgnoreFile> exclude =
                        ignoreFileAt(reader, joinedPath(*common, "info\\exclude")))
                    sources.push_back({"", std::move(*exclude)});
            }
            for (std::size_t level = repository + 1; level-- > 0;) {
                if (std::optional<IgnoreFile> list =
                        ignoreFileAt(reader, joinedPath(levels[level], ".gitignore")))
                    sources.push_back({relativePathOf(*root, levels[level]), std::move(*list)});
            }
        }
    } else {
        for (const std::string_view level : levels) {
            const EntryKind kind = reader.entryKind(joinedPath(level, ".gitignore"));
            if (kind != EntryKind::file && kind != EntryKind::directory)
                continue;
            root = level;
            // A directory of that name marks the workspace but holds no patterns.
            if (wantPrivate && kind == EntryKind::file) {
                if (std::optional<IgnoreFile> list = ignoreFileAt(reader, joinedPath(level, ".gitignore")))
                    sources.push_back({"", std::move(*list)});
            }
            break;
        }
    }
    lookup.workspaceFolder = root ? std::string(*root) : directory;
    lookup.workspaceName = lastPathComponent(lookup.workspaceFolder);
    if (!fileName.empty()) {
        lookup.pathInWorkspace = root ? relativePathOf(*root, levels.front()) : std::string();
        if (!lookup.pathInWorkspace.empty())
            lookup.pathInWorkspace += '/';
        lookup.pathInWorkspace += fileName;
    }

    if (wantPrivate) {
        lookup.privateTestFailed = reader.failed();
        if (root && !fileName.empty())
            lookup.privateFile = isIgnored(sources, lookup.pathInWorkspace, ignoreCase);
    }
    return lookup;
}

std::string lastPathComponent(const std::string& text)
{
    if (text.find('\\') == std::string::npos)
        return text;
    return text.substr(text.find_last_of("\\/") + 1);
}

} // namespace quillcast
