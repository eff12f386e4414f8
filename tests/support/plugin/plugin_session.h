#pragma once

#include "message_box_watcher.h"
#include "plugin_dll.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// One editor session around the real DLL: the stand-in host plays Notepad++, the
// stand-in Discord serves index 0, and the helpers replay what the editor sends.
namespace quillcast::testing {

// What a SET_ACTIVITY frame asked Discord to show; activity is null for the clear command.
struct SentActivity {
    std::size_t frameIndex = 0;
    nlohmann::json activity;
};

// The Options dialog open on the calling thread; null when none is.
HWND findOptionsDialog();

class PluginSession {
public:
    PluginSession();

    // Holds the editor's configuration directory, which a fresh editor names before it exists.
    ScratchDirectory scratch;
    StandInHost host{StandInHost::Binding::none};
    StandInDiscord discord{0};
    MessageBoxWatcher boxes;
    std::optional<PluginDll> dll;

    std::filesystem::path configDirectory() const { return host.state().configDirectory; }
    void writeConfig(const std::string& yaml) const;

    // setInfo, then the menu queries, in the editor's order.
    void start();
    // The editor's start: "new 1" activated, then the file, NPPN_READY and a caret update.
    void openAtStart(const std::filesystem::path& file, int languageType, LRESULT length);
    // The editor's start with a restored session: "new 1", each file in turn, NPPN_READY with
    // the last one active.
    void restoreAtStart(const std::vector<std::filesystem::path>& files, int languageType, LRESULT length);
    // Switches the tab to another file (1010, 2007).
    void switchTo(const std::filesystem::path& file, int languageType, LRESULT length);
    void moveCaret(LRESULT line, LRESULT column);
    // Saves the file open in the buffer with that id (1007, 1008).
    void saveFile(const std::filesystem::path& file, UINT_PTR bufferId);
    // NPPN_BEFORESHUTDOWN, the tabs closing down to "new 1", then NPPN_SHUTDOWN.
    void shutdown();
    // NPPN_BEFORESHUTDOWN, then the user cancels: NPPN_CANCELSHUTDOWN.
    void cancelShutdown();

    // Waits until the condition holds while this thread's messages flow: the plug-in's
    // timers and boxes live on it, as on the editor's thread. False when the limit passes.
    static bool waitDispatching(const std::function<bool()>& condition, DWORD timeoutMs = 20000);

    std::vector<SentActivity> sentActivities() const;
    // Waits for a SET_ACTIVITY after frame `since` whose activity satisfies the test.
    std::optional<SentActivity> waitForActivity(const std::function<bool(const nlohmann::json&)>& test,
                                                std::size_t since = 0, DWORD timeoutMs = 20000);
    // Waits for a SET_ACTIVITY after frame `since` with these details.
    bool waitForDetails(const std::string& details, std::size_t since = 0);

private:
    // The unsaved "new 1" buffer the editor shows first and last.
    void showNewBuffer();
    void showFile(const std::filesystem::path& file, int languageType, LRESULT length);
};

} // namespace quillcast::testing
