#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Every message box the plug-in shows: the kinds, their captions, icons and buttons.
namespace quillcast {

namespace caption {
inline constexpr wchar_t plugin[] = L"Quillcast";
inline constexpr wchar_t postedError[] = L"Quillcast Error";
// The settings dialog's warnings and question name no one: the dialog behind them does.
inline constexpr wchar_t none[] = L"";
} // namespace caption

enum class MessageBoxKind {
    error,       // "Quillcast", error icon, OK
    postedError, // a worker's failure, shown on the host's thread later: "Quillcast Error", to the front
    information, // "Quillcast", information icon, OK
    warning,     // a refused entry in the settings dialog: no caption, warning icon, OK
    confirm,     // a question in the settings dialog: no caption, information icon, OK and Cancel
};

// Shows a modal box and returns the button pressed (IDOK, IDCANCEL). Without an owner the
// editor's main window owns it. Narrow text is UTF-8.
int showMessageBox(MessageBoxKind kind, std::string_view text, HWND owner = nullptr);
int showMessageBox(MessageBoxKind kind, const std::wstring& text, HWND owner = nullptr);

// For a failure that may be a lack of memory: allocates nothing, and shows at most the first
// 1023 bytes of text, cut at a whole character.
int showMessageBoxWithoutAllocating(MessageBoxKind kind, const char* text, HWND owner = nullptr) noexcept;

// The system's text for the calling thread's last error code, without its line end; empty
// when the code is 0 or the system has no text for it.
std::wstring lastSystemErrorText();

} // namespace quillcast
