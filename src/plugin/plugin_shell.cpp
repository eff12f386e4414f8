#include "plugin/plugin_shell.h"

#include "build_config.h"
#include "config/hidden_workspaces.h"
#include "config/plugin_config.h"
#include "host/host.h"
#include "host/message_box.h"
#include "plugin/user_toggles.h"
#include "presence/presence_engine.h"
#include "ui/apply_settings.h"
#include "ui/resource_ids.h"
#include "ui/settings_dialog.h"
#include "ui/toolbar_icons.h"
#include "util/messages.h"
#include "util/unicode.h"

#include <shlwapi.h>

#include <cwchar>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace quillcast {
namespace {

FuncItem menuItems[menuItemCount];
// The rows of the two commands whose check marks follow the settings and the active file.
constexpr int showPresenceRow = 0;
constexpr int hideWorkspaceRow = 1;

void setMenuItem(int row, const wchar_t* name, PluginCommand command)
{
    FuncItem& item = menuItems[row];
    wcsncpy(item.itemName, name, menuItemNameLength - 1);
    item.itemName[menuItemNameLength - 1] = L'\0';
    item.pFunc = command;
    item.init2Check = false;
    item.pShKey = nullptr;
}

// True the first time a text comes in this run.
bool firstShowing(const std::string& text)
{
    static std::set<std::string> shown;
    return shown.insert(text).second;
}

enum class Reporting { everyFailure, eachTextOnce };

// A failure that repeats at every caret move must not pile up modal boxes: with eachTextOnce
// each distinct text is shown once per run.
void reportFailure(const char* text, Reporting reporting)
{
    if (reporting == Reporting::eachTextOnce && !firstShowing(text))
        return;
    showMessageBox(MessageBoxKind::error, text);
}

// The file is read again at each save in the editor: a note the user has read is not repeated.
void showSettingsNotes(const SettingsNotes& notes)
{
    for (const std::string& note : notes) {
        if (firstShowing(note))
            showMessageBox(MessageBoxKind::information, note);
    }
}

// A hide whose workspace is being looked up settles at the next notification or at the next
// tick of a thread timer on the editor's thread, whichever comes first: an idle editor may
// send no notification for a while.
WorkspaceHiding workspaceHiding(sharedSystemFileSystem(), EngineTimings{}.lookupTimeoutMs);
constexpr UINT hideCheckMs = 100;

void CALLBACK settleHideOnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept;

// Runs while a hide is on its way; killed before the DLL, whose code it calls, unloads.
class HideTimer {
public:
    HideTimer() = default;
    HideTimer(const HideTimer&) = delete;
    HideTimer& operator=(const HideTimer&) = delete;
    ~HideTimer() { follow(false); }

    void follow(bool pending) noexcept
    {
        if (pending && id_ == 0)
            id_ = SetTimer(nullptr, 0, hideCheckMs, settleHideOnTimer);
        else if (!pending && id_ != 0)
            KillTimer(nullptr, std::exchange(id_, 0));
    }

private:
    UINT_PTR id_ = 0;
};

HideTimer hideTimer;

// Before NPPN_READY the editor passes through "new 1" and each restored file, and after
// NPPN_BEFORESHUTDOWN through each closing tab: none of them is what the user works on.
bool shuttingDown = false;

// While the editor shuts down no box may hold its exit: the text goes to the debugger.
void showPendingError()
{
    const std::string text = presenceEngine.takePendingError();
    if (text.empty())
        return;
    if (shuttingDown)
        OutputDebugStringA(("Quillcast: " + text + "\n").c_str());
    else
        showMessageBox(MessageBoxKind::postedError, text);
}

// What failed, in the user's words: the menu command by its name, or else the notification.
std::string failureText(const char* commandName, std::string_view reason)
{
    return commandName ? message::commandFailed(commandName, reason) : message::notificationFailed(reason);
}

// Runs work for the host and reports what it throws; nothing leaves towards the host. A
// failure already written for the user (a settings file the editor saved) is shown as it is.
template <typename Command>
void runCommand(Command command, Reporting reporting, const char* commandName = nullptr) noexcept
{
    try {
        try {
            command();
        } catch (const UserFacingError& error) {
            reportFailure(commandName ? failureText(commandName, error.what()).c_str() : error.what(),
                          reporting);
        } catch (const std::exception& error) {
            reportFailure(failureText(commandName, message::describeFailure(error)).c_str(), reporting);
        } catch (...) {
            reportFailure(failureText(commandName, message::unexpectedError).c_str(), reporting);
        }
    } catch (...) {
        // Reporting itself failed (memory exhausted): the editor keeps running without the box.
    }
}

// NPPM_SETMENUITEMCHECK checks the toolbar button of the command as well.
void showChecks()
{
    const PluginConfig config = copyCurrentConfig();
    const std::string directory = presenceEngine.editorDirectory();
    const auto check = [](int row, bool checked) {
        NppSendMessage(hostBinding.npp.nppHandle, msg::setMenuItemCheck, menuItems[row].cmdID, checked);
    };
    check(showPresenceRow, config.enable);
    check(hideWorkspaceRow, !directory.empty() && isInHiddenWorkspace(directory, config.hiddenWorkspaces));
}

void settlePendingHide(WorkspaceHiding::Settling settling)
{
    const auto telling = shuttingDown ? WorkspaceHiding::Telling::debugger : WorkspaceHiding::Telling::box;
    if (workspaceHiding.settle(settling, telling) && !shuttingDown)
        showChecks();
    hideTimer.follow(workspaceHiding.pending());
}

void CALLBACK settleHideOnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    runCommand([] { settlePendingHide(WorkspaceHiding::Settling::whenDone); }, Reporting::everyFailure,
               "Hide this workspace");
}

