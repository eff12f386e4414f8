/*
 * Answers questions about paths through Win32: what kind of entry a path names, what bytes a file
 * holds and how the path reads with long names. Each of the three lookups first passes its UTF-8
 * path through win32PathOf, so that long paths work in all of them. When opening or querying the
 * path fails, isMissingEntryError decides whether the entry is absent or merely could not be
 * examined. The lookups keep no state between calls, so one static instance serves both accessors
 * at the end.
 */
#include "workspace/file_system.h"

#include "util/unicode.h"
#include "util/win32_handle.h"

#include <algorithm>
#include <windows.h>

namespace quillcast {
namespace {

// Errors that mean the path names nothing, a drive or share that is not there included. Any other
// error, such as ERROR_ACCESS_DENIED, leaves the question open, so callers report unknown or
// failed instead of missing.
bool isMissingEntryError(DWORD error) noexcept
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

// Win32 refuses a plain path of MAX_PATH characters or more; the "\\?\" form has no such
// limit but skips the normalisation, so the path is made full first.
std::wstring win32PathOf(const std::string& path)
{
    std::wstring wide = toWide(path);
    // The long form is used from 260 - 12 = 248 characters on, before MAX_PATH itself is reached.
    // A path that already has the prefix must not get a second one.
    if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\"))
        return wide;
    // Without a buffer the call returns the size needed, terminating null included; with one it
    // returns the length without the null. So written must stay below length; otherwise the full
    // path changed in between, and the path is used as given.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return wide;
    full.resize(written);
    // A share swaps its two leading backslashes for the UNC prefix: "\\server\share\a" becomes
    // "\\?\UNC\server\share\a".
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

FileSystem::EntryKind kindOfAttributes(DWORD attributes) noexcept
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileSystem::EntryKind::directory
                                                        : FileSystem::EntryKind::file;
}

class Win32FileSystem final : public FileSystem {
public:
    EntryKind entryKind(const std::string& path) const override
    {
        const std::wstring wide = win32PathOf(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return isMissingEntryError(GetLastError()) ? EntryKind::missing : EntryKind::unknown;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return kindOfAttributes(attributes);

        // The attributes are the link's own; opening it without FILE_FLAG_OPEN_REPARSE_POINT
        // reaches the target. No data access, so no other opener's sharing mode refuses us.
        const FileHandle target(CreateFileW(wide.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        // A link whose target is gone counts as missing, although the link itself exists.
        if (!target)
            return isMissingEntryError(GetLastError()) ? EntryKind::missing : EntryKind::unknown;
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(target.get(), &information))
            return EntryKind::unknown;
        return kindOfAttributes(information.dwFileAttributes);
    }

    FileRead readFile(const std::string& path, std::size_t maxBytes) const override
    {
        const std::wstring wide = win32PathOf(path);
        const FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) {
            // Kept now, because the GetFileAttributesW call below may replace the thread's last
            // error.
            const DWORD error = GetLastError();
            if (isMissingEntryError(error))
                return {FileRead::Status::missing, {}};
            // Opening a directory for reading is refused: there is no file by that name.
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return {FileRead::Status::missing, {}};
            return {FileRead::Status::failed, {}};
        }

        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0)
            return {FileRead::Status::failed, {}};
        // Checked before the buffer is allocated, so an oversized file costs no memory.
        if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
            return {FileRead::Status::tooLarge, {}};

        // The file may grow while it is read: one byte more than allowed tells.
        FileRead result{FileRead::Status::read,
                        std::string(static_cast<std::size_t>(size.QuadPart) + 1, '\0')};
        // With maxBytes 10, a 10-byte file gets an 11-byte buffer: one read fills 10, the next
        // returns 0 and ends the loop. Had the file grown to 11 bytes, filled would pass maxBytes
        // and the result would be tooLarge.
        std::size_t filled = 0;
        while (filled < result.bytes.size()) {
            // At most 1 MiB per call, which keeps the cast to DWORD from truncating.
            const DWORD wanted =
                static_cast<DWORD>(std::min<std::size_t>(result.bytes.size() - filled, 1 << 20));
            DWORD got = 0;
            if (!ReadFile(file.get(), result.bytes.data() + filled, wanted, &got, nullptr))
                return {FileRead::Status::failed, {}};
            if (got == 0)
                break;
            filled += got;
            if (filled > maxBytes)
                return {FileRead::Status::tooLarge, {}};
            // A full buffer means the file outgrew its reported size. It doubles, by at most
            // 65,536 bytes a step; filled is at least 1 here, so it does grow and the loop goes
            // on.
            if (filled == result.bytes.size())
                result.bytes.resize(filled + std::min<std::size_t>(filled, 1 << 16));
        }
        result.bytes.resize(filled);
        return result;
    }

    LongPath longPathName(const std::string& path) const override
    {
        const std::wstring wide = win32PathOf(path);
        std::wstring longPath(wide.size() + 1, L'\0');
        // A rename between two calls may want a larger buffer again; a few tries are plenty.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const DWORD length =
                GetLongPathNameW(wide.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
            if (length == 0)
                return {isMissingEntryError(GetLastError()) ? LongPath::Status::missing
                                                            : LongPath::Status::failed,
                        {}};
            // On success the length leaves out the terminating null, so it is smaller than the
            // buffer.
            if (length < longPath.size()) {
                longPath.resize(length);
                return {LongPath::Status::resolved, toUtf8(longPath)};
            }
            // Too small: length is the size wanted, the terminating null included.
            longPath.resize(length);
        }
        return {LongPath::Status::failed, {}};
    }
};

} // namespace

const FileSystem& systemFileSystem()
{
    static const Win32FileSystem instance;
    return instance;
}

std::shared_ptr<const FileSystem> sharedSystemFileSystem()
{
    // The aliasing constructor with an empty owner gives a pointer that is not null but has no
    // reference count, so releasing the last copy never deletes the static instance.
    return std::shared_ptr<const FileSystem>(std::shared_ptr<const FileSystem>(), &systemFileSystem());
}

} // namespace quillcast
