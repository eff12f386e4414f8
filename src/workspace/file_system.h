#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quillcast {

// What the workspace lookups ask of the file system. Tests put a stand-in in its place to
// count or hold calls.
class FileSystem {
public:
    // unknown: the test itself failed (access refused, device not ready...)
    enum class EntryKind { missing, file, directory, unknown };
    struct FileRead {
        enum class Status { read, missing, tooLarge, failed } status = Status::failed;
        std::string bytes; // the whole file, binary, when status is read
    };
    struct LongPath {
        enum class Status { resolved, missing, failed } status = Status::failed;
        std::string path; // each 8.3 short name replaced by its long name, when resolved
    };
    virtual ~FileSystem() = default;
    // Paths are UTF-8 text as Windows writes them (backslashes; a drive letter or a
    // \\server\share root).
    virtual EntryKind entryKind(const std::string& path) const = 0;
    // The whole file in binary when it is at most maxBytes long.
    virtual FileRead readFile(const std::string& path, std::size_t maxBytes) const = 0;
    // The path by the long names of its entries ("\\?\" before it when it is long); missing
    // when one of them does not exist.
    virtual LongPath longPathName(const std::string& path) const = 0;
};

// directory, a backslash unless it ends with a separator already, and name.
inline std::string joinedPath(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return path;
}

// The real one, through Win32 (links and junctions followed). Stateless; safe from any
// thread; lives until unload.
const FileSystem& systemFileSystem();
// The same, for owners that keep the file system they were given; it owns nothing.
std::shared_ptr<const FileSystem> sharedSystemFileSystem();

} // namespace quillcast
