#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folders of the hiddenWorkspaces setting, compared as Windows compares paths: without
// regard to case, with either separator, and with or without separators at the end. Pure
// functions on texts (UTF-8), for the editor's thread: nothing here asks the file system.
namespace quillcast {

// Whether directory is folder or lies inside it at any depth. "C:\a" holds "C:\A\b" but
// not "C:\ab"; an empty folder holds nothing.
bool pathIsWithin(std::string_view directory, std::string_view folder);

// Whether directory lies inside one of the hidden folders, or is one.
bool isInHiddenWorkspace(std::string_view directory, const std::vector<std::string>& hidden);

// Adds folder as given; false when it is already hidden, is empty, or the list is full (the
// limits of setting::hiddenWorkspaces).
bool addHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder);

// Takes off every entry that hides folder (the folder itself and any folder that holds it),
// so that its files show again; false when none did.
bool removeHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder);

} // namespace quillcast
