#pragma once

#include "host/host_interface.h"

#include <windows.h>

#include <optional>

// The toolbar button's pictures, from the plug-in's resources.
namespace quillcast {

// The three pictures that NPPM_ADDTOOLBARICON_FORDARKMODE takes; none when one of them cannot
// be loaded (those that could are freed again). The icons have the size of a small icon. Once
// registered, the pictures are the host's for as long as it runs: nothing frees them.
std::optional<ToolbarIconsWithDarkMode> loadToolbarIcons(HINSTANCE module);

} // namespace quillcast
