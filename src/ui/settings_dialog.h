#pragma once

#include "config/plugin_config.h"

#include <windows.h>

#include <string_view>

// The settings dialog (template 107).
namespace quillcast {

// The procedure for DialogBoxParamW; ends the dialog with 1 after Accept or Cancel, 0 when
// the dialog could not be set up.
INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows config in the controls. When the dialog is opening (withTooltips), it first creates
// the tooltips and fills the lists of variables and of status displays; false when the
// tooltips cannot be created.
bool fillSettingsControls(HWND dialog, const PluginConfig& config, bool withTooltips);

// For NPPN_DARKMODECHANGED: asks the editor to theme the open dialog anew; nothing when the
// dialog is not open. Host main thread only.
void settingsDialogDarkModeChanged();

// One tooltip window with a tool for each of the seventeen controls that have a tip.
bool createTooltips(HWND dialog);

// Validates one format box and writes its UTF-8 text into target, zero-filling the rest. An
// empty box gives defaultText; on a refused text a warning naming the problem is shown and
// false returned.
bool readFormatBox(HWND dialog, int controlId, char (&target)[configTextSize], std::string_view emptyMessage,
                   std::string_view tooLongMessage, std::string_view defaultText);

// The Accept handler: true when the dialog may close.
bool acceptSettings(HWND dialog);

} // namespace quillcast
