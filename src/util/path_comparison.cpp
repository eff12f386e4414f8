/*
 * Tells whether one path is another or lies below it. Each path goes through fullPathOf, which
 * takes off a device prefix, refuses what is not absolute and has Windows normalise the rest;
 * fullPathIsWithin then compares the two results as prefixes. An empty result stands for an
 * unusable path and makes the answer false.
 */
#include "util/path_comparison.h"

#include "util/unicode.h"

#include <windows.h>

namespace quillcast {
namespace {

bool isSeparator(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// "\\?\C:\x" and "\\.\C:\x" as "C:\x", "\\?\UNC\server\share" as "\\server\share".
void removeDevicePrefix(std::wstring& path)
{
    if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[1]) ||
        (path[2] != L'?' && path[2] != L'.') || !isSeparator(path[3]))
        return;
    const std::wstring_view rest = std::wstring_view(path).substr(4);
    // The UNC case trades the seven characters "\\?\UNC" for one backslash; the separator behind
    // them stays, so "\\?\UNC\server" becomes "\\server".
    if (rest.size() >= 3 && isDriveLetter(rest[0]) && rest[1] == L':' && isSeparator(rest[2]))
        path.erase(0, 4);
    else if (rest.size() >= 4 && sameIgnoringCase(rest.substr(0, 3), L"UNC") && isSeparator(rest[3]))
        path.replace(0, 7, L"\\");
}

bool isAbsolute(std::wstring_view path) noexcept
{
    if (path.size() < 3)
        return false;
    // "C:x" is refused because it depends on the current directory of drive C.
    if (isDriveLetter(path[0]) && path[1] == L':')
        return isSeparator(path[2]);
    return isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

} // namespace

std::wstring fullPathOf(std::string_view path)
{
    std::wstring wide = toWide(path);
    removeDevicePrefix(wide);
    // An embedded null would end the C string early, and a shortened path would be compared.
    if (!isAbsolute(wide) || wide.find(L'\0') != std::wstring::npos)
        return {};
    std::wstring full(wide.size() + 1, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        // On success the length leaves out the terminator; if the buffer is too small it counts
        // it, so it serves as the next buffer size.
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // "C:\" becomes "C:", so the separator test in fullPathIsWithin works for a drive root too.
    while (!full.empty() && full.back() == L'\\')
        full.pop_back();
    return full;
}

bool fullPathIsWithin(std::wstring_view directory, std::wstring_view folder) noexcept
{
    if (folder.empty() || directory.size() < folder.size())
        return false;
    // With folder "C:\a", "C:\ab" has "b" at index 4 and fails, while "C:\a\b" has the separator
    // there.
    if (directory.size() > folder.size() && directory[folder.size()] != L'\\')
        return false;
    return sameIgnoringCase(directory.substr(0, folder.size()), folder);
}

bool pathIsWithin(std::string_view directory, std::string_view folder)
{
    return fullPathIsWithin(fullPathOf(directory), fullPathOf(folder));
}

bool mayHoldShortName(std::string_view path) noexcept
{
    return path.find('~') != std::string_view::npos;
}

} // namespace quillcast
