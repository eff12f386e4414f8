#include "presence/pending_error.h"
#include "presence/presence_engine.h"

#include "config/plugin_config.h"
#include "util/unix_time.h"

#include <exception>
#include <optional>

namespace quillcast {

DWORD WINAPI runWorker(LPVOID record) noexcept
{
    auto& worker = *static_cast<WorkerThread*>(record);
    try {
        worker.procedure(*worker.owner, *worker.running);
    } catch (const std::exception& error) {
        postError(error.what());
    } catch (...) {
        postError("Unknown exception in a presence worker");
    }
    return 0;
}

void waitWhileRunning(DWORD milliseconds, RunningFlag& running)
{
    KernelHandle timer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
    if (!timer)
        return;
    LARGE_INTEGER dueTime;
    dueTime.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;
    if (!SetWaitableTimer(timer.get(), &dueTime, 0, nullptr, nullptr, FALSE))
        return;
    if (!running)
        return;
    // The flag is cleared before its event is raised, so one wait on both cannot miss a stop.
    const HANDLE handles[] = {timer.get(), running.clearedEvent()};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    ++running.waitReturns;
}

namespace {

std::int64_t configuredClientId()
{
    CriticalSectionGuard guard(configLock);
    return pluginConfig.clientId;
}

// True once connected; false when the flag was cleared first.
bool connectUntilStopped(PresenceEngine& owner, RunningFlag& running)
{
    DiscordIpcClient& client = owner.client;
    while (running) {
        const std::int64_t clientId = configuredClientId();
        bool connected = false;
        {
            CriticalSectionGuard guard(client.lock);
            if (!client.connected)
                client.connected = client.connect(clientId, logDiscordError);
            connected = client.connected;
        }
        if (connected)
            return true;
        if (running)
            waitWhileRunning(owner.timings.connectRetryMs, running);
    }
    return false;
}

void publish(PresenceEngine& owner, bool& firstPublication)
{
    PresenceActivity activity;
    {
        CriticalSectionGuard guard(owner.sharedActivityLock);
        activity = owner.sharedActivity;
    }
    if (firstPublication) {
        CriticalSectionGuard guard(owner.startTimeLock);
        const std::int64_t now = currentUnixTime();
        owner.composedActivity.startTime = now;
        activity.startTime = now;
        firstPublication = false;
    }
    DiscordIpcClient& client = owner.client;
    CriticalSectionGuard guard(client.lock);
    // A (re)connection counts as user activity.
    client.lastActivityTime.store(currentUnixTime());
    if (activity != client.currentActivity) {
        client.currentActivity = activity;
        client.sendActivity(activity, logDiscordError);
    }
}

enum class KeepAlive { notSent, succeeded, failed };

KeepAlive exchangeKeepAlive(DiscordIpcClient& client, bool& connected)
{
    CriticalSectionGuard guard(client.lock);
    KeepAlive outcome = KeepAlive::notSent;
    if (client.connected && client.pipeOpen() && !client.lastPayload.empty()) {
        if (client.transact(Frame, client.lastPayload, logDiscordError)) {
            outcome = KeepAlive::succeeded;
        } else {
            client.connected = false;
            outcome = KeepAlive::failed;
        }
    }
    connected = client.connected;
    return outcome;
}

} // namespace

int refreshLoop(PresenceEngine& owner, RunningFlag& running)
{
    try {
        bool firstPublication = true;
        // A lost connection is retried at once only when a keep-alive has succeeded since the
        // last such retry: a Discord that accepts the handshake but refuses every command
        // would otherwise be flooded with both, without a pause.
        bool retriedAtOnce = false;
        bool pauseBeforeConnect = false;
        while (running) {
            if (pauseBeforeConnect) {
                waitWhileRunning(owner.timings.connectRetryMs, running);
                pauseBeforeConnect = false;
            }
            // A stop that came during the connect attempt ends the worker before it publishes.
            if (!connectUntilStopped(owner, running) || !running)
                return 0;
            publish(owner, firstPublication);
            bool connected = true;
            while (running) {
                if (exchangeKeepAlive(owner.client, connected) == KeepAlive::succeeded)
                    retriedAtOnce = false;
                if (!running || !connected)
                    break;
                waitWhileRunning(owner.timings.keepAliveMs, running);
            }
            if (running && !connected) {
                pauseBeforeConnect = retriedAtOnce;
                retriedAtOnce = true;
            }
        }
    } catch (const std::exception& error) {
        postError(error.what());
    }
    return 0;
}

PresenceActivity idleActivity(PresenceEngine& owner)
{
    PresenceActivity activity;
    activity.details = "Idling";
    activity.largeImage = "idle";
    activity.largeText = "Notepad++";
    CriticalSectionGuard guard(owner.startTimeLock);
    activity.startTime = owner.composedActivity.startTime;
    return activity;
}

int idleLoop(PresenceEngine& owner, RunningFlag& running)
{
    try {
        bool idle = false;
        while (running) {
            waitWhileRunning(owner.timings.idleCheckMs, running);
            if (!running)
                break;
            bool hideIdleStatus = false;
            {
                CriticalSectionGuard guard(configLock);
                hideIdleStatus = pluginConfig.hideIdleStatus;
            }
            if (hideIdleStatus)
                continue;
            std::int32_t idleTime = 0;
            {
                CriticalSectionGuard guard(configLock);
                idleTime = pluginConfig.idleTime;
            }
            const std::int64_t sinceActivity = currentUnixTime() - owner.client.lastActivityTime.load();
            if (sinceActivity < idleTime) {
                if (idle) {
                    idle = false;
                    owner.client.resendActivity(std::nullopt, logDiscordError);
                }
            } else if (!idle) {
                idle = true;
                owner.client.resendActivity(idleActivity(owner), logDiscordError);
            }
        }
    } catch (const std::exception& error) {
        postError(error.what());
    }
    return 0;
}

} // namespace quillcast
