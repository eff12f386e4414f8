/*
 * Plays the editor's side of the message traffic for tests, with three real windows that share one
 * class and one window procedure. Creation hands each window a pointer to its StandInHost;
 * windowProc uses it to pass messages from WM_USER up to answer(), which records the message and
 * then replies from the state the test has set. The constructor can also point the global
 * hostBinding at these windows, and the destructor undoes that before they go. The helpers at the
 * end run work on a second thread while this one keeps answering.
 */
#include "stand_in_host.h"

#include "host/host.h"
#include "util/win32_handle.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

namespace quillcast::testing {
namespace {

constexpr wchar_t windowClassName[] = L"QuillcastStandInHost";

void registerWindowClass(WNDPROC procedure)
{
    // The static runs the registration once per process, so the procedure of the first call is the
    // one kept. A failure is not retried: the atom stays 0 and later calls throw too.
    static const ATOM atom = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = windowClassName;
        return RegisterClassExW(&windowClass);
    }();
    if (atom == 0)
        throw std::runtime_error("the stand-in host's window class cannot be registered");
}

bool isBitmap(HBITMAP bitmap) noexcept
{
    return bitmap != nullptr && GetObjectType(bitmap) == OBJ_BITMAP;
}

bool isIcon(HICON icon) noexcept
{
    // GetIconInfo also succeeds for cursors, so fIcon has to tell the two apart. The bitmaps it
    // returns belong to the caller, and without the deletes each check would leak them.
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return false;
    // The info holds copies of the icon's bitmaps.
    if (info.hbmColor != nullptr)
        DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr)
        DeleteObject(info.hbmMask);
    return info.fIcon != FALSE;
}

HWND createWindow(const wchar_t* title, DWORD style, HWND parent, void* host)
{
    // The last argument comes back as lpCreateParams in WM_NCCREATE, where windowProc picks it up.
    HWND window = CreateWindowExW(0, windowClassName, title, style, 0, 0, 640, 480, parent, nullptr,
                                  GetModuleHandleW(nullptr), host);
    if (window == nullptr)
        throw std::runtime_error("the stand-in host's windows cannot be created");
    return window;
}

} // namespace

// The main window comes first because the views need it as their parent. If a view fails,
// destroying the main window takes any finished view along, as no destructor runs after a throw
// here. hostBinding is changed last, so a throw leaves it as it was.
StandInHost::StandInHost(Binding binding)
{
    registerWindowClass(&StandInHost::windowProc);
    try {
        windows_[0] = createWindow(L"Notepad++", WS_OVERLAPPEDWINDOW, nullptr, this);
        windows_[1] = createWindow(L"Scintilla", WS_CHILD, windows_[0], this);
        windows_[2] = createWindow(L"Scintilla", WS_CHILD, windows_[0], this);
    } catch (...) {
        if (windows_[0] != nullptr)
            DestroyWindow(windows_[0]);
        throw;
    }
    if (binding == Binding::install) {
        // Hosts that overlap must be destroyed in reverse order of construction, or the wrong
        // value is put back.
        previousBinding_ = hostBinding.npp;
        hostBinding.npp = nppData();
        bound_ = true;
    }
}

StandInHost::~StandInHost()
{
    if (bound_)
        hostBinding.npp = previousBinding_;
    // The views are children of the main window and go with it.
    DestroyWindow(windows_[0]);
}

NppData StandInHost::nppData() const noexcept
{
    return NppData{windows_[0], windows_[1], windows_[2]};
}

int StandInHost::messageCount(UINT message) const
{
    int total = 0;
    for (const auto& [key, count] : counts_) {
        if (key.second == message)
            total += count;
    }
    return total;
}

int StandInHost::messageCount(HostWindow window, UINT message) const
{
    const auto found = counts_.find({window, message});
    return found == counts_.end() ? 0 : found->second;
}

std::optional<bool> StandInHost::menuItemChecked(int commandId) const
{
    const auto found = menuChecks_.find(commandId);
    if (found == menuChecks_.end())
        return std::nullopt;
    return found->second;
}

void StandInHost::clearMessages() noexcept
{
    // answer() fills both together, so they are emptied together to keep the counts in step with
    // the list. Opened files, toolbar buttons and menu checks stay.
    messages_.clear();
    counts_.clear();
}

LRESULT CALLBACK StandInHost::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null until WM_NCCREATE has arrived; a top-level window gets WM_GETMINMAXINFO before that,
    // which then takes the default path.
    auto* host = reinterpret_cast<StandInHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (host == nullptr || message < WM_USER)
        return DefWindowProcW(window, message, wParam, lParam);
    // The index found becomes the HostWindow, so the array and the enum must keep the same order:
    // index 1 is mainView. A window still being created is not in the array yet and gets default
    // handling.
    const auto found = std::find(host->windows_.begin(), host->windows_.end(), window);
    if (found == host->windows_.end())
        return DefWindowProcW(window, message, wParam, lParam);
    return host->answer(static_cast<HostWindow>(found - host->windows_.begin()), message, wParam, lParam);
}

