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

std::optional<std::string> ConnectionBoard::workspaceFolderOf(const std::string& directory) const
{
    const std::lock_guard guard(mutex_);
    if (directory.empty() || directory != lookedUpDirectory_ || workspaceFolder_.empty())
        return std::nullopt;
    return workspaceFolder_;
}

void ConnectionBoard::setWorkspaceFolder(const std::string& directory, const std::string& folder)
{
    const std::lock_guard guard(mutex_);
    lookedUpDirectory_ = directory;
    workspaceFolder_ = folder;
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

RefreshWorker::RefreshWorker(const RefreshLinks& links)
    : links_(links), answers_(links.fileSystem, links.timings.activityGapMs, links.timings.lookupTimeoutMs),
      pacer_(links.timings.activityGapMs)
{
}

void RefreshWorker::run(RunningFlag& running)
{
    const AbortOnStop abortOnStop(links_.client, running);
    bool pauseFirst = false;
    while (running) {
        if (pauseFirst) {
            if (links_.observers.reconnectPaused)
                links_.observers.reconnectPaused();
            waitWhileRunning(links_.timings.connectRetryMs, running);
        }
        // A stop that came during the connect attempt ends the worker before it publishes.
        if (!connectUntilStopped(running) || !running)
            return;
        if (std::exchange(firstConnection_, false))
            links_.presenceStart.store(currentUnixTime());
        Delivery delivery;
        const Ending ending = serveConnection(running, delivery);
        links_.board.setConnected(false);
        // A new application ID is the user's wish, not a failure: its connection comes at once.
        pauseFirst = ending == Ending::lost && pacing_.pauseAfterLoss(delivery.anySucceeded) && running;
    }
}

// True once connected; false when the flag was cleared first.
bool RefreshWorker::connectUntilStopped(RunningFlag& running)
{
    while (running) {
        takeMail();
        connectedClientId_ = wantedClientId();
        if (links_.client.connect(connectedClientId_, links_.errorSink)) {
            links_.board.setConnected(true, links_.client.userName());
            return true;
        }
        if (links_.observers.connectFailed)
            links_.observers.connectFailed();
        waitWhileRunning(links_.timings.connectRetryMs, running);
    }
    return false;
}

// A new connection shows nothing yet, for a restarted Discord has nothing: its first frame
// is the newest composition, at once. Before the first request nothing goes out.
RefreshWorker::Ending RefreshWorker::serveConnection(RunningFlag& running, Delivery& delivery)
{
    const EngineTimings& timings = links_.timings;
    pacer_.newConnection();
    while (running) {
        takeMail();
        if (wantedClientId() != connectedClientId_) {
            refused_.reset();
            return Ending::newApplication;
        }
        const ULONGLONG now = links_.timings.tick();
        settleAnswers(now);
        const std::optional<PresenceActivity> activity = wanted(now);
        const bool changed = activity && activity != delivery.shown && activity != refused_;
        const ULONGLONG keepAliveAt = pacer_.lastFrameAt() + timings.keepAliveMs;
        if (changed && pacer_.mayGo(now)) {
            const bool stillConnected = sendActivity(*activity, delivery);
            if (delivery.anySucceeded)
                running.markHealthy();
            if (!stillConnected)
                return Ending::lost;
            continue;
        }
        if (delivery.shown && now >= keepAliveAt) {
            if (!sendKeepAlive(delivery))
                return Ending::lost;
            continue;
        }
        ULONGLONG wakeAt = delivery.shown ? keepAliveAt : now + timings.keepAliveMs;
        // A change, or a question to ask, waits for the pace.
        if ((changed || (request_ && askedFor_ != request_)) && !pacer_.mayGo(now))
            wakeAt = std::min(wakeAt, pacer_.nextFrameAt());
        if (const std::optional<ULONGLONG> timeout = answers_.timeoutAt(); timeout && *timeout > now)
            wakeAt = std::min(wakeAt, *timeout);
        waitForChange(wakeAt, running);
    }
    return Ending::stopped;
}

// The settings of the newest request, which a new application ID reaches with the presence
// it is to show.
std::int64_t RefreshWorker::wantedClientId() const
{
    return request_ ? request_->config.clientId : configuredClientId();
}

void RefreshWorker::takeMail()
{
    ActivityMailbox::Mail mail = links_.mailbox.take();
    if (mail.request)
        request_ = std::move(mail.request);
    idle_ = mail.idle;
}

// A question is asked only when a frame could go out for it, so a request replaced before
// its frame is never looked up, and the same file is asked again at most once per gap.
void RefreshWorker::settleAnswers(ULONGLONG now)
{
    if (std::optional<std::string> failure = answers_.collect())
        links_.pendingError.post(*failure);
    if (request_) {
        const WorkspaceQuestion question = questionOf(*request_);
        if (const std::optional<FileLookup> lookup = answers_.lookupFor(question, now))
            links_.board.setWorkspaceFolder(question.directory, lookup->workspaceFolder);
    }
    if (!request_ || askedFor_ == request_ || !pacer_.mayGo(now))
        return;
    switch (answers_.ask(questionOf(*request_), now)) {
    case WorkspaceAnswers::Asked::started:
        if (links_.observers.lookupStarted)
            links_.observers.lookupStarted();
        [[fallthrough]];
    case WorkspaceAnswers::Asked::settled:
        askedFor_ = request_;
        break;
    case WorkspaceAnswers::Asked::deferred:
        break;
    }
}

std::optional<PresenceActivity> RefreshWorker::wanted(ULONGLONG now) const
{
    if (!request_)
        return std::nullopt;
    const std::int64_t start = links_.presenceStart.load();
    if (idle_)
        return idleActivity(start);
    const std::optional<FileLookup> lookup = answers_.lookupFor(questionOf(*request_), now);
    if (!lookup)
        return std::nullopt;
    PresenceActivity activity = composeActivity(*request_, *lookup);
    activity.startTime = start;
    return activity;
}

void RefreshWorker::waitForChange(ULONGLONG wakeAt, RunningFlag& running)
{
    const ULONGLONG now = links_.timings.tick();
    waitWhileRunning(wakeAt > now ? static_cast<DWORD>(wakeAt - now) : 0, running, links_.mailbox.wakeEvent(),
                     answers_.wakeEvent());
    if (links_.observers.refreshWoke)
        links_.observers.refreshWoke();
}

bool RefreshWorker::sendActivity(const PresenceActivity& activity, Delivery& delivery)
{
    const bool sent = links_.client.sendActivity(activity, links_.errorSink);
    const bool stillConnected = links_.client.connected();
    recordFrame(sent, delivery);
    if (sent) {
        delivery.shown = activity;
        refused_.reset();
    } else if (stillConnected || links_.client.lastReplyRefused()) {
        // Still connected, the command could not be built; refused, Discord would refuse it
        // again and close the pipe after every reconnection.
        refused_ = activity;
    }
    return stillConnected;
}

bool RefreshWorker::sendKeepAlive(Delivery& delivery)
{
    recordFrame(links_.client.resendLast(links_.errorSink), delivery);
    return links_.client.connected();
}

void RefreshWorker::recordFrame(bool succeeded, Delivery& delivery)
{
    pacer_.framed(links_.timings.tick());
    delivery.anySucceeded = delivery.anySucceeded || succeeded;
    if (links_.observers.frameExchanged)
        links_.observers.frameExchanged();
}

} // namespace quillcast
