#include "presence/activity_mailbox.h"

namespace quillcast {

ActivityMailbox::ActivityMailbox() noexcept : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void ActivityMailbox::postComposition(const PresenceActivity& activity)
{
    {
        const CriticalSectionGuard guard(lock_);
        if (mail_.composition == activity)
            return;
        mail_.composition = activity;
        mail_.idle = false;
    }
    SetEvent(wakeEvent_.get());
}

void ActivityMailbox::postIdle(bool idle)
{
    {
        const CriticalSectionGuard guard(lock_);
        if (mail_.idle == idle)
            return;
        mail_.idle = idle;
    }
    SetEvent(wakeEvent_.get());
}

ActivityMailbox::Mail ActivityMailbox::take()
{
    const CriticalSectionGuard guard(lock_);
    return mail_;
}

} // namespace quillcast
