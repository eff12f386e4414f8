#include "plugin/user_toggles.h"

#include "config/hidden_workspaces.h"
#include "host/message_box.h"
#include "ui/apply_settings.h"
#include "util/messages.h"

#include <algorithm>
#include <utility>

namespace quillcast {
namespace {

bool toldFileLeft = false;

void tellNarrowerFolder(const std::string& directory, WorkspaceHiding::Telling telling)
{
    const std::string text = message::narrowerFolderHidden(directory);
    if (telling == WorkspaceHiding::Telling::debugger)
        OutputDebugStringA(("Quillcast: " + text + "\n").c_str());
    else
        showMessageBox(MessageBoxKind::information, text);
}

} // namespace

void leaveUnreadSettingsFile() noexcept
{
    setSettingsFileUnread(true);
    toldFileLeft = false;
}

void applyToggle(const PluginConfig& next)
{
    if (settingsFileUnread()) {
        applySettings(next, SettingsFile::leave);
        if (!std::exchange(toldFileLeft, true))
            showMessageBox(MessageBoxKind::information, message::settingsFileLeftAsItIs);
        return;
    }
    // A directory put on the list in memory is already in force; the file still lacks it.
    if (sameSettings(next, copyCurrentConfig()))
        saveConfig();
    else
        applySettings(next, SettingsFile::write);
}

WorkspaceHiding::WorkspaceHiding(std::shared_ptr<const FileSystem> fileSystem, DWORD timeoutMs,
                                 ULONGLONG(WINAPI* tick)())
    : resolver_(std::move(fileSystem)), timeoutMs_(timeoutMs), tick_(tick)
{
}

void WorkspaceHiding::toggle(const std::string& directory, const std::string& fileName,
                             const std::optional<std::string>& folder)
{
    // An answer that has come goes on the list first, so that the list below is the newest.
    settle();
    PluginConfig next = copyCurrentConfig();
    if (removeHiddenWorkspace(next.hiddenWorkspaces, directory)) {
        applyToggle(next);
        // Unhidden while its lookup ran, the directory has left the list: the hide ends.
        settle();
        return;
    }
    if (folder) {
        if (addHiddenWorkspace(next.hiddenWorkspaces, *folder))
            applyToggle(next);
        return;
    }
    // One lookup at a time: a hide of another file still on its way settles with what it has.
    if (settle(Settling::now))
        next = copyCurrentConfig();
    if (!addHiddenWorkspace(next.hiddenWorkspaces, directory))
        return;
    if (!resolver_.start({.directory = directory, .fileName = fileName})) {
        applyToggle(next);
        tellNarrowerFolder(directory, Telling::box);
        return;
    }
    pendingDirectory_ = directory;
    askedAt_ = tick_();
    // The file is hidden at once; the list gets the workspace once the lookup names it.
    applySettings(next, SettingsFile::leave);
}

bool WorkspaceHiding::settle(Settling settling, Telling telling)
{
    if (!pendingDirectory_)
        return false;
    PluginConfig next = copyCurrentConfig();
    const auto entry =
        std::find(next.hiddenWorkspaces.begin(), next.hiddenWorkspaces.end(), *pendingDirectory_);
    const bool onList = entry != next.hiddenWorkspaces.end();
    std::optional<WorkspaceAnswer> answer = resolver_.takeAnswer();
    if (onList && !answer && settling == Settling::whenDone && tick_() - askedAt_ < timeoutMs_)
        return false;
    // Ended before anything is shown or saved: a box's modal loop runs the checks again.
    const std::string directory = std::move(*pendingDirectory_);
    pendingDirectory_.reset();
    resolver_.abandon();
    if (!onList)
        return false;
    const bool found = answer && answer->failure.empty() && !answer->lookup.workspaceFolder.empty();
    if (found) {
        next.hiddenWorkspaces.erase(entry);
        // The directory lies in the workspace, so the workspace fits wherever the directory
        // did; it is not added only when another entry hides it already.
        addHiddenWorkspace(next.hiddenWorkspaces, answer->lookup.workspaceFolder);
    }
    applyToggle(next);
    if (!found)
        tellNarrowerFolder(directory, telling);
    return true;
}

} // namespace quillcast
