#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

// A failure a worker thread hands to the host thread, which shows it at the next notification.
namespace quillcast {

extern std::string pendingErrorText;
extern std::atomic<bool> hasPendingError;
extern std::mutex pendingErrorMutex;

// Any thread; never throws. A newer text replaces one still waiting.
void postError(std::string_view text) noexcept;

// Host thread: moves the waiting text out (empty when there is none).
std::string takePendingError();

} // namespace quillcast
