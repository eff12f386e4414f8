#pragma once

#include "config/plugin_config.h"
#include "presence/workspace_resolver.h"
#include "workspace/file_system.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

// What the two menu toggles change: the settings in force at once, and the settings file
// when it holds what the user wrote.
namespace quillcast {

// The settings file could not be read at start-up: from now on the toggles change only the
// settings in memory, and the first one says so.
void leaveUnreadSettingsFile() noexcept;

// Puts next in force and writes the settings to the file, even when only the file lacks
// them; while the file could not be read, only in memory. Host main thread only.
void applyToggle(const PluginConfig& next);

// "Hide this workspace". The folder that %(workspace) names goes on the list. When no lookup
// has named it yet, the file's directory hides the file at once, in memory, while a lookup of
// its own finds the folder, which then takes the directory's place and is written. A lookup
// that does not answer within its bound, or fails, leaves the directory on the list, written,
// and the user is told. Host main thread only; nothing here waits for the file system.
class WorkspaceHiding {
public:
    WorkspaceHiding(std::shared_ptr<const FileSystem> fileSystem, DWORD timeoutMs,
                    ULONGLONG(WINAPI* tick)() = GetTickCount64);
    WorkspaceHiding(const WorkspaceHiding&) = delete;
    WorkspaceHiding& operator=(const WorkspaceHiding&) = delete;

    // For the active file, in directory (not empty: an unsaved buffer has no workspace):
    // takes off every entry that hides it, or else hides its workspace; folder is the
    // workspace when a lookup has named it.
    void toggle(const std::string& directory, const std::string& fileName,
                const std::optional<std::string>& folder);

    enum class Settling {
        whenDone, // once the lookup has answered or run past its bound
        now,      // at once, with the directory when the answer has not come
    };
    // Where the user is told of a directory left on the list: a box, or the debugger while
    // the editor closes, whose exit no box may hold.
    enum class Telling { box, debugger };
    // Settles the hide on its way; true when it changed the settings. A hide whose directory
    // has left the list meanwhile (the command again, the Options dialog) ends unsettled.
    bool settle(Settling settling = Settling::whenDone, Telling telling = Telling::box);
    [[nodiscard]] bool pending() const noexcept { return pendingDirectory_.has_value(); }

private:
    WorkspaceResolver resolver_;
    const DWORD timeoutMs_;
    ULONGLONG(WINAPI* const tick_)();
    // The directory standing in for the workspace on the list, while its lookup runs.
    std::optional<std::string> pendingDirectory_;
    ULONGLONG askedAt_ = 0;
};

} // namespace quillcast
