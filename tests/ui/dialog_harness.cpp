/*
 * Opens the settings dialog modally and drives it from inside its own message loop. runDialog sets
 * a thread timer before the blocking call; the timer's callback finds the dialog, hands the script
 * a driver and closes whatever the script leaves open. A DialogRun on runDialog's stack carries
 * state between the two. Around each test the fixture swaps the module handle and starts from
 * defaults with presence off.
 */
#include "dialog_harness.h"

#include "host/host.h"
#include "presence/presence_engine.h"
#include "ui/resource_ids.h"
#include "ui/settings_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace quillcast::testing {
namespace {

struct DialogRun {
    const DialogScript* script = nullptr;
    HWND owner = nullptr;
    UINT_PTR timer = 0;
    bool ran = false;
    bool leftOpen = false;
};

// A timer callback has no parameter for a caller's pointer, so the run is passed here.
// Thread-local storage suffices because the timer fires on the thread that set it.
thread_local DialogRun* activeRun = nullptr;

struct DialogSearch {
    HWND owner;
    HWND found = nullptr;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM lParam)
{
    auto& search = *reinterpret_cast<DialogSearch*>(lParam);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // "#32770" is the window class of system dialogs; the owner test leaves out dialogs that
    // belong to other windows. Returning FALSE after a match ends the enumeration.
    if (std::wcscmp(name, L"#32770") == 0 && GetWindow(window, GW_OWNER) == search.owner &&
        IsWindowVisible(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK runScript(HWND, UINT, UINT_PTR, DWORD)
{
    DialogRun* run = activeRun;
    if (run == nullptr || run->ran)
        return;
    DialogSearch search{run->owner};
    EnumThreadWindows(GetCurrentThreadId(), &matchDialog, reinterpret_cast<LPARAM>(&search));
    // The dialog is not visible yet: the timer stays alive and the next tick looks again.
    if (search.found == nullptr)
        return;
    // Set before the script runs, since a script that pumps messages could let another tick in and
    // start itself twice.
    run->ran = true;
    KillTimer(nullptr, run->timer);

    DialogDriver driver(search.found);
    (*run->script)(driver);
    // Without this, DialogBoxParamW would never return and the test would hang. runDialog reports
    // the flag as a test failure afterwards.
    if (driver.isOpen()) {
        run->leftOpen = true;
        EndDialog(search.found, -2);
    }
}

} // namespace

std::wstring DialogDriver::text(int id) const
{
    HWND window = control(id);
    // The extra character is room for the terminator, which GetWindowTextW leaves out of its
    // count: "abc" needs 4 and is cut back to 3.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void DialogDriver::press(int id) const
{
    // SendMessageW returns only after the dialog procedure has handled the click, so a script can
    // check the effect on its next line.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control(id)));
}

void SettingsDialogTest::SetUpTestSuite()
{
    // The host has initialised the common controls before any plug-in dialog opens.
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_LINK_CLASS | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

void SettingsDialogTest::SetUp()
{
    host_.state().configDirectory = directory_.path().wstring();
    previousModule_ = hostBinding.module;
    // runDialog loads the dialog template from this module, here the test executable.
    hostBinding.module = GetModuleHandleW(nullptr);
    setCurrentConfig(defaultsWithPresenceOff());
}

void SettingsDialogTest::TearDown()
{
    presenceEngine.stopPresence();
    hostBinding.module = previousModule_;
}

INT_PTR SettingsDialogTest::runDialog(const DialogScript& script)
{
    DialogRun run;
    run.script = &script;
    run.owner = host_.mainWindow();
    activeRun = &run;
    // With no window the system picks the timer's id, which is kept for KillTimer. The dialog's
    // modal loop dispatches the ticks.
    run.timer = SetTimer(nullptr, 0, 10, &runScript);
    const INT_PTR result = DialogBoxParamW(hostBinding.module, MAKEINTRESOURCEW(IDD_SETTINGS),
                                           host_.mainWindow(), &settingsDialogProc, 0);
    // Needed when the dialog never opened, as runScript then had no chance to stop the timer.
    // Clearing activeRun afterwards keeps a late tick from reaching the dead stack object.
    KillTimer(nullptr, run.timer);
    activeRun = nullptr;
    EXPECT_FALSE(run.leftOpen) << "the script left the dialog open";
    return result;
}

void SettingsDialogTest::setCurrentConfig(const PluginConfig& config)
{
    CriticalSectionGuard guard(configLock);
    pluginConfig = config;
}

PluginConfig SettingsDialogTest::currentConfig()
{
    CriticalSectionGuard guard(configLock);
    // The copy is made while the guard still holds the lock.
    return pluginConfig;
}

PluginConfig defaultsWithPresenceOff()
{
    PluginConfig config{};
    setDefaultConfig(config);
    config.enable = false;
    return config;
}

void setField(char (&field)[configTextSize], const std::string& text)
{
    std::memset(field, 0, configTextSize);
    // Copies at most configTextSize - 1 bytes, so the last zero from memset remains as terminator
    // and longer text is cut.
    std::memcpy(field, text.data(), std::min(text.size(), configTextSize - 1));
}

} // namespace quillcast::testing
