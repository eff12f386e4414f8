#pragma once

#include "host/host_interface.h"
#include "util/critical_section.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A stand-in for Notepad++ in tests: a hidden main window and two Scintilla-view windows,
// created on the constructing thread, that answer the host and Scintilla messages the
// plug-in sends from a state the test sets.
//
//     StandInHost host;                       // also points hostBinding.npp at its windows
//     host.state().fileName = L"main.py";
//     EXPECT_EQ(getHostPathText(msg::getFileName), "main.py");
//     EXPECT_EQ(host.messageCount(msg::getFileName), 1);
//
// Text queries (2070, 4026, 4027, 4029) answer as the editor does: 0 and nothing written
// when the text and its terminator do not fit in wParam characters, 1 when they do;
// 2070 with wParam 0 and lParam 0 answers the directory's length without the terminator.
// 2082 answers a buffer's path length without the terminator, -1 for an id it does not
// know, and copies the path with its terminator into lParam when that is not null (with no
// capacity given, as the editor does).
// 2125 (a toolbar button) keeps the command and the three handles it was given, each checked
// for its kind as it arrives; 2064 keeps the check state each command was given last.
// Only messages from WM_USER up (the host's and Scintilla's numbers) are counted; the
// system's own window messages are not. The windows answer only their own thread, as the
// real ones do; see runOnOtherThread for driving the plug-in from a second thread.
namespace quillcast::testing {

enum class HostView { none, main, secondary };

// The windows of the stand-in, as a message's recipient.
enum class HostWindow { main, mainView, secondaryView };

// The document one Scintilla view shows.
struct ViewDocument {
    LRESULT length = 0;    // 2006, bytes
    LRESULT position = 0;  // 2008, caret byte position from 0
    LRESULT lineCount = 1; // 2154
};

// What the editor reports; starts as the editor's unsaved "new 1" in the main view.
struct HostState {
    HostView currentView = HostView::main; // 2028: 0, 1, or nothing written for none
    int languageType = 0;                  // 2029
    std::wstring configDirectory;          // 2070; empty answers length 0
    std::wstring currentDirectory;         // 4026
    std::wstring fileName = L"new 1";      // 4027
    // 4029, with its dot; none answers what Notepad++ finds in fileName (".gitignore" for
    // ".gitignore", "" for "Makefile" and "new 1", ".gz" for "a.tar.gz")
    std::optional<std::wstring> extension;
    LRESULT line = 0;               // 4032
    LRESULT column = 0;             // 4033
    ViewDocument mainDocument;      // 2006, 2008, 2154 sent to the main view
    ViewDocument secondaryDocument; // the same sent to the secondary view
    LRESULT darkModeAnswer = 0;     // 2136; 0 as editors before 8.5.4 answer
    // 2082: the path of each buffer the editor has open, by buffer id
    std::map<UINT_PTR, std::wstring> bufferPaths;
};

// A toolbar button as NPPM_ADDTOOLBARICON_FORDARKMODE registered it: the handles as given,
// and whether each was a live handle of its kind when the message came.
struct ToolbarRegistration {
    int commandId = 0;
    ToolbarIconsWithDarkMode icons{};
    bool bitmapValid = false;   // a GDI bitmap
    bool iconValid = false;     // an icon, not a cursor
    bool darkIconValid = false; // the same
};

struct ReceivedMessage {
    HostWindow window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class StandInHost {
public:
    enum class Binding { install, none };

    // Throws std::runtime_error when the windows cannot be created. With Binding::install
    // hostBinding.npp holds the three windows until the destructor puts the old value back.
    explicit StandInHost(Binding binding = Binding::install);
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    HostState& state() noexcept { return state_; }
    const HostState& state() const noexcept { return state_; }

    NppData nppData() const noexcept;
    HWND window(HostWindow which) const noexcept { return windows_[static_cast<size_t>(which)]; }
    HWND mainWindow() const noexcept { return window(HostWindow::main); }

    // Paths received with 2101, in order.
    const std::vector<std::wstring>& openedFiles() const noexcept { return openedFiles_; }

    // Toolbar buttons received with 2125, in order.
    const std::vector<ToolbarRegistration>& toolbarRegistrations() const noexcept { return toolbarButtons_; }
    // The check state 2064 last gave the command; none when it gave none.
    std::optional<bool> menuItemChecked(int commandId) const;

    // Host and Scintilla messages received, in order, with the counts by number.
    const std::vector<ReceivedMessage>& messages() const noexcept { return messages_; }
    int messageCount(UINT message) const;
    int messageCount(HostWindow window, UINT message) const;
    int totalMessageCount() const noexcept { return static_cast<int>(messages_.size()); }
    void clearMessages() noexcept;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT answer(HostWindow window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT answerText(const std::wstring& text, WPARAM capacity, LPARAM buffer) const noexcept;

    HostState state_;
    std::array<HWND, 3> windows_{};
    std::vector<std::wstring> openedFiles_;
    std::vector<ToolbarRegistration> toolbarButtons_;
    std::map<int, bool> menuChecks_;
    std::vector<ReceivedMessage> messages_;
    std::map<std::pair<HostWindow, UINT>, int> counts_;
    bool bound_ = false;
    NppData previousBinding_{};
};

// Runs work on a new thread and waits for it while dispatching the calling thread's
// messages, so windows of the calling thread (the stand-in's, a box's owner) keep
// answering. An exception of the work is rethrown here.
void runOnOtherThread(const std::function<void()>& work);

// Whether another thread, a worker say, could take the lock now: the calling thread always
// can, the lock being recursive.
bool freeOnOtherThread(CriticalSection& lock);

} // namespace quillcast::testing
