#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Watches the message boxes (MessageBoxA/W and friends) that code under test shows on the
// constructing thread: each box is recorded when it opens and answered at once with the
// chosen button, so the modal call returns and the test goes on.
//
//     MessageBoxWatcher boxes;                // answers IDOK
//     EXPECT_FALSE(saveConfig());
//     ASSERT_EQ(boxes.shown().size(), 1u);
//     EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
//     EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
//
// One watcher per thread at a time; a box shown on a thread without one waits for a user
// and the test hangs. Other dialogs (a dialog with edit controls, say) are left alone, so
// a test can drive its own dialog while the watcher answers the boxes the dialog raises.
namespace quillcast::testing {

enum class MessageBoxIcon { none, error, warning, information, question };

struct ShownMessageBox {
    std::string caption; // UTF-8
    std::string text;    // UTF-8
    MessageBoxIcon icon = MessageBoxIcon::none;
    HWND owner = nullptr;
    std::vector<int> buttons; // the button ids it offers (IDOK, IDCANCEL, ...)
    int answer = 0;           // the button the watcher pressed
};

class MessageBoxWatcher {
public:
    // Throws std::logic_error when this thread already has a watcher, std::runtime_error
    // when the hook cannot be set.
    explicit MessageBoxWatcher(int answer = IDOK);
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // The button pressed in the boxes that open from now on.
    void setAnswer(int answer) noexcept { answer_ = answer; }

    // Runs on the box's thread for each box while it is open, before the watcher answers it.
    void whileOpen(std::function<void(const ShownMessageBox&)> action) { whileOpen_ = std::move(action); }

    const std::vector<ShownMessageBox>& shown() const noexcept { return shown_; }
    void clear() noexcept { shown_.clear(); }

private:
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);
    void answerBox(HWND box) noexcept;

    HHOOK hook_ = nullptr;
    int answer_;
    std::vector<ShownMessageBox> shown_;
    std::function<void(const ShownMessageBox&)> whileOpen_;
};

} // namespace quillcast::testing
