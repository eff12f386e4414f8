#include "workspace/file_system.h"

#include "util/win32_handle.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace quillcast {
namespace {

FileHandle openForQuery(const std::filesystem::path& path)
{
    // No data access, so no sharing mode of another opener can refuse us; backup
    // semantics lets a directory be opened too. Without FILE_FLAG_OPEN_REPARSE_POINT the
    // handle is that of a link's target.
    return FileHandle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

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
        return true;
    default:
        return false;
    }
}

std::optional<std::filesystem::path> finalPathOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size()) {
            std::wstring text(buffer.data(), length);
            if (text.starts_with(L"\\\\?\\UNC\\"))
                return std::filesystem::path(L"\\\\" + text.substr(8));
            if (text.starts_with(L"\\\\?\\"))
                return std::filesystem::path(text.substr(4));
            return std::filesystem::path(text);
        }
        buffer.resize(length);
    }
}

} // namespace

bool entryExists(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    return openForQuery(path).valid();
}

std::optional<std::filesystem::path> canonicalAsFarAsExists(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> missing;
    std::filesystem::path head = path;
    while (!head.empty()) {
        const FileHandle handle = openForQuery(head);
        if (handle) {
            std::optional<std::filesystem::path> result = finalPathOf(handle.get());
            if (!result)
                return std::nullopt;
            for (auto step = missing.rbegin(); step != missing.rend(); ++step)
                *result /= *step;
            return result->lexically_normal();
        }
        if (!isMissingEntryError(GetLastError()))
            return std::nullopt;
        if (!head.has_relative_path())
            break;
        missing.push_back(head.filename());
        head = head.parent_path();
    }
    return path.lexically_normal();
}

TextFile::TextFile(const std::filesystem::path& path) : file_(_wfopen(path.c_str(), L"r")) {}

bool TextFile::readPiece(char* buffer, int capacity)
{
    return std::fgets(buffer, capacity, file_.get()) != nullptr;
}

bool TextFile::readLine(std::string& line)
{
    line.clear();
    char buffer[512];
    bool readAny = false;
    while (readPiece(buffer, sizeof buffer)) {
        readAny = true;
        const std::size_t length = std::strlen(buffer);
        if (length > 0 && buffer[length - 1] == '\n') {
            line.append(buffer, length - 1);
            return true;
        }
        line.append(buffer, length);
    }
    return readAny;
}

} // namespace quillcast
