#include "config/hidden_workspaces.h"

#include "config/plugin_config.h"
#include "util/unicode.h"

#include <windows.h>

#include <algorithm>

namespace quillcast {
namespace {

bool isSeparator(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

// Backslashes only, each run of separators as one, none at the end; the two that open a
// network path ("\\server\share") stay.
std::wstring normalPath(std::string_view path)
{
    const std::wstring wide = toWide(path);
    std::wstring normal;
    normal.reserve(wide.size());
    std::size_t at = 0;
    if (wide.size() >= 2 && isSeparator(wide[0]) && isSeparator(wide[1])) {
        normal = L"\\\\";
        at = 2;
    }
    for (; at < wide.size(); ++at) {
        if (!isSeparator(wide[at]))
            normal += wide[at];
        else if (normal.empty() || normal.back() != L'\\')
            normal += L'\\';
    }
    while (!normal.empty() && normal.back() == L'\\')
        normal.pop_back();
    return normal;
}

bool sameIgnoringCase(const wchar_t* a, const wchar_t* b, std::size_t length) noexcept
{
    return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

bool normalPathIsWithin(const std::wstring& directory, const std::wstring& folder) noexcept
{
    if (folder.empty() || directory.size() < folder.size())
        return false;
    if (directory.size() > folder.size() && directory[folder.size()] != L'\\')
        return false;
    return sameIgnoringCase(directory.data(), folder.data(), folder.size());
}

} // namespace

bool pathIsWithin(std::string_view directory, std::string_view folder)
{
    return normalPathIsWithin(normalPath(directory), normalPath(folder));
}

bool isInHiddenWorkspace(std::string_view directory, const std::vector<std::string>& hidden)
{
    const std::wstring normal = normalPath(directory);
    return std::any_of(hidden.begin(), hidden.end(), [&normal](const std::string& folder) {
        return normalPathIsWithin(normal, normalPath(folder));
    });
}

bool addHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder)
{
    const TextListSetting& limits = setting::hiddenWorkspaces;
    if (normalPath(folder).empty() || folder.size() > limits.maximumBytes ||
        hidden.size() >= limits.maximumCount)
        return false;
    if (isInHiddenWorkspace(folder, hidden))
        return false;
    hidden.emplace_back(folder);
    return true;
}

bool removeHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder)
{
    const std::wstring normal = normalPath(folder);
    const auto removed = std::remove_if(hidden.begin(), hidden.end(), [&normal](const std::string& entry) {
        return normalPathIsWithin(normal, normalPath(entry));
    });
    const bool any = removed != hidden.end();
    hidden.erase(removed, hidden.end());
    return any;
}

} // namespace quillcast
