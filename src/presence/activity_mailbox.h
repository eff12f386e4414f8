#pragma once

#include "presence/composition.h"
#include "util/critical_section.h"
#include "util/win32_handle.h"

#include <cstdint>
#include <optional>

namespace quillcast {

// The one door between the threads for what the profile should show: the editor's thread
// posts what it sees, the idle worker applies the idle rule, and the refresh worker, woken
// by the event, takes the newest of both and composes. The idle state and the time of the
// user's last activity live under one lock, so that they always agree.
class ActivityMailbox {
public:
    struct Mail {
        std::optional<CompositionRequest> request; // none until the first is posted
        bool idle = false;
        // Counts the changes: a newer mail has a greater one.
        std::uint64_t version = 0;
    };

    // Built with the DLL's globals, so it throws nothing: see ready. now: Unix seconds.
    explicit ActivityMailbox(std::int64_t now) noexcept;
    ActivityMailbox(const ActivityMailbox&) = delete;
    ActivityMailbox& operator=(const ActivityMailbox&) = delete;

    // A request that differs from the last one is the user at work (an edit, a caret move,
    // another file, new settings): it ends the idle state and counts as activity at now.
    // Wakes the reader only for a change.
    void postRequest(CompositionRequest request, std::int64_t now);
    // Idle once idleTime seconds have passed since the last activity; kept until it changes.
    void applyIdleRule(std::int32_t idleTime, std::int64_t now);

    [[nodiscard]] std::int64_t lastActivityTime() const;
    void setLastActivityTime(std::int64_t time);

    [[nodiscard]] Mail take();
    // Wakes the reader as a change would, without one: it takes the mail again. Returns the
    // version the reader then takes.
    std::uint64_t wake();
    // For the start of a write that must show the newest mail: true, holding off every change
    // until endHold, while the mail of that version is still the newest; false otherwise.
    // The holder waits for nothing meanwhile, so neither does a poster.
    [[nodiscard]] bool holdIfNewest(std::uint64_t version) noexcept;
    void endHold() noexcept;
    // False when the wake event could not be created; the workers are then not started.
    [[nodiscard]] bool ready() const noexcept { return wakeEvent_.valid(); }
    // Raised at every change; auto-reset, for the one reader.
    [[nodiscard]] HANDLE wakeEvent() const noexcept { return wakeEvent_.get(); }

private:
    // Under the lock, at every change.
    void wakeReader();

    mutable CriticalSection lock_;
    KernelHandle wakeEvent_;
    Mail mail_;
    std::int64_t lastActivityTime_;
    // Raised and not yet taken: a second raise would cost a kernel call and wake no one more.
    bool wakePending_ = false;
};

} // namespace quillcast
