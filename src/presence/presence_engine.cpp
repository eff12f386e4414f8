/*
 * Starts and stops the two worker threads and turns editor notifications into requests for them. A
 * notification is read into a snapshot, paired with a copy of the settings and posted to the
 * mailbox, from which the refresh worker takes it; the idle worker applies its rule to the same
 * mailbox on a timer. The settings are shared between threads, so they are read under configLock,
 * held just for the comparison or copy.
 */
#include "presence/presence_engine.h"

#include "config/plugin_config.h"
#include "util/unix_time.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace quillcast {

PresenceEngine::PresenceEngine(EngineTimings timings, ThreadStarter threadStarter,
                               std::shared_ptr<const FileSystem> fileSystem)
    : timings_(timings), threadStarter_(threadStarter), fileSystem_(std::move(fileSystem)),
      errorSink_([this](const std::string& message) {
          // Runs on the thread that reports: the refresh worker, or the caller of stopPresence().
          // The board takes its own lock.
          logDiscordError(message);
          board_.setLastError(message);
      }),
      client_(timings.pipe), mailbox_(currentUnixTime())
{
}

void PresenceEngine::startWorkers()
{
    if (refreshWorker_)
        return;
    bool enabled = false;
    {
        const CriticalSectionGuard guard(configLock);
        enabled = pluginConfig.enable;
    }
    if (!enabled)
        return;
    if (!mailbox_.ready())
        throw std::runtime_error("CreateEvent() returns NULL");
    const RefreshLinks links{client_,     mailbox_,       board_,     errorSink_, pendingError_,
                             fileSystem_, presenceStart_, observers_, timings_};
    try {
        refreshWorker_ = std::make_unique<WorkerThread>(
            [worker = std::make_shared<RefreshWorker>(links)](RunningFlag& running) { worker->run(running); },
            pendingError_, threadStarter_, timings_.restart);
        idleWorker_ = std::make_unique<WorkerThread>([this](RunningFlag& running) { idleLoop(running); },
                                                     pendingError_, threadStarter_, timings_.restart);
    } catch (const std::exception& error) {
        // Copied before the cleanup, which joins a refresh worker already running when the idle
        // worker could not start; both pointers end empty, so a later call can start afresh.
        const std::string message = error.what();
        stopPresence();
        throw std::runtime_error(message);
    }
}

void PresenceEngine::stopPresence()
{
    // A stop cuts a pending exchange short, so neither join waits for Discord.
    refreshWorker_.reset();
    idleWorker_.reset();
    // Must follow the joins: the refresh worker uses the client until it ends.
    client_.disconnect(errorSink_);
    board_.setConnected(false);
}

void PresenceEngine::updatePresence(EditorChange change, HWND sender)
{
    if (!followingEditor_)
        return;
    editor_.read(change, sender);
    const EditorSnapshot& snapshot = editor_.snapshot();
    CompositionRequest request;
    {
        const CriticalSectionGuard guard(configLock);
        // Compared before the settings are copied, so a repeated notification ends cheaply; a
        // changed setting alone is enough to post again.
        if (posted_ && posted_->editor == snapshot && sameSettings(posted_->config, pluginConfig))
            return;
        request.config = pluginConfig;
    }
    request.editor = snapshot;
    // Copied first, since the move below gives request away.
    posted_ = request;
    // The refresh worker looks the workspace up and sends; this thread waits for neither.
    mailbox_.postRequest(std::move(request), currentUnixTime());
}

void PresenceEngine::idleLoop(RunningFlag& running)
{
    while (running) {
        waitWhileRunning(timings_.idleCheckMs, running);
        if (!running)
            return;
        bool hideIdleStatus = false;
        std::int32_t idleTime = 0;
        {
            // Read afresh on each pass, so a changed setting counts from the next check, about
            // 1000 ms away by default.
            const CriticalSectionGuard guard(configLock);
            hideIdleStatus = pluginConfig.hideIdleStatus;
            idleTime = pluginConfig.idleTime;
        }
        // Hidden, the idle state is neither shown nor withdrawn: the next composition ends it.
        if (!hideIdleStatus)
            mailbox_.applyIdleRule(idleTime, currentUnixTime());
        if (observers_.idleCheckDone)
            observers_.idleCheckDone();
    }
}

void logDiscordError(const std::string& message)
{
    const std::string line = "Discord Error: " + message + "\n";
    std::fputs(line.c_str(), stdout);
    OutputDebugStringA(line.c_str());
}

} // namespace quillcast
