#pragma once

#include "config/plugin_config.h"
#include "message_box_watcher.h"
#include "scratch_directory.h"
#include "stand_in_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

// Opens the real settings dialog as the "Options" command does (DialogBoxParamW on the
// test's thread, owned by the stand-in host's main window) and drives it from a timer of
// the same thread, inside the dialog's own modal loop.
namespace quillcast::testing {

// Acts on an open settings dialog as the user would, through its controls.
class DialogDriver {
public:
    explicit DialogDriver(HWND dialog) : dialog_(dialog) {}

    [[nodiscard]] HWND dialog() const { return dialog_; }
    [[nodiscard]] HWND control(int id) const { return GetDlgItem(dialog_, id); }

    void setText(int id, const std::wstring& text) const { SetDlgItemTextW(dialog_, id, text.c_str()); }
    [[nodiscard]] std::wstring text(int id) const;
    void setChecked(int id, bool checked) const
    {
        CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    [[nodiscard]] bool checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    // A click on a push button: the command reaches the dialog and is handled before this returns.
    void press(int id) const;
    // The dialog hides as soon as it ends.
    [[nodiscard]] bool isOpen() const { return IsWindowVisible(dialog_) != FALSE; }

private:
    HWND dialog_;
};

using DialogScript = std::function<void(DialogDriver&)>;

// Each test has a stand-in host whose configuration directory is a fresh temporary
// directory, a message-box watcher on its thread, and starts from the default settings
// with the presence switched off and no workers running.
class SettingsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs the dialog to its end and returns DialogBoxParamW's result. The script runs once
    // the dialog is up; a dialog the script leaves open is ended and the test fails.
    INT_PTR runDialog(const DialogScript& script);

    static void setCurrentConfig(const PluginConfig& config);
    static PluginConfig currentConfig();

    [[nodiscard]] std::filesystem::path configFile() const { return directory_.path() / L"Quillcast.yaml"; }
    [[nodiscard]] const std::filesystem::path& directory() const { return directory_.path(); }

    StandInHost host_;
    MessageBoxWatcher boxes_;

private:
    ScratchDirectory directory_;
    HINSTANCE previousModule_ = nullptr;
};

// The defaults of the settings, with the presence off.
PluginConfig defaultsWithPresenceOff();

void setField(char (&field)[configTextSize], const std::string& text);

} // namespace quillcast::testing
