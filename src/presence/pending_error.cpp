#include "presence/pending_error.h"

#include <utility>

namespace quillcast {

void PendingError::post(std::string_view text) noexcept
{
    try {
        const std::lock_guard guard(mutex_);
        text_ = text;
        waiting_.store(true);
    } catch (...) {
        // Nowhere left to report to: the text is dropped and the worker ends as it would anyway.
    }
}

std::string PendingError::take()
{
    // Checked first so that a notification with nothing waiting takes no lock.
    if (!waiting_.load())
        return {};
    const std::lock_guard guard(mutex_);
    waiting_.store(false);
    return std::exchange(text_, std::string());
}

} // namespace quillcast
