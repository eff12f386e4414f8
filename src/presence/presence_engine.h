#pragma once

#include "discord/discord_ipc_client.h"
#include "editor/editor_snapshot.h"
#include "presence/activity_mailbox.h"
#include "presence/pending_error.h"
#include "presence/refresh_worker.h"
#include "presence/worker_thread.h"
#include "workspace/file_system.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillcast {

// Holds the connection, the editor's last snapshot and the two workers. Only the refresh
// worker talks to Discord and, through its lookups, to the file system while the presence
// runs: the editor's thread and the idle worker post what they see to the mailbox.
class PresenceEngine {
public:
    explicit PresenceEngine(EngineTimings timings = {}, ThreadStarter threadStarter = startThread,
                            std::shared_ptr<const FileSystem> fileSystem = sharedSystemFileSystem());
    PresenceEngine(const PresenceEngine&) = delete;
    PresenceEngine& operator=(const PresenceEngine&) = delete;

    // Host main thread only.
    void startWorkers();
    void stopPresence();
    // Host messages only: the editor's state goes to the refresh worker, which composes;
    // nothing while the engine does not follow the editor. change and sender tell what the
    // notification can have changed (see EditorReader::read); a request equal to the last
    // one posted is not posted again.
    void updatePresence(EditorChange change = EditorChange::everything, HWND sender = nullptr);
    // Host main thread. The shell turns it off until the editor is ready, and while it shuts
    // down: the buffers it passes through then are not what the user works on.
    void followEditor(bool follow) noexcept
    {
        followingEditor_ = follow;
        if (!follow)
            editor_.forget();
    }
    [[nodiscard]] bool followsEditor() const noexcept { return followingEditor_; }

    [[nodiscard]] ConnectionStatus connectionStatus() const { return board_.read(); }
    // Host main thread: the directory of the file last seen, empty for an unsaved buffer.
    [[nodiscard]] const std::string& editorDirectory() const noexcept { return editor_.snapshot().directory; }
    // The folder that %(workspace) names for a file in directory, as the newest lookup of it
    // found; none until one has answered for that directory.
    [[nodiscard]] std::optional<std::string> workspaceFolderOf(const std::string& directory) const
    {
        return board_.workspaceFolderOf(directory);
    }
    // The newest worker failure, once; empty when there is none.
    [[nodiscard]] std::string takePendingError() { return pendingError_.take(); }

private:
    friend struct PresenceProbe;

    void idleLoop(RunningFlag& running);

    const EngineTimings timings_;
    const ThreadStarter threadStarter_;
    const std::shared_ptr<const FileSystem> fileSystem_;
    ConnectionBoard board_;
    // What every client operation reports to: logDiscordError, and the board keeps the text.
    const ErrorSink errorSink_;
    PendingError pendingError_;
    DiscordIpcClient client_;
    ActivityMailbox mailbox_;
    EditorReader editor_;
    // What this thread last posted: the mailbox ignores an equal request, so it is not built.
    std::optional<CompositionRequest> posted_;
    bool followingEditor_ = true;
    std::atomic<std::int64_t> presenceStart_{0};
    WorkerObservers observers_;
    // Declared last: the workers use everything above until they are joined.
    std::unique_ptr<WorkerThread> refreshWorker_;
    std::unique_ptr<WorkerThread> idleWorker_;
};

extern PresenceEngine presenceEngine;

// "Discord Error: %s\n" on stdout and to the debugger, where debug viewers show it.
void logDiscordError(const std::string& message);

} // namespace quillcast
