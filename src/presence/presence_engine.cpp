#include "presence/presence_engine.h"

#include "config/plugin_config.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace quillcast {

RunningFlag::RunningFlag() : clearedEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!clearedEvent_)
        throw std::runtime_error("CreateEvent() returns NULL");
}

void RunningFlag::clear() noexcept
{
    // The flag first: a worker woken by the event must find it cleared.
    running_.store(false);
    SetEvent(clearedEvent_.get());
}

HANDLE startThread(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept
{
    return CreateThread(nullptr, 0, entry, parameter, 0, nullptr);
}

PresenceEngine::PresenceEngine(EngineTimings timings, ThreadStarter threadStarter)
    : timings(timings), threadStarter(threadStarter), errorSink([this](const std::string& message) {
          logDiscordError(message);
          const std::lock_guard guard(statusMutex);
          status.lastError = message;
      })
{
}

namespace {

std::unique_ptr<WorkerThread> launchWorker(PresenceEngine& owner, WorkerThread::Procedure procedure)
{
    auto worker = std::make_unique<WorkerThread>();
    worker->owner = &owner;
    worker->running = std::make_unique<RunningFlag>();
    worker->procedure = procedure;
    HANDLE thread = owner.threadStarter(runWorker, worker.get());
    if (thread == nullptr)
        throw std::runtime_error("CreateThread() returns NULL");
    worker->handle.reset(thread);
    return worker;
}

} // namespace

void PresenceEngine::startWorkers()
{
    if (refreshWorker)
        return;
    bool enabled = false;
    {
        CriticalSectionGuard guard(configLock);
        enabled = pluginConfig.enable;
    }
    if (!enabled)
        return;
    try {
        if (!wakeEvent) {
            wakeEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
            if (!wakeEvent)
                throw std::runtime_error("CreateEvent() returns NULL");
        }
        refreshWorker = launchWorker(*this, refreshLoop);
        idleWorker = launchWorker(*this, idleLoop);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        if (refreshWorker)
            stopPresence();
        throw std::runtime_error(message);
    }
}

void PresenceEngine::stopWorker(std::unique_ptr<WorkerThread>& worker)
{
    if (!worker)
        return;
    worker->running->clear();
    WaitForSingleObject(worker->handle.get(), INFINITE);
    worker.reset();
}

void PresenceEngine::stopPresence()
{
    stopWorker(refreshWorker);
    stopWorker(idleWorker);
    client.disconnect(errorSink);
    setConnected(false);
}

ConnectionStatus PresenceEngine::connectionStatus() const
{
    const std::lock_guard guard(statusMutex);
    return status;
}

void PresenceEngine::setConnected(bool connected, const std::string& userName)
{
    const std::lock_guard guard(statusMutex);
    status.connected = connected;
    status.userName = connected ? userName : std::string();
}

void PresenceEngine::requestIdle(std::optional<PresenceActivity> activity)
{
    {
        CriticalSectionGuard guard(sharedActivityLock);
        idleRequest = std::move(activity);
    }
    SetEvent(wakeEvent.get());
}

void logDiscordError(const std::string& message)
{
    const std::string line = "Discord Error: " + message + "\n";
    std::fputs(line.c_str(), stdout);
    OutputDebugStringA(line.c_str());
}

} // namespace quillcast
