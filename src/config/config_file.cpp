// "Quillcast.yaml" in the host's plug-in configuration directory: reading it at start-up and
// after the user saves it in the editor, and replacing it whole when the settings are saved.
#include "config/plugin_config.h"

#include "host/host.h"
#include "host/message_box.h"
#include "util/messages.h"
#include "util/unicode.h"
#include "util/win32_handle.h"

#include <shlwapi.h>

#include <exception>
#include <string_view>
#include <utility>
#include <vector>

namespace quillcast {
namespace {

// A settings file is a few hundred bytes; a larger one is not what the user meant to load.
constexpr std::size_t largestConfigFile = 1024 * 1024;

std::string systemErrorText(DWORD error)
{
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        error, 0, text, 512, nullptr);
    std::string reason = toUtf8(std::wstring_view(text, length));
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty())
        reason = "Windows error " + std::to_string(error) + ".";
    return reason;
}

bool isDirectory(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The host names its configuration directory without creating it on a fresh install.
// Returns the error code of the call that failed, or ERROR_SUCCESS.
DWORD createDirectories(const std::wstring& directory)
{
    if (isDirectory(directory))
        return ERROR_SUCCESS;
    const std::size_t separator = directory.find_last_of(L"\\/");
    if (separator != std::wstring::npos && separator > 0) {
        const DWORD error = createDirectories(directory.substr(0, separator));
        if (error != ERROR_SUCCESS)
            return error;
    }
    if (CreateDirectoryW(directory.c_str(), nullptr))
        return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS && isDirectory(directory) ? ERROR_SUCCESS : error;
}

// A file that is deleted again unless it has been moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::wstring& path() const noexcept { return path_; }
    void keep() noexcept { path_.clear(); }

private:
    std::wstring path_;
};

// Writes the whole document beside the old file and swaps it in with one move, so a failure
// at any step leaves the old file as it was. Returns the failing call's error code.
DWORD replaceFile(const std::wstring& path, const std::string& contents)
{
    const std::wstring temporaryPath = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // Declared before the handle, so that the handle is closed before the file is deleted.
    TemporaryFile temporary(temporaryPath);
    FileHandle file(CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return GetLastError();

    DWORD written = 0;
    if (!WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr))
        return GetLastError();
    if (written != contents.size())
        return ERROR_WRITE_FAULT;
    if (!FlushFileBuffers(file.get()))
        return GetLastError();
    if (!CloseHandle(file.release()))
        return GetLastError();
    if (!MoveFileExW(temporary.path().c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return GetLastError();
    temporary.keep();
    return ERROR_SUCCESS;
}

DWORD writeConfigFile(const std::wstring& path, const std::string& contents)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        const DWORD error = createDirectories(path.substr(0, separator));
        if (error != ERROR_SUCCESS)
            return error;
    }
    return replaceFile(path, contents);
}

[[noreturn]] void raiseNotRead(const std::wstring& path, std::string_view reason)
{
    throw UserFacingError(message::settingsNotRead(toUtf8(path), reason));
}

std::string readConfigBytes(const std::wstring& path)
{
    // Shared as an editor that has the file open shares it.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        raiseNotRead(path, systemErrorText(GetLastError()));
    std::string bytes;
    std::vector<char> chunk(16 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
            raiseNotRead(path, systemErrorText(GetLastError()));
        if (read == 0)
            return bytes;
        bytes.append(chunk.data(), read);
        if (bytes.size() > largestConfigFile)
            raiseNotRead(path, message::settingsFileTooLarge);
    }
}

std::wstring fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::wstring wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        wide.push_back(static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return wide;
}

// Notepad++ saves UTF-8 with or without a byte-order mark, UTF-16 with one, or the ANSI code
// page; like Notepad++, text without a mark that is not UTF-8 is taken as ANSI.
std::string decodeConfigText(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE"))
        return toUtf8(fromUtf16(bytes.substr(2), false));
    if (bytes.starts_with("\xFE\xFF"))
        return toUtf8(fromUtf16(bytes.substr(2), true));
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return isValidUtf8(bytes) ? std::string(bytes) : ansiToUtf8(bytes);
}

// yaml-cpp ends lines only at LF, so a CR on its own (old Mac line ends) becomes one.
std::string withLineFeeds(std::string text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))
            text[at] = '\n';
    }
    return text;
}

} // namespace

std::wstring getConfigFilePath()
{
    const HWND host = hostBinding.npp.nppHandle;
    const auto length = static_cast<std::size_t>(NppSendMessage(host, msg::getPluginsConfigDir, 0, 0));
    if (length == 0)
        throw UserFacingError(message::settingsFolderUnknown);
    std::vector<wchar_t> directory(length + 1, L'\0');
    NppSendMessage(host, msg::getPluginsConfigDir, length + 1, reinterpret_cast<LPARAM>(directory.data()));
    return std::wstring(directory.data(), length) + L"\\" + configFileName;
}

PluginConfig loadConfigFile(const std::wstring& path, SettingsNotes& notes)
{
    return readConfigDocument(withLineFeeds(decodeConfigText(readConfigBytes(path))), toUtf8(path), notes);
}

PluginConfig loadConfigFile(const std::wstring& path)
{
    SettingsNotes dropped;
    return loadConfigFile(path, dropped);
}

SettingsNotes loadConfig()
{
    const std::wstring path = getConfigFilePath();
    PluginConfig loaded;
    SettingsNotes notes;
    if (PathFileExistsW(path.c_str()))
        loaded = loadConfigFile(path, notes);
    else
        setDefaultConfig(loaded);
    const CriticalSectionGuard guard(configLock);
    pluginConfig = loaded;
    return notes;
}

bool saveConfig()
{
    // Only the copy is taken under the lock: the workers read the settings every second and
    // must not wait for the file, nor for the user to close the error box.
    const PluginConfig config = copyCurrentConfig();
    std::wstring path;
    try {
        path = getConfigFilePath();
    } catch (const std::exception& error) {
        showMessageBox(MessageBoxKind::error, message::settingsNotSaved(message::describeFailure(error)));
        return false;
    }

    std::string reason;
    try {
        const DWORD error = writeConfigFile(path, writeConfigDocument(config));
        if (error == ERROR_SUCCESS)
            return true;
        reason = systemErrorText(error);
    } catch (const std::exception& error) {
        reason = message::describeFailure(error);
    }
    showMessageBox(MessageBoxKind::error, message::settingsNotWritten(toUtf8(path), reason));
    return false;
}

} // namespace quillcast
