#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace quillcast {

// A failure a worker thread hands to the host thread, which shows it at the next notification.
class PendingError {
public:
    // Any thread; never throws. A newer text replaces one still waiting.
    void post(std::string_view text) noexcept;

    // Host thread: moves the waiting text out (empty when there is none).
    std::string take();

private:
    std::mutex mutex_;
    std::string text_;
    std::atomic<bool> waiting_{false};
};

} // namespace quillcast
