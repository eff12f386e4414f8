#include "presence/refresh_worker.h"

#include "config/hidden_workspaces.h"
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

PresenceActivity idleActivity(std::int64_t presenceStart, const PluginConfig& config)
{
    PresenceActivity activity;
    activity.details = "Idling";
    const PictureBase base = pictureBaseAddress(config);
    activity.largeImage = base.address ? pictureAddress(*base.address, "idle") : "idle";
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

// Ends the client's use of the stop event and of the write gate with the worker, which owns
// both.
class WorkerOnClient {
public:
    WorkerOnClient(DiscordIpcClient& client, RunningFlag& running, WriteGate& gate) : client_(client)
    {
        client_.setAbortEvent(running.clearedEvent());
        client_.setWriteGate(&gate);
    }
    ~WorkerOnClient()
    {
        client_.setAbortEvent(nullptr);
        client_.setWriteGate(nullptr);
    }
    WorkerOnClient(const WorkerOnClient&) = delete;
    WorkerOnClient& operator=(const WorkerOnClient&) = delete;

private:
    DiscordIpcClient& client_;
};

} // namespace

RefreshWorker::RefreshWorker(const RefreshLinks& links)
    : links_(links), answers_(links.fileSystem, links.timings.activityGapMs, links.timings.lookupTimeoutMs),
      pacer_(links.timings.activityGapMs), gate_(links.mailbox)
{
}

void RefreshWorker::run(RunningFlag& running)
{
    const WorkerOnClient onClient(links_.client, running, gate_);
    try {
        serveUntilStopped(running);
    } catch (...) {
        // The restart waits first; the clear lets Discord show nothing of the old file meanwhile.
        links_.client.disconnect(links_.errorSink);
        links_.board.setConnected(false);
        throw;
    }
}

void RefreshWorker::serveUntilStopped(RunningFlag& running)
{
    bool pauseFirst = false;
    while (running) {
        if (pauseFirst) {
            if (links_.observers.reconnectPaused)
                links_.observers.reconnectPaused();
            pauseUntil(links_.timings.tick() + links_.timings.connectRetryMs, running);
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
        pauseUntil(links_.timings.tick() + links_.timings.connectRetryMs, running);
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
        const bool keepAliveDue = delivery.shown && now >= keepAliveAt;
        if (changed && pacer_.mayGo(now)) {
            const Outcome outcome = sendActivity(*activity, delivery);
            if (delivery.anySucceeded)
                running.markHealthy();
            if (outcome == Outcome::lost)
                return Ending::lost;
            continue;
        }
        // The keep-alive repeats the last frame, and so goes only while that is still what the
        // newest request shows: not while a lookup that may hide the file is on its way.
        if (keepAliveDue && activity == delivery.shown) {
            if (sendKeepAlive(delivery) == Outcome::lost)
                return Ending::lost;
            continue;
        }
        // A keep-alive held back waits for what settles the newest request.
        ULONGLONG wakeAt = delivery.shown && !keepAliveDue ? keepAliveAt : now + timings.keepAliveMs;
        const bool questionWaits = request_ && askedFor_ != request_;
        // A change, or a question to ask, waits for the pace.
        if ((changed || questionWaits) && !pacer_.mayGo(now))
            wakeAt = std::min(wakeAt, pacer_.nextFrameAt());
        if (const std::optional<ULONGLONG> timeout = answers_.timeoutAt(); timeout && *timeout > now)
            wakeAt = std::min(wakeAt, *timeout);
        waitForChange(wakeAt, running, answers_.wakeEvent(questionWaits && pacer_.mayGo(now)));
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
    gate_.taken(mail.version);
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

std::optional<PresenceActivity> RefreshWorker::wanted(ULONGLONG now)
{
    if (!request_)
        return std::nullopt;
    const std::int64_t start = links_.presenceStart.load();
    if (idle_)
        return idleActivity(start, request_->config);
    // The request's own text says that a file in a hidden workspace is private: no lookup
    // holds it back.
    const std::optional<FileLookup> lookup =
        isInHiddenWorkspace(request_->editor.directory, request_->config.hiddenWorkspaces)
            ? FileLookup{}
            : answers_.lookupFor(questionOf(*request_), now);
    if (!lookup)
        return std::nullopt;
    std::vector<std::string> leftOut;
    PresenceActivity activity = composeActivity(*request_, *lookup, &leftOut);
    activity.startTime = start;
    reportLeftOutButtons(leftOut);
    return activity;
}

// The worker composes again and again; each text is told once, those of one composition in
// one message, since a newer post replaces one still waiting.
void RefreshWorker::reportLeftOutButtons(const std::vector<std::string>& texts)
{
    std::string message;
    for (const std::string& text : texts) {
        if (std::find(reportedButtons_.begin(), reportedButtons_.end(), text) != reportedButtons_.end())
            continue;
        reportedButtons_.push_back(text);
        if (!message.empty())
            message += '\n';
        message += text;
    }
    if (!message.empty())
        links_.pendingError.post(message);
}

// Waits on the worker's clock: a post, or a step of the clock with a wake, looks at it again.
void RefreshWorker::pauseUntil(ULONGLONG dueAt, RunningFlag& running)
{
    while (running && links_.timings.tick() < dueAt) {
        waitForChange(dueAt, running);
        takeMail();
    }
}

void RefreshWorker::waitForChange(ULONGLONG wakeAt, RunningFlag& running, HANDLE answerEvent)
{
    if (links_.observers.refreshWaiting)
        links_.observers.refreshWaiting(gate_.takenVersion());
    const ULONGLONG now = links_.timings.tick();
    waitWhileRunning(wakeAt > now ? static_cast<DWORD>(wakeAt - now) : 0, running, links_.mailbox.wakeEvent(),
                     answerEvent);
    if (links_.observers.refreshWoke)
        links_.observers.refreshWoke();
}

RefreshWorker::Outcome RefreshWorker::sendActivity(const PresenceActivity& activity, Delivery& delivery)
{
    if (links_.observers.frameReady)
        links_.observers.frameReady();
    const bool sent = links_.client.sendActivity(activity, links_.errorSink);
    if (!sent && links_.client.lastFrameDeclined())
        return Outcome::declined;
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
    return stillConnected ? Outcome::connected : Outcome::lost;
}

RefreshWorker::Outcome RefreshWorker::sendKeepAlive(Delivery& delivery)
{
    if (links_.observers.frameReady)
        links_.observers.frameReady();
    const bool succeeded = links_.client.resendLast(links_.errorSink);
    if (!succeeded && links_.client.lastFrameDeclined())
        return Outcome::declined;
    recordFrame(succeeded, delivery);
    return links_.client.connected() ? Outcome::connected : Outcome::lost;
}

void RefreshWorker::recordFrame(bool succeeded, Delivery& delivery)
{
    pacer_.framed(links_.timings.tick());
    delivery.anySucceeded = delivery.anySucceeded || succeeded;
    if (links_.observers.frameExchanged)
        links_.observers.frameExchanged();
}

} // namespace quillcast
