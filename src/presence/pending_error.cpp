#include "presence/pending_error.h"

#include <utility>

namespace quillcast {

void postError(std::string_view text) noexcept
{
    try {
        std::lock_guard<std::mutex> guard(pendingErrorMutex);
        pendingErrorText = text;
        hasPendingError.store(true);
    } catch (...) {
        // Nowhere left to report to: the text is dropped and the worker ends as it would anyway.
    }
}

std::string takePendingError()
{
    if (!hasPendingError.load())
        return {};
    std::string text;
    {
        std::lock_guard<std::mutex> guard(pendingErrorMutex);
        text = std::move(pendingErrorText);
        pendingErrorText.clear();
        hasPendingError.store(false);
    }
    return text;
}

} // namespace quillcast
