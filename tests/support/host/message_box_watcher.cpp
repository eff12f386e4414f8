#include "message_box_watcher.h"

#include "util/unicode.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace quillcast::testing {
namespace {

thread_local MessageBoxWatcher* threadWatcher = nullptr;

// The message box keeps its text in a static control of this id.
constexpr int messageTextId = 0xFFFF;

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct BoxControls {
    bool onlyStaticsAndButtons = true;
    bool hasMessageText = false;
    HICON icon = nullptr;
    std::vector<int> buttons;
};

BOOL CALLBACK inspectControl(HWND control, LPARAM lParam)
{
    auto& controls = *reinterpret_cast<BoxControls*>(lParam);
    const std::wstring name = className(control);
    const int id = GetDlgCtrlID(control);
    if (name == L"Static") {
        if (id == messageTextId)
            controls.hasMessageText = true;
        if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            controls.icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
    } else if (name == L"Button") {
        controls.buttons.push_back(id);
    } else {
        controls.onlyStaticsAndButtons = false;
    }
    return TRUE;
}

MessageBoxIcon iconKind(HICON icon)
{
    if (icon == nullptr)
        return MessageBoxIcon::none;
    // The box shows the shared system icons, the same handles LoadIcon gives anyone.
    if (icon == LoadIconW(nullptr, IDI_ERROR))
        return MessageBoxIcon::error;
    if (icon == LoadIconW(nullptr, IDI_WARNING))
        return MessageBoxIcon::warning;
    if (icon == LoadIconW(nullptr, IDI_INFORMATION))
        return MessageBoxIcon::information;
    if (icon == LoadIconW(nullptr, IDI_QUESTION))
        return MessageBoxIcon::question;
    return MessageBoxIcon::none;
}

} // namespace

MessageBoxWatcher::MessageBoxWatcher(int answer) : answer_(answer)
{
    if (threadWatcher != nullptr)
        throw std::logic_error("this thread already has a message box watcher");
    // Runs after each window procedure returns: at the return of WM_INITDIALOG the box's
    // caption, text and icon are all in place.
    hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &MessageBoxWatcher::hookProc, nullptr, GetCurrentThreadId());
    if (hook_ == nullptr)
        throw std::runtime_error("the message box hook cannot be set");
    threadWatcher = this;
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    UnhookWindowsHookEx(hook_);
    threadWatcher = nullptr;
}

LRESULT CALLBACK MessageBoxWatcher::hookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && threadWatcher != nullptr) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (call->message == WM_INITDIALOG)
            threadWatcher->answerBox(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Recording can fail only for lack of memory, and a test cannot go on then: being noexcept,
// this ends the process instead of letting an exception into the hook's caller.
void MessageBoxWatcher::answerBox(HWND box) noexcept
{
    if (className(box) != L"#32770")
        return;
    BoxControls controls;
    EnumChildWindows(box, &inspectControl, reinterpret_cast<LPARAM>(&controls));
    if (!controls.onlyStaticsAndButtons || !controls.hasMessageText)
        return;

    ShownMessageBox shown;
    shown.caption = toUtf8(windowText(box));
    shown.text = toUtf8(windowText(GetDlgItem(box, messageTextId)));
    shown.icon = iconKind(controls.icon);
    shown.owner = GetWindow(box, GW_OWNER);
    shown.buttons = std::move(controls.buttons);
    shown.answer = answer_;
    shown_.push_back(std::move(shown));
    if (whileOpen_)
        whileOpen_(shown_.back());
    // Posted, not sent: the box's own modal loop picks it up once it runs.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer_)));
}

} // namespace quillcast::testing
