#pragma once

#include "util/path_comparison.h"

#include <string>
#include <string_view>
#include <vector>

// The folders of the hiddenWorkspaces setting, compared as Windows resolves paths (see
// pathIsWithin). Pure functions on texts (UTF-8), for the editor's thread: nothing here asks
// the file system, so a folder named by an 8.3 short name is left to the workspace lookup.
namespace quillcast {

// Whether directory lies inside one of the hidden folders, or is one. An entry that is not
// absolute hides nothing.
bool isInHiddenWorkspace(std::string_view directory, const std::vector<std::string>& hidden);

// The hidden folders that directory may lie in by a short name on either side, which only
// the file system can tell: every folder when the directory holds a "~", else those that
// hold one. Empty when the text comparison says all there is to say.
std::vector<std::string> foldersNeedingLongNames(std::string_view directory,
                                                 const std::vector<std::string>& hidden);

// Adds folder as given; false when it is already hidden, is empty or not absolute, or the
// list is full (the limits of setting::hiddenWorkspaces).
bool addHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder);

// Takes off every entry that hides folder (the folder itself and any folder that holds it),
// so that its files show again; false when none did.
bool removeHiddenWorkspace(std::vector<std::string>& hidden, std::string_view folder);

} // namespace quillcast
