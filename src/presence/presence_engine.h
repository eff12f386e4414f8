#pragma once

#include "discord/discord_ipc_client.h"
#include "editor/editor_context.h"
#include "plugin/critical_section.h"
#include "plugin/win32_handle.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

namespace quillcast {

// The product's intervals; tests build an engine with shorter ones.
struct EngineTimings {
    DWORD connectRetryMs = 2000;
    DWORD keepAliveMs = 15000;
    DWORD idleCheckMs = 1000;
    DWORD stopSliceMs = 10;
};

class PresenceEngine;

struct WorkerThread {
    using Procedure = int (*)(PresenceEngine& owner, std::atomic<bool>& running);

    PresenceEngine* owner = nullptr;
    std::unique_ptr<std::atomic<bool>> running;
    Procedure procedure = nullptr;
    KernelHandle handle;
};

// Holds the connection, the activities, the editor context and the two workers.
class PresenceEngine {
public:
    explicit PresenceEngine(EngineTimings timings = {});
    PresenceEngine(const PresenceEngine&) = delete;
    PresenceEngine& operator=(const PresenceEngine&) = delete;

    // Host main thread only.
    void startWorkers();
    void stopPresence();
    void updatePresence();
    static void stopWorker(std::unique_ptr<WorkerThread>& worker);

    DiscordIpcClient client;
    PresenceActivity composedActivity;
    PresenceActivity sharedActivity;
    CriticalSection sharedActivityLock;
    EditorContext editorContext;
    std::unique_ptr<WorkerThread> refreshWorker;
    std::unique_ptr<WorkerThread> idleWorker;
    CriticalSection startTimeLock;
    const EngineTimings timings;
};

extern PresenceEngine presenceEngine;

// The sink every client operation of the plug-in gets: "Discord Error: %s\n" on stdout.
void logDiscordError(const std::string& message);

} // namespace quillcast
