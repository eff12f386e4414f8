#pragma once

#include "discord/discord_ipc_client.h"
#include "presence/activity_mailbox.h"
#include "presence/composition.h"
#include "presence/pending_error.h"
#include "presence/worker_thread.h"
#include "presence/workspace_resolver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace quillcast {

// The product's intervals; tests build an engine with shorter ones.
struct EngineTimings {
    DWORD connectRetryMs = 2000;
    DWORD keepAliveMs = 15000;
    DWORD idleCheckMs = 1000;
    // Discord keeps about 5 activity updates in 20 s and silently drops the rest.
    DWORD activityGapMs = 4000;
    // After this long without an answer from the file system, a file that may be private
    // is shown as "Private File" while the lookup goes on.
    DWORD lookupTimeoutMs = 1000;
    PipeTimeouts pipe;
};

// The connection as the About box tells it.
struct ConnectionStatus {
    bool connected = false;
    std::string userName;  // from the READY reply; may be empty
    std::string lastError; // the newest Discord error text
};

// The status under its own lock, so that reading it never waits for the pipe.
class ConnectionBoard {
public:
    [[nodiscard]] ConnectionStatus read() const;
    void setConnected(bool connected, const std::string& userName = {});
    void setLastError(const std::string& text);

private:
    mutable std::mutex mutex_;
    ConnectionStatus status_;
};

// A lost connection is retried at once only when an exchange has succeeded since the last
// such retry: a Discord that accepts the handshake but refuses every command would
// otherwise be flooded with both, without a pause.
class ReconnectPacing {
public:
    // At the end of a connection; true when the next attempt must wait for the pause first.
    bool pauseAfterLoss(bool anyExchangeSucceeded) noexcept;

private:
    bool immediateRetryUsed_ = false;
};

// Seams for tests that count what the workers have done; empty in the product.
struct WorkerObservers {
    std::function<void()> idleCheckDone;
    std::function<void()> frameExchanged; // an activity frame or keep-alive, whatever its result
    std::function<void()> refreshWoke;    // a wait of the connected refresh worker ended
    std::function<void()> lookupStarted;  // a workspace lookup went to the file system
};

// What the refresh worker shares with the engine that starts it.
struct RefreshLinks {
    DiscordIpcClient& client;
    ActivityMailbox& mailbox;
    ConnectionBoard& board;
    const ErrorSink& errorSink;
    PendingError& pendingError;
    std::shared_ptr<const FileSystem> fileSystem;
    std::atomic<std::int64_t>& presenceStart;
    std::atomic<std::int64_t>& lastActivityTime;
    const WorkerObservers& observers;
    EngineTimings timings;
};

// The one thread on the pipe while the presence runs: it connects, publishes after every
// (re)connection, composes once per frame from the newest request and a workspace lookup,
// paces every activity frame and keeps the connection alive.
class RefreshWorker {
public:
    explicit RefreshWorker(const RefreshLinks& links) : links_(links), resolver_(links.fileSystem) {}

    void run(RunningFlag& running);

private:
    // One connection as the worker sees it: what the last activity frame carried, and when
    // the last frame of any kind ended.
    struct Delivery {
        std::optional<PresenceActivity> shown;
        ULONGLONG lastFrameTick = 0;
        bool anySucceeded = false;
    };

    bool connectUntilStopped(RunningFlag& running);
    bool publish();
    void serveConnection(RunningFlag& running);
    void takeMail();
    void settleLookup(ULONGLONG now, ULONGLONG& wakeAt);
    void startLookup(ULONGLONG now);
    void finishLookup(WorkspaceAnswer answer);
    [[nodiscard]] std::optional<PresenceActivity> wanted() const;
    bool sendActivity(const PresenceActivity& activity);
    bool sendKeepAlive();
    bool recordFrame(bool succeeded);
    void waitForMail(ULONGLONG wakeAt, RunningFlag& running);

    RefreshLinks links_;
    Delivery delivery_;
    // The newest request, the one being looked up, and the one the composition shows.
    std::optional<CompositionRequest> request_;
    std::optional<CompositionRequest> lookingUp_;
    std::optional<CompositionRequest> composedFrom_;
    std::optional<PresenceActivity> composition_;
    WorkspaceResolver resolver_;
    ULONGLONG lookupStartTick_ = 0;
    bool anyLookup_ = false;
    std::string lastLookupFailure_;
    bool idle_ = false;
    bool firstPublication_ = true;
    ReconnectPacing pacing_;
};

// What the idle state shows: "Idling" since the presence start.
PresenceActivity idleActivity(std::int64_t presenceStart);

} // namespace quillcast
