#pragma once

#include "presence/composition.h"
#include "util/critical_section.h"
#include "util/win32_handle.h"

#include <optional>

namespace quillcast {

// The one door between the threads for what the profile should show: the editor's thread
// posts what it sees, the idle worker the idle state, and the refresh worker, woken by the
// event, takes the newest of both and composes.
class ActivityMailbox {
public:
    struct Mail {
        std::optional<CompositionRequest> request; // none until the first is posted
        bool idle = false;
    };

    // Built with the DLL's globals, so it throws nothing: see ready.
    ActivityMailbox() noexcept;
    ActivityMailbox(const ActivityMailbox&) = delete;
    ActivityMailbox& operator=(const ActivityMailbox&) = delete;

    // A request that differs from the last one is the user back at work: it also ends the
    // idle state. Wakes the reader only for a change.
    void postRequest(CompositionRequest request);
    // What the idle rule says now; kept until the next post or composition.
    void postIdle(bool idle);

    [[nodiscard]] Mail take();
    // False when the wake event could not be created; the workers are then not started.
    [[nodiscard]] bool ready() const noexcept { return wakeEvent_.valid(); }
    // Raised at every change; auto-reset, for the one reader.
    [[nodiscard]] HANDLE wakeEvent() const noexcept { return wakeEvent_.get(); }

private:
    // Under the lock.
    void wakeReader();

    CriticalSection lock_;
    KernelHandle wakeEvent_;
    Mail mail_;
    // Raised and not yet taken: a second raise would cost a kernel call and wake no one more.
    bool wakePending_ = false;
};

} // namespace quillcast
