#include "presence/refresh_worker.h"

#include "config/plugin_config.h"
#include "util/unix_time.h"

#include <algorithm>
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
    if (mail.request)
        request_ = std::move(mail.request);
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

// Brings the composition as close to the newest request as the lookups allow: at most one
// lookup runs, and one starts at most once per gap, when a frame could go out, so a request
// replaced before its frame is never looked up. wakeAt comes down to when this must look again.
void RefreshWorker::settleLookup(ULONGLONG now, ULONGLONG& wakeAt)
{
    if (resolver_.outstanding()) {
        if (std::optional<WorkspaceAnswer> answer = resolver_.takeAnswer()) {
            finishLookup(std::move(*answer));
        } else {
            const ULONGLONG timeout = lookupStartTick_ + links_.timings.lookupTimeoutMs;
            if (now < timeout) {
                wakeAt = std::min(wakeAt, timeout);
                return;
            }
            // Privacy fails closed; anything else keeps what Discord shows until the answer.
            if (composedFrom_ != lookingUp_ && lookingUp_->config.hideIfPrivate &&
                !lookingUp_->editor.fileName.empty()) {
                FileLookup failed;
                failed.privateTestFailed = true;
                composition_ = composeActivity(*lookingUp_, failed);
                composedFrom_ = lookingUp_;
            }
            // A newer request is not held up by a file system that stopped answering.
            if (request_ == lookingUp_)
                return;
            resolver_.abandon();
            lookingUp_.reset();
        }
    }
    if (!request_ || request_ == composedFrom_)
        return;
    const ULONGLONG due =
        anyLookup_ ? std::max(delivery_.lastFrameTick, lookupStartTick_) + links_.timings.activityGapMs : 0;
    if (now < due) {
        wakeAt = std::min(wakeAt, due);
        return;
    }
    startLookup(now);
    if (resolver_.outstanding())
        wakeAt = std::min(wakeAt, now + links_.timings.lookupTimeoutMs);
}

void RefreshWorker::startLookup(ULONGLONG now)
{
    anyLookup_ = true;
    lookupStartTick_ = now;
    // An unsaved buffer has no directory and so nothing to look up.
    if (request_->editor.directory.empty()) {
        composition_ = composeActivity(*request_, FileLookup{});
        composedFrom_ = request_;
        return;
    }
    if (!resolver_.start(questionOf(*request_)))
        return;
    lookingUp_ = request_;
    if (links_.observers.lookupStarted)
        links_.observers.lookupStarted();
}

void RefreshWorker::finishLookup(WorkspaceAnswer answer)
{
    if (!answer.failure.empty()) {
        // Each failure once: the next lookup is likely to meet it again.
        if (answer.failure != lastLookupFailure_)
            links_.pendingError.post(answer.failure);
        lastLookupFailure_ = answer.failure;
        answer.lookup = FileLookup{};
        answer.lookup.workspaceName = lastPathComponent(lookingUp_->editor.directory);
        answer.lookup.privateTestFailed = true;
    }
    composition_ = composeActivity(*lookingUp_, answer.lookup);
    composedFrom_ = std::move(lookingUp_);
    lookingUp_.reset();
}

// Paces every activity frame on the connection, the keep-alive included, until an exchange
// fails or the worker stops.
void RefreshWorker::serveConnection(RunningFlag& running)
{
    const EngineTimings& timings = links_.timings;
    while (running) {
        takeMail();
        const ULONGLONG now = GetTickCount64();
        ULONGLONG wakeAt = now + timings.keepAliveMs;
        settleLookup(now, wakeAt);
        const std::optional<PresenceActivity> activity = wanted();
        // A lookup on its way brings a newer composition: the frame waits for it, up to its
        // time-out, rather than spend its turn on an older one.
        const bool answerDue = resolver_.outstanding() && now < lookupStartTick_ + timings.lookupTimeoutMs;
        const bool changed = activity && activity != delivery_.shown && !answerDue;
        // Until something has been shown there is nothing to keep alive; the first frame of a
        // connection goes at once.
        if (changed || delivery_.shown) {
            const ULONGLONG due =
                !delivery_.shown
                    ? 0
                    : delivery_.lastFrameTick + (changed ? timings.activityGapMs : timings.keepAliveMs);
            if (now >= due) {
                if (!(changed ? sendActivity(*activity) : sendKeepAlive()))
                    return;
                continue;
            }
            wakeAt = std::min(wakeAt, due);
        }
        waitForMail(wakeAt, running);
    }
}

void RefreshWorker::waitForMail(ULONGLONG wakeAt, RunningFlag& running)
{
    const ULONGLONG now = GetTickCount64();
    waitWhileRunning(wakeAt > now ? static_cast<DWORD>(wakeAt - now) : 0, running, links_.mailbox.wakeEvent(),
                     resolver_.answeredEvent());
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
