#pragma once

#include "discord/discord_ipc_client.h"
#include "presence/activity_mailbox.h"
#include "presence/composition.h"
#include "presence/pending_error.h"
#include "presence/worker_thread.h"
#include "presence/workspace_answers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    // A worker that failed starts again after this pause.
    RestartPause restart;
    PipeTimeouts pipe;
    // The refresh worker's clock for its pace and its answers' ages, in milliseconds.
    ULONGLONG(WINAPI* tick)() = GetTickCount64;
};

// The connection as the About box tells it.
struct ConnectionStatus {
    bool connected = false;
    std::string userName;  // from the READY reply; may be empty
    std::string lastError; // the newest Discord error text
};

// The status under its own lock, so that reading it never waits for the pipe; with it what
// the lookups found of the workspace, for the editor's thread.
class ConnectionBoard {
public:
    [[nodiscard]] ConnectionStatus read() const;
    void setConnected(bool connected, const std::string& userName = {});
    void setLastError(const std::string& text);
    // The workspace folder of the newest lookup that answered, for the directory it asked
    // about; none for any other directory.
    [[nodiscard]] std::optional<std::string> workspaceFolderOf(const std::string& directory) const;
    void setWorkspaceFolder(const std::string& directory, const std::string& folder);

private:
    mutable std::mutex mutex_;
    ConnectionStatus status_;
    std::string lookedUpDirectory_;
    std::string workspaceFolder_;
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

// The pace of activity frames on one connection: the first goes at once, each later one a
// gap after the last frame of any kind. Only frames count: a lookup or a composition that
// changes nothing spends no pace.
class FramePacer {
public:
    explicit FramePacer(DWORD gapMs) noexcept : gapMs_(gapMs) {}

    void newConnection() noexcept { anyFrame_ = false; }
    void framed(ULONGLONG now) noexcept
    {
        anyFrame_ = true;
        lastFrameAt_ = now;
    }
    [[nodiscard]] ULONGLONG nextFrameAt() const noexcept { return anyFrame_ ? lastFrameAt_ + gapMs_ : 0; }
    [[nodiscard]] bool mayGo(ULONGLONG now) const noexcept { return now >= nextFrameAt(); }
    [[nodiscard]] ULONGLONG lastFrameAt() const noexcept { return lastFrameAt_; }

private:
    const DWORD gapMs_;
    ULONGLONG lastFrameAt_ = 0;
    bool anyFrame_ = false;
};

// Seams for tests that count what the workers have done; empty in the product.
struct WorkerObservers {
    std::function<void()> idleCheckDone;
    std::function<void()> connectFailed;   // a connection attempt failed
    std::function<void()> reconnectPaused; // a lost connection waits for the pause first
    std::function<void()> frameReady;      // an activity frame or keep-alive is about to be written
    std::function<void()> frameExchanged;  // an activity frame or keep-alive, whatever its result
    // A wait of the refresh worker begins, with the version of the newest mail it has taken.
    std::function<void(std::uint64_t takenVersion)> refreshWaiting;
    std::function<void()> refreshWoke;   // a wait of the refresh worker ended
    std::function<void()> lookupStarted; // a workspace lookup went to the file system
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
    const WorkerObservers& observers;
    EngineTimings timings;
};

// Lets a frame start to be written only while the mail it was composed from is still the
// newest: a request posted before the write, a hidden workspace say, is composed first.
class NewestMailGate final : public WriteGate {
public:
    explicit NewestMailGate(ActivityMailbox& mailbox) noexcept : mailbox_(mailbox) {}

    void taken(std::uint64_t version) noexcept { version_ = version; }
    [[nodiscard]] std::uint64_t takenVersion() const noexcept { return version_; }
    [[nodiscard]] bool enter() noexcept override { return mailbox_.holdIfNewest(version_); }
    void leave() noexcept override { mailbox_.endHold(); }

private:
    ActivityMailbox& mailbox_;
    std::uint64_t version_ = 0;
};

// The one thread on the pipe while the presence runs: it connects, composes the newest
// request with the freshest workspace answer for it, sends what changed as soon as the pace
// allows and keeps the connection alive.
class RefreshWorker {
public:
    explicit RefreshWorker(const RefreshLinks& links);

    void run(RunningFlag& running);

private:
    // What one connection has shown.
    struct Delivery {
        std::optional<PresenceActivity> shown;
        bool anySucceeded = false;
    };
    enum class Ending { lost, newApplication, stopped };
    // What a frame's exchange left: declined by the gate, it was not written.
    enum class Outcome { declined, connected, lost };

    void serveUntilStopped(RunningFlag& running);
    bool connectUntilStopped(RunningFlag& running);
    Ending serveConnection(RunningFlag& running, Delivery& delivery);
    [[nodiscard]] std::int64_t wantedClientId() const;
    void takeMail();
    void settleAnswers(ULONGLONG now);
    [[nodiscard]] std::optional<PresenceActivity> wanted(ULONGLONG now);
    void reportLeftOutButtons(const std::vector<std::string>& texts);
    Outcome sendActivity(const PresenceActivity& activity, Delivery& delivery);
    Outcome sendKeepAlive(Delivery& delivery);
    void recordFrame(bool succeeded, Delivery& delivery);
    void pauseUntil(ULONGLONG dueAt, RunningFlag& running);
    void waitForChange(ULONGLONG wakeAt, RunningFlag& running, HANDLE answerEvent = nullptr);

    RefreshLinks links_;
    WorkspaceAnswers answers_;
    FramePacer pacer_;
    NewestMailGate gate_;
    // The newest request, and the one whose workspace question has been asked.
    std::optional<CompositionRequest> request_;
    std::optional<CompositionRequest> askedFor_;
    bool idle_ = false;
    // What Discord refused, or closed the pipe on: it is not sent again as it was.
    std::optional<PresenceActivity> refused_;
    bool firstConnection_ = true;
    std::int64_t connectedClientId_ = 0;
    ReconnectPacing pacing_;
    // The texts of buttons left out that the user has been told.
    std::vector<std::string> reportedButtons_;
};

// What the idle state shows: "Idling" since the presence start, with the idle picture as the
// settings send pictures, and nothing of the file or its workspace.
PresenceActivity idleActivity(std::int64_t presenceStart, const PluginConfig& config);

} // namespace quillcast
