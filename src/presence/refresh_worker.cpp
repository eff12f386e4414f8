#include "presence/refresh_worker.h"

#include "config/plugin_config.h"
#include "util/unix_time.h"

#include <utility>

namespace quillcast {

ConnectionStatus ConnectionBoard::read() const
{
    const std::lock_guard guard(mutex_);
    return status_;
}

void ConnectionBoard::setConnected(bool connected, const std::string& userName)
{
    const std::lock_guard guard(mutex_);
    status_.connected = connected;
    status_.userName = connected ? userName : std::string();
}

void ConnectionBoard::setLastError(const std::string& text)
{
    const std::lock_guard guard(mutex_);
    status_.lastError = text;
}

bool ReconnectPacing::pauseAfterLoss(bool anyExchangeSucceeded) noexcept
{
    if (anyExchangeSucceeded)
        immediateRetryUsed_ = false;
    return std::exchange(immediateRetryUsed_, true);
}

PresenceActivity idleActivity(std::int64_t presenceStart)
{
    PresenceActivity activity;
    activity.details = "Idling";
    activity.largeImage = "idle";
    activity.largeText = "Notepad++";
    activity.startTime = presenceStart;
    return activity;
}

namespace {

std::int64_t configuredClientId()
{
    const CriticalSectionGuard guard(configLock);
    return pluginConfig.clientId;
}

// Ends the client's use of the stop event with the worker, which owns the event.
class AbortOnStop {
public:
    AbortOnStop(DiscordIpcClient& client, RunningFlag& running) : client_(client)
    {
        client_.setAbortEvent(running.clearedEvent());
    }
    ~AbortOnStop() { client_.setAbortEvent(nullptr); }
    AbortOnStop(const AbortOnStop&) = delete;
    AbortOnStop& operator=(const AbortOnStop&) = delete;

private:
    DiscordIpcClient& client_;
};

} // namespace

void RefreshWorker::run(RunningFlag& running)
{
    const AbortOnStop abortOnStop(links_.client, running);
    bool pauseFirst = false;
    while (running) {
        if (pauseFirst)
            waitWhileRunning(links_.timings.connectRetryMs, running);
        // A stop that came during the connect attempt ends the worker before it publishes.
        if (!connectUntilStopped(running) || !running)
            return;
        if (publish())
            serveConnection(running);
        links_.board.setConnected(false);
        pauseFirst = pacing_.pauseAfterLoss(delivery_.anySucceeded) && running;
    }
}

// True once connected; false when the flag was cleared first. A composition arriving
// meanwhile does not cut the pause short: it goes out with the publication.
bool RefreshWorker::connectUntilStopped(RunningFlag& running)
{
    while (running) {
        if (links_.client.connect(configuredClientId(), links_.errorSink)) {
            links_.board.setConnected(true, links_.client.userName());
            return true;
        }
        waitWhileRunning(links_.timings.connectRetryMs, running);
    }
    return false;
}

// After each (re)connection the newest composition goes out at once, even when the last
// connection got it too, for a restarted Discord has nothing. Before the first composition
// nothing goes out: an empty activity would only hold the first real one back by a gap.
bool RefreshWorker::publish()
{
    // Taken before the activity time moves, so the idle state is the one that stood.
    takeMail();
    const std::int64_t now = currentUnixTime();
    if (std::exchange(firstPublication_, false))
        links_.presenceStart.store(now);
    // A (re)connection counts as user activity.
    links_.lastActivityTime.store(now);
    delivery_ = Delivery{};
    const std::optional<PresenceActivity> activity = wanted();
    return !activity || sendActivity(*activity);
}

void RefreshWorker::takeMail()
{
    ActivityMailbox::Mail mail = links_.mailbox.take();
    if (mail.composition)
        composition_ = std::move(mail.composition);
    idle_ = mail.idle;
}

std::optional<PresenceActivity> RefreshWorker::wanted() const
{
    if (!composition_)
        return std::nullopt;
    const std::int64_t start = links_.presenceStart.load();
    if (idle_)
        return idleActivity(start);
    PresenceActivity activity = *composition_;
    activity.startTime = start;
    return activity;
}

// Paces every activity frame on the connection, the keep-alive included, until an exchange
// fails or the worker stops.
void RefreshWorker::serveConnection(RunningFlag& running)
{
    const EngineTimings& timings = links_.timings;
    while (running) {
        takeMail();
        const std::optional<PresenceActivity> activity = wanted();
        const bool changed = activity && activity != delivery_.shown;
        if (!changed && !delivery_.shown) {
            // Nothing composed yet, so nothing to keep alive.
            waitForMail(timings.keepAliveMs, running);
            continue;
        }
        // The first frame of a connection goes at once.
        const ULONGLONG due = !delivery_.shown ? 0
                                               : delivery_.lastFrameTick +
                                                     (changed ? timings.activityGapMs : timings.keepAliveMs);
        const ULONGLONG now = GetTickCount64();
        if (now < due) {
            waitForMail(static_cast<DWORD>(due - now), running);
            continue;
        }
        if (!(changed ? sendActivity(*activity) : sendKeepAlive()))
            return;
    }
}

void RefreshWorker::waitForMail(DWORD milliseconds, RunningFlag& running)
{
    waitWhileRunning(milliseconds, running, links_.mailbox.wakeEvent());
    if (links_.observers.refreshWoke)
        links_.observers.refreshWoke();
}

// Sends the activity and records it; false when the exchange failed and closed the pipe.
// A command that cannot be built leaves the connection as it is and is not tried again.
bool RefreshWorker::sendActivity(const PresenceActivity& activity)
{
    delivery_.shown = activity;
    return recordFrame(links_.client.sendActivity(activity, links_.errorSink));
}

bool RefreshWorker::sendKeepAlive()
{
    return recordFrame(links_.client.resendLast(links_.errorSink));
}

bool RefreshWorker::recordFrame(bool succeeded)
{
    delivery_.lastFrameTick = GetTickCount64();
    delivery_.anySucceeded = delivery_.anySucceeded || succeeded;
    if (links_.observers.frameExchanged)
        links_.observers.frameExchanged();
    return links_.client.connected();
}

} // namespace quillcast
