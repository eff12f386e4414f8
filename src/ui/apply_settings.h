#pragma once

#include "config/plugin_config.h"

#include <windows.h>

// Putting new settings in force, as the dialog's Accept does and as saving Quillcast.yaml in
// the editor does.
namespace quillcast {

enum class SettingsFile { write, leave };

// Replaces pluginConfig with next and, with SettingsFile::write, saves it; a failed save has
// reported itself and returns false with the presence as it was. Then the presence is
// cleared when next disables it, or else started and recomposed; a new application ID
// applies at once. Settings equal to those in force change nothing. Host main thread only.
bool applySettings(const PluginConfig& next, SettingsFile file);

} // namespace quillcast
