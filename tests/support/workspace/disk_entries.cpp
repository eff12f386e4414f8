/*
 * Looks up short path names and makes symbolic links, first through CreateSymbolicLinkW and
 * otherwise by running /bin/ln under Wine. The link object records which way worked, and its
 * destructor picks the matching removal. The Unix programs are awaited by watching the entry's
 * directory and checking whether the entry is listed there.
 */
#include "disk_entries.h"

#include "util/unicode.h"
#include "util/win32_handle.h"

#include <windows.h>

#include <memory>
#include <system_error>
#include <utility>

namespace quillcast::testing {
namespace {

// Changes of a directory's names; the handle closes with its own call.
class DirectoryChanges {
public:
    // FALSE leaves subdirectories out: the entries awaited lie directly in this directory.
    explicit DirectoryChanges(const std::filesystem::path& directory)
        : handle_(FindFirstChangeNotificationW(directory.c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    {
    }
    ~DirectoryChanges()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(handle_);
    }
    DirectoryChanges(const DirectoryChanges&) = delete;
    DirectoryChanges& operator=(const DirectoryChanges&) = delete;

    explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    // Waits for the next change; false when none came in time.
    bool wait(DWORD timeoutMs) const
    {
        // FindNextChangeNotification arms the handle again before the caller looks at the
        // directory, so a change that comes after the look still ends the next wait.
        return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0 &&
               FindNextChangeNotification(handle_);
    }

private:
    HANDLE handle_;
};

// Wine's own export; Windows has none.
std::string unixPathOf(const std::filesystem::path& path)
{
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Without the export the result is empty, which the link's constructor takes as having no Unix
    // way to try.
    if (!unixFileName)
        return {};
    // The text comes from the process heap, so HeapFree must release it; a null result never
    // reaches the deleter.
    const std::unique_ptr<char, decltype([](char* text) { HeapFree(GetProcessHeap(), 0, text); })> name(
        unixFileName(path.c_str()));
    return name ? std::string(name.get()) : std::string();
}

// The entry itself, whether or not it leads anywhere.
bool isListed(const std::filesystem::path& entry)
{
    // FindFirstFileW describes a symbolic link itself and not its target, so a dangling link still
    // counts as listed.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(entry.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// Wine starts a Unix program as it starts a Windows one, but gives no handle to wait on:
// what it does to the entry is awaited through the changes of the entry's directory.
bool runUnixProgram(const wchar_t* program, std::wstring commandLine, const std::filesystem::path& entry,
                    bool listedAfter)
{
    // The watch begins before the program starts; otherwise a quick program could finish unnoticed
    // and the wait would run to its limit.
    const DirectoryChanges changes(entry.parent_path());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence the function's own copy and its
    // mutable data.
    if (!changes || !CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &started))
        return false;
    const KernelHandle process(started.hProcess);
    const KernelHandle thread(started.hThread);
    // One deadline covers the whole loop, so unrelated changes in the directory cannot prolong it:
    // a change after 5 seconds leaves 15000 ms for the next wait. Testing now against the deadline
    // first keeps the unsigned subtraction from wrapping.
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (isListed(entry) != listedAfter) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || !changes.wait(static_cast<DWORD>(deadline - now)))
            return false;
    }
    return true;
}

std::wstring inQuotes(const std::string& text)
{
    // The quotes keep a path with spaces a single argument.
    return L"\"" + toWide(text) + L"\"";
}

} // namespace

std::string shortPathOf(const std::filesystem::path& path)
{
    const std::wstring full = path.wstring();
    std::wstring shortPath(full.size() + 1, L'\0');
    const DWORD length =
        GetShortPathNameW(full.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    // 0 means failure. When the buffer is too small the call returns the size it needs, terminator
    // included, so a length that reaches the buffer's size means no usable text was written.
    if (length == 0 || length >= shortPath.size())
        return {};
    shortPath.resize(length);
    return shortPath == full ? std::string() : toUtf8(shortPath);
}

SymbolicLink::SymbolicLink(std::filesystem::path link, const std::filesystem::path& target)
    : link_(std::move(link))
{
    // Windows distinguishes links to directories from links to files, so the target has to exist
    // by now for the right kind to be chosen.
    const DWORD kind = std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    // A reported success is not enough: the link must also be found on disk, or the Unix way is
    // tried.
    if (CreateSymbolicLinkW(link_.c_str(), target.c_str(),
                            kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        std::filesystem::is_symlink(link_)) {
        madeBy_ = MadeBy::windows;
        return;
    }
    const std::string unixTarget = unixPathOf(target);
    unixLink_ = unixPathOf(link_);
    if (!unixTarget.empty() && !unixLink_.empty() &&
        runUnixProgram(L"/bin/ln", L"ln -s " + inQuotes(unixTarget) + L" " + inQuotes(unixLink_), link_,
                       true))
        madeBy_ = MadeBy::unix;
}

SymbolicLink::~SymbolicLink()
{
    std::error_code ignored;
    // remove deletes the link and leaves its target. When nothing was made, neither branch runs,
    // so an entry that already stood at that path is left alone.
    if (madeBy_ == MadeBy::windows)
        std::filesystem::remove(link_, ignored);
    // Wine deletes a Unix link's target, not the link.
    else if (madeBy_ == MadeBy::unix)
        runUnixProgram(L"/bin/rm", L"rm -f " + inQuotes(unixLink_), link_, false);
}

} // namespace quillcast::testing