void registerToolbarButton()
{
    // The host keeps the pictures for as long as it runs.
    static std::optional<ToolbarIconsWithDarkMode> icons = loadToolbarIcons(hostBinding.module);
    if (icons)
        NppSendMessage(hostBinding.npp.nppHandle, msg::addToolbarIconForDarkMode,
                       menuItems[showPresenceRow].cmdID, reinterpret_cast<LPARAM>(&*icons));
}

// Quillcast.yaml saved in a tab applies at once. It is the user's own text, open in the
// editor: it is read, never rewritten.
void applySavedSettingsFile(UINT_PTR bufferId)
{
    const std::wstring saved = getFullPathFromBufferId(bufferId);
    if (saved.empty())
        return;
    const std::wstring settings = getConfigFilePath();
    // Windows compares file names without regard to case.
    if (CompareStringOrdinal(saved.c_str(), -1, settings.c_str(), -1, TRUE) != CSTR_EQUAL)
        return;
    PluginConfig next;
    SettingsNotes notes;
    try {
        next = loadConfigFile(settings, notes);
    } catch (const std::exception& error) {
        throw UserFacingError(message::savedSettingsNotApplied(message::describeFailure(error)));
    }
    // The file holds what the user wrote again: the toggles may write it.
    setSettingsFileUnread(false);
    applySettings(next, SettingsFile::leave);
    showChecks();
    showSettingsNotes(notes);
}

} // namespace

void pluginSetInfo(const NppData& data)
{
    hostBinding.npp = data;
    shuttingDown = false;
    presenceEngine.followEditor(false);
    SettingsNotes notes;
    try {
        notes = loadConfig();
        setSettingsFileUnread(false);
    } catch (const std::exception& error) {
        // Run with the defaults and leave the user's file as it is until they save.
        {
            const CriticalSectionGuard guard(configLock);
            setDefaultConfig(pluginConfig);
        }
        leaveUnreadSettingsFile();
        showMessageBox(MessageBoxKind::error, message::settingsNotLoaded(message::describeFailure(error)));
    }
    runCommand([&notes] { showSettingsNotes(notes); }, Reporting::everyFailure);

    // A command the user chose reports every failure; notifications report each text once.
    setMenuItem(showPresenceRow, L"Show presence",
                [] { runCommand(togglePresence, Reporting::everyFailure, "Show presence"); });
    menuItems[showPresenceRow].init2Check = copyCurrentConfig().enable;
    setMenuItem(hideWorkspaceRow, L"Hide this workspace",
                [] { runCommand(toggleHiddenWorkspace, Reporting::everyFailure, "Hide this workspace"); });
    setMenuItem(2, L"", nullptr);
    setMenuItem(3, L"Options", [] { runCommand(openOptionsDialog, Reporting::everyFailure, "Options"); });
    setMenuItem(4, L"", nullptr);
    setMenuItem(5, L"Edit configuration file", [] {
        runCommand(editConfigurationFile, Reporting::everyFailure, "Edit configuration file");
    });
    setMenuItem(6, L"About", [] { runCommand(showAboutBox, Reporting::everyFailure, "About"); });

    // The workers start at NPPN_READY: until then every millisecond here is the editor's start.
}

