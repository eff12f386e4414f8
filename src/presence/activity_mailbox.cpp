/*
 * Merges everything posted into one mail under one lock, overwriting instead of queueing, so that
 * a slow reader gets only the latest state. Each change raises the version, but the event is set
 * at most once until the mail is taken. A true holdIfNewest returns with the lock still held, so
 * endHold must follow it.
 */
#include "presence/activity_mailbox.h"

#include <utility>

namespace quillcast {

ActivityMailbox::ActivityMailbox(std::int64_t now) noexcept
    : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), lastActivityTime_(now)
{
}

void ActivityMailbox::postRequest(CompositionRequest request, std::int64_t now)
{
    const CriticalSectionGuard guard(lock_);
    if (mail_.request == request)
        return;
    mail_.request = std::move(request);
    lastActivityTime_ = now;
    mail_.idle = false;
    wakeReader();
}

void ActivityMailbox::applyIdleRule(std::int32_t idleTime, std::int64_t now)
{
    const CriticalSectionGuard guard(lock_);
    // With an idleTime of 300, activity at 1000 turns idle at 1300, not at 1299.
    const bool idle = now - lastActivityTime_ >= idleTime;
    if (std::exchange(mail_.idle, idle) != idle)
        wakeReader();
}

std::int64_t ActivityMailbox::lastActivityTime() const
{
    const CriticalSectionGuard guard(lock_);
    return lastActivityTime_;
}

void ActivityMailbox::setLastActivityTime(std::int64_t time)
{
    const CriticalSectionGuard guard(lock_);
    lastActivityTime_ = time;
}

ActivityMailbox::Mail ActivityMailbox::take()
{
    const CriticalSectionGuard guard(lock_);
    // Cleared under the same lock as the copy, so a later change sets the event again.
    wakePending_ = false;
    return mail_;
}

std::uint64_t ActivityMailbox::wake()
{
    const CriticalSectionGuard guard(lock_);
    wakeReader();
    return mail_.version;
}

bool ActivityMailbox::holdIfNewest(std::uint64_t version) noexcept
{
    lock_.lock();
    if (mail_.version == version)
        return true;
    lock_.unlock();
    return false;
}

void ActivityMailbox::endHold() noexcept
{
    lock_.unlock();
}

void ActivityMailbox::wakeReader()
{
    ++mail_.version;
    if (std::exchange(wakePending_, true))
        return;
    SetEvent(wakeEvent_.get());
}

} // namespace quillcast