// Recording can fail only for lack of memory, and a test cannot go on then: being noexcept,
// this ends the process instead of letting an exception into the window procedure's caller.
LRESULT StandInHost::answer(HostWindow window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // Recorded before the number is looked at, so messages answered with the default 0 count too.
    // Pointers are kept as raw numbers and may be stale when a test reads them.
    messages_.push_back({window, message, wParam, lParam});
    ++counts_[{window, message}];

    if (window != HostWindow::main) {
        const ViewDocument& document =
            window == HostWindow::mainView ? state_.mainDocument : state_.secondaryDocument;
        switch (message) {
        case msg::sciGetLength:
            return document.length;
        case msg::sciGetCurrentPos:
            return document.position;
        case msg::sciGetLineCount:
            return document.lineCount;
        default:
            return 0;
        }
    }

    switch (message) {
    case msg::getCurrentScintilla:
        // For HostView::none the answer is still TRUE, but the caller's int keeps whatever it held
        // before.
        if (state_.currentView != HostView::none && lParam != 0)
            *reinterpret_cast<int*>(lParam) = state_.currentView == HostView::main ? 0 : 1;
        return TRUE;
    case msg::getCurrentLangType:
        if (lParam != 0)
            *reinterpret_cast<int*>(lParam) = state_.languageType;
        return TRUE;
    case msg::getPluginsConfigDir:
        if (wParam == 0 && lParam == 0)
            return static_cast<LRESULT>(state_.configDirectory.size());
        return answerText(state_.configDirectory, wParam, lParam);
    case msg::getFullPathFromBufferId: {
        const auto found = state_.bufferPaths.find(wParam);
        if (found == state_.bufferPaths.end())
            return -1;
        const std::wstring& path = found->second;
        if (lParam != 0)
            std::memcpy(reinterpret_cast<wchar_t*>(lParam), path.c_str(),
                        (path.size() + 1) * sizeof(wchar_t));
        return static_cast<LRESULT>(path.size());
    }
    case msg::doOpen:
        openedFiles_.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case msg::addToolbarIconForDarkMode: {
        ToolbarRegistration button;
        button.commandId = static_cast<int>(wParam);
        // The handles are checked now because the sender may free them after the call. A null
        // lParam still adds an entry, with null handles and the three flags false.
        if (lParam != 0) {
            button.icons = *reinterpret_cast<const ToolbarIconsWithDarkMode*>(lParam);
            button.bitmapValid = isBitmap(button.icons.hToolbarBmp);
            button.iconValid = isIcon(button.icons.hToolbarIcon);
            button.darkIconValid = isIcon(button.icons.hToolbarIconDarkMode);
        }
        toolbarButtons_.push_back(button);
        return TRUE;
    }
    case msg::setMenuItemCheck:
        menuChecks_[static_cast<int>(wParam)] = lParam != FALSE;
        return TRUE;
    case darkMode::subclassAndTheme:
        return state_.darkModeAnswer;
    case msg::getCurrentDirectory:
        return answerText(state_.currentDirectory, wParam, lParam);
    case msg::getFileName:
        return answerText(state_.fileName, wParam, lParam);
    // An extension set to an empty string is used as it is; only an unset one falls back to the
    // file name. For "new 1" the fallback is empty, which needs a capacity of 1 and answers 1.
    case msg::getExtPart:
        // Notepad++ answers with PathFindExtension of the file's name.
        return answerText(state_.extension ? *state_.extension : PathFindExtensionW(state_.fileName.c_str()),
                          wParam, lParam);
    case msg::getCurrentLine:
        return state_.line;
    case msg::getCurrentColumn:
        return state_.column;
    default:
        return 0;
    }
}

LRESULT StandInHost::answerText(const std::wstring& text, WPARAM capacity, LPARAM buffer) const noexcept
{
    // "main.py" has 7 characters, so a capacity of 8 passes and 7 answers 0.
    if (buffer == 0 || text.size() + 1 > capacity)
        return 0;
    std::memcpy(reinterpret_cast<wchar_t*>(buffer), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return 1;
}

void runOnOtherThread(const std::function<void()>& work)
{
    // Manual-reset, so the signal is not lost when the work ends before the wait begins.
    KernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done)
        throw std::runtime_error("no event for the other thread");
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(done.get());
    });
    HANDLE event = done.get();
    // WAIT_OBJECT_0 + 1 means messages are waiting, not that the work is done. PeekMessageW also
    // delivers messages sent from the other thread, so a SendMessageW from work to a window here
    // returns instead of deadlocking.
    while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool freeOnOtherThread(CriticalSection& lock)
{
    bool free = false;
    runOnOtherThread([&] {
        // The thread that takes the lock must also release it, and the result describes only this
        // moment.
        if (lock.tryLock()) {
            free = true;
            lock.unlock();
        }
    });
    return free;
}

} // namespace quillcast::testing