FuncItem* pluginMenu()
{
    return menuItems;
}

void pluginBeNotified(const SCNotification& notification)
{
    runCommand(
        [&notification] {
            const UINT code = notification.nmhdr.code;
            if (code == notify::beforeShutdown || code == notify::shutdown)
                shuttingDown = true;
            else if (code == notify::cancelShutdown)
                shuttingDown = false;
            showPendingError();
            settlePendingHide(WorkspaceHiding::Settling::whenDone);
            switch (code) {
            case notify::toolbarModification:
                registerToolbarButton();
                break;
            case notify::darkModeChanged:
                settingsDialogDarkModeChanged();
                break;
            case notify::ready:
            case notify::cancelShutdown:
                runCommand([] { presenceEngine.startWorkers(); }, Reporting::everyFailure);
                presenceEngine.followEditor(true);
                presenceEngine.updatePresence();
                showChecks();
                break;
            case notify::beforeShutdown:
                presenceEngine.followEditor(false);
                break;
            case notify::shutdown:
                presenceEngine.followEditor(false);
                // A hide still on its way is written as it stands: the next start must hide too.
                settlePendingHide(WorkspaceHiding::Settling::now);
                presenceEngine.stopPresence();
                break;
            case notify::fileSaved:
                applySavedSettingsFile(notification.nmhdr.idFrom);
                // Saved under a new name, the file has another name and folder.
                presenceEngine.updatePresence();
                break;
            case notify::bufferActivated:
            case notify::fileRenamed:
                presenceEngine.updatePresence();
                // The hiding check follows the active file, once the editor is ready.
                if (presenceEngine.followsEditor())
                    showChecks();
                break;
            case notify::langChanged:
                presenceEngine.updatePresence();
                break;
            case notify::updateUi:
                presenceEngine.updatePresence(changeOfUpdateUi(notification.updated),
                                              notification.nmhdr.hwndFrom);
                break;
            default:
                break;
            }
        },
        Reporting::eachTextOnce);
}

void togglePresence()
{
    PluginConfig next = copyCurrentConfig();
    next.enable = !next.enable;
    applyToggle(next);
    showChecks();
}

// An unsaved buffer has no workspace: nothing happens.
void toggleHiddenWorkspace()
{
    const std::string directory = presenceEngine.editorDirectory();
    if (directory.empty())
        return;
    workspaceHiding.toggle(directory, getHostPathText(msg::getFileName),
                           presenceEngine.workspaceFolderOf(directory));
    hideTimer.follow(workspaceHiding.pending());
    showChecks();
}

void openOptionsDialog()
{
    // 0 is a bad owner or a dialog that failed to set up; -1 a template or memory missing.
    const INT_PTR result = DialogBoxParamW(hostBinding.module, MAKEINTRESOURCEW(IDD_SETTINGS),
                                           hostBinding.npp.nppHandle, settingsDialogProc, 0);
    if (result == 0 || result == -1) {
        const std::wstring reason = lastSystemErrorText();
        if (!reason.empty())
            showMessageBox(MessageBoxKind::error, message::optionsNotOpenedBySystem(toUtf8(reason)));
    }
    showChecks();
}

void editConfigurationFile()
{
    const std::wstring directory = getConfigDirectory();
    if (directory.empty())
        return;
    const std::wstring path = directory + L"\\" + configFileName;
    if (!PathFileExistsW(path.c_str()) && !saveConfig())
        return;
    NppSendMessage(hostBinding.npp.nppHandle, msg::doOpen, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

namespace {

// Notepad++ has no console for the "Discord Error" lines, so the About box tells the state.
std::string connectionLine()
{
    bool enabled = false;
    {
        const CriticalSectionGuard guard(configLock);
        enabled = pluginConfig.enable;
    }
    if (!enabled)
        return message::presenceOff;
    const ConnectionStatus status = presenceEngine.connectionStatus();
    if (status.connected)
        return status.userName.empty() ? message::connected : message::connectedAs(status.userName);
    return status.lastError.empty() ? message::notConnected : message::notConnectedBecause(status.lastError);
}

} // namespace

void showAboutBox()
{
    const std::wstring text = std::wstring(L"Quillcast ") + toWide(build::version) + L"\n\n" +
                              toWide(message::aboutDescription) + L"\n\n" + toWide(connectionLine());
    showMessageBox(MessageBoxKind::information, text);
}

} // namespace quillcast
