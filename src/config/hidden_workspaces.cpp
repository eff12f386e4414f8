/*
 * Answers and edits which folders are hidden by resolving both sides to full paths at each
 * comparison, while the caller's vector keeps the texts as given.
 */
#include "config/hidden_workspaces.h"

#include "config/plugin_config.h"

#include <algorithm>

namespace quillcast {

bool isInHiddenWorkspace(std::string_view directory, const std::vector<std::string>& hidden)
{
    const std::wstring full = fullPathOf(directory);
    return std::any_of(hidden.begin(), hidden.end(), [&full](const std::string& folder) {
        return fullPathIsWithin(full, fullPathOf(folder));
    });
}

std::vector<std::string> foldersNeedingLongNames(std::string_view directory,
                                                 const std::vector<std::string>& hidden)
{
    if (mayHoldShortName(directory))
        return hidden;
    std::vector<std::string> folders;
    std::copy_if(hidden.begin(), hidden.end(), std::back_inserter(folders),
                 [](const std::string& folder) { return mayHoldShortName(folder); });
    return folders;
}

bool addHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder)
{
    const TextListSetting& limits = setting::hiddenWorkspaces;
    // The settings reader raises an error beyond these same limits, so a longer entry or list
    // saved from here could not be read back.
    if (fullPathOf(folder).empty() || folder.size() > limits.maximumBytes ||
        hidden.size() >= limits.maximumCount)
        return false;
    // Only a covering entry refuses the folder: with C:\a\b listed, adding C:\a appends it and
    // keeps both.
    if (isInHiddenWorkspace(folder, hidden))
        return false;
    hidden.emplace_back(folder);
    return true;
}

bool removeHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder)
{
    const std::wstring full = fullPathOf(folder);
    // Removing C:\a\b drops C:\a, which also unhides its other subfolders, but keeps C:\a\b\c.
    const auto removed = std::remove_if(hidden.begin(), hidden.end(), [&full](const std::string& entry) {
        return fullPathIsWithin(full, fullPathOf(entry));
    });
    // Compared before erase, which invalidates both iterators.
    const bool any = removed != hidden.end();
    hidden.erase(removed, hidden.end());
    return any;
}

} // namespace quillcast
