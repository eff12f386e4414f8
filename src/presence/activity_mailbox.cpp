#include "presence/activity_mailbox.h"

#include <utility>

namespace quillcast {

ActivityMailbox::ActivityMailbox() noexcept : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void ActivityMailbox::postRequest(CompositionRequest request)
{
    const CriticalSectionGuard guard(lock_);
    if (mail_.request == request)
        return;
    mail_.request = std::move(request);
    mail_.idle = false;
    wakeReader();
}

void ActivityMailbox::postIdle(bool idle)
{
    const CriticalSectionGuard guard(lock_);
    if (mail_.idle == idle)
        return;
    mail_.idle = idle;
    wakeReader();
}

ActivityMailbox::Mail ActivityMailbox::take()
{
    const CriticalSectionGuard guard(lock_);
    wakePending_ = false;
    return mail_;
}

void ActivityMailbox::wakeReader()
{
    if (std::exchange(wakePending_, true))
        return;
    SetEvent(wakeEvent_.get());
}

} // namespace quillcast
