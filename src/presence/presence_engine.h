#pragma once

#include "discord/discord_ipc_client.h"
#include "editor/editor_context.h"
#include "util/critical_section.h"
#include "util/win32_handle.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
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
};

class PresenceEngine;

// The connection as the About box tells it. The refresh worker keeps this copy, so reading it
// never waits for the client's lock, which a worker holds across pipe I/O.
struct ConnectionStatus {
    bool connected = false;
    std::string userName;  // from the READY reply; may be empty
    std::string lastError; // the newest Discord error text
};

// A worker's running flag. Clearing it also raises an event, so that a worker waiting on
// its timer wakes at once instead of polling the flag.
class RunningFlag {
public:
    // Set from the start; throws std::runtime_error when the event cannot be created.
    RunningFlag();
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

    explicit operator bool() const noexcept { return running_.load(); }
    void clear() noexcept;
    [[nodiscard]] HANDLE clearedEvent() const noexcept { return clearedEvent_.get(); }

    // Returns of the waits in waitWhileRunning, so that an idle worker's wake-ups can be measured.
    std::atomic<std::uint64_t> waitReturns{0};

private:
    std::atomic<bool> running_{true};
    KernelHandle clearedEvent_;
};

struct WorkerThread {
    using Procedure = int (*)(PresenceEngine& owner, RunningFlag& running);

    PresenceEngine* owner = nullptr;
    std::unique_ptr<RunningFlag> running;
    Procedure procedure = nullptr;
    KernelHandle handle;
};

// Creates a worker's thread, running at once; null on failure.
using ThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE entry, LPVOID parameter);
HANDLE startThread(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept;

// Holds the connection, the activities, the editor context and the two workers. Only the
// refresh worker talks to Discord while the presence runs: the editor's thread and the idle
// worker leave what should be shown in the shared records and wake it.
class PresenceEngine {
public:
    explicit PresenceEngine(EngineTimings timings = {}, ThreadStarter threadStarter = startThread);
    PresenceEngine(const PresenceEngine&) = delete;
    PresenceEngine& operator=(const PresenceEngine&) = delete;

    // Host main thread only.
    void startWorkers();
    void stopPresence();
    void updatePresence();
    static void stopWorker(std::unique_ptr<WorkerThread>& worker);

    // The idle worker's swap: the idle presence, or none to show the composition again.
    void requestIdle(std::optional<PresenceActivity> activity);

    [[nodiscard]] ConnectionStatus connectionStatus() const;
    void setConnected(bool connected, const std::string& userName = {});

    DiscordIpcClient client;
    PresenceActivity composedActivity;
    PresenceActivity sharedActivity;
    CriticalSection sharedActivityLock;
    // With sharedActivity under sharedActivityLock: a composition the refresh worker has not
    // taken yet, and the idle presence asked for.
    bool sharedActivityNew = false;
    std::optional<PresenceActivity> idleRequest;
    // Raised when either changes; made by the first startWorkers and kept until the end.
    KernelHandle wakeEvent;
    EditorContext editorContext;
    std::unique_ptr<WorkerThread> refreshWorker;
    std::unique_ptr<WorkerThread> idleWorker;
    CriticalSection startTimeLock;
    const EngineTimings timings;
    const ThreadStarter threadStarter;
    mutable std::mutex statusMutex;
    ConnectionStatus status;
    // What every client operation reports to: logDiscordError, and the status keeps the text.
    const ErrorSink errorSink;
};

extern PresenceEngine presenceEngine;

// "Discord Error: %s\n" on stdout and to the debugger, where debug viewers show it.
void logDiscordError(const std::string& message);

// The thread entry of every worker; no exception leaves it.
DWORD WINAPI runWorker(LPVOID record) noexcept;

// The two worker procedures; each returns 0 when its flag is cleared or an exception ended it.
int refreshLoop(PresenceEngine& owner, RunningFlag& running);
int idleLoop(PresenceEngine& owner, RunningFlag& running);

// Waits the given time, or less when the flag is cleared or wake (when given) is raised.
void waitWhileRunning(DWORD milliseconds, RunningFlag& running, HANDLE wake = nullptr);

// What the idle worker shows: "Idling" since the presence start time.
PresenceActivity idleActivity(PresenceEngine& owner);

} // namespace quillcast
