#pragma once

#include "config/plugin_config.h"

#include <windows.h>

// Putting new settings in force, as the dialog's Accept does and as saving Quillcast.yaml in
// the editor does.
namespace quillcast {

enum class SettingsFile { write, leave };

// Replaces pluginConfig with next and puts it in force at once: the presence is cleared when
// next disables it, or else started and recomposed; a new application ID applies at once.
// Then, with SettingsFile::write, saves it. The settings stay in force whatever the save
// gives: a failed save has reported itself and returns false. Settings equal to those in
// force change nothing and write nothing. Host main thread only.
bool applySettings(const PluginConfig& next, SettingsFile file);

// While the settings file could not be read at start-up, the defaults in force are not what
// it holds, and only a save from the Options dialog may replace it: a successful write ends
// the state, and so does the shell once the file, saved in the editor, loads. Host main
// thread only.
void setSettingsFileUnread(bool unread) noexcept;
[[nodiscard]] bool settingsFileUnread() noexcept;

} // namespace quillcast
