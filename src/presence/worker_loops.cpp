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

void waitWhileRunning(DWORD milliseconds, RunningFlag& running, HANDLE wake)
{
    if (!running)
        return;
    KernelHandle timer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
    LARGE_INTEGER dueTime;
    dueTime.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;
    const bool timed = timer && SetWaitableTimer(timer.get(), &dueTime, 0, nullptr, nullptr, FALSE);
    // The flag is cleared before its event is raised, so one wait on both cannot miss a stop.
    // Without a timer the wait's own time-out keeps the worker from spinning.
    HANDLE handles[3] = {running.clearedEvent()};
    DWORD count = 1;
    if (wake != nullptr)
        handles[count++] = wake;
    if (timed)
        handles[count++] = timer.get();
    WaitForMultipleObjects(count, handles, FALSE, timed ? INFINITE : milliseconds);
    ++running.waitReturns;
}

namespace {

std::int64_t configuredClientId()
{
    CriticalSectionGuard guard(configLock);
    return pluginConfig.clientId;
}

// True once connected; false when the flag was cleared first. A composition arriving
// meanwhile does not cut the pause short: it goes out with the publication.
bool connectUntilStopped(PresenceEngine& owner, RunningFlag& running)
{
    DiscordIpcClient& client = owner.client;
    while (running) {
        const std::int64_t clientId = configuredClientId();
        bool connected = false;
        std::string userName;
        {
            CriticalSectionGuard guard(client.lock);
            if (!client.connected)
                client.connected = client.connect(clientId, owner.errorSink);
            connected = client.connected;
            userName = client.userName;
        }
        if (connected) {
            owner.setConnected(true, userName);
            return true;
        }
        if (running)
            waitWhileRunning(owner.timings.connectRetryMs, running);
    }
    return false;
}

// One connection as the refresh worker sees it: what the profile should show, what the
// last activity frame carried, and when the last frame of any kind ended.
struct Delivery {
    PresenceActivity wanted;
    PresenceActivity shown;
    ULONGLONG lastFrameTick = 0;
    bool anySucceeded = false;
};

// Sends one command and records it; false when the exchange failed and closed the pipe.
// A command that cannot be built leaves the connection as it is and is not tried again.
template <typename Exchange> bool sendFrame(DiscordIpcClient& client, Delivery& delivery, Exchange exchange)
{
    bool succeeded = false;
    bool connected = false;
    {
        CriticalSectionGuard guard(client.lock);
        succeeded = exchange();
        connected = client.connected;
    }
    delivery.lastFrameTick = GetTickCount64();
    delivery.anySucceeded = delivery.anySucceeded || succeeded;
    return connected;
}

bool sendActivity(PresenceEngine& owner, Delivery& delivery)
{
    delivery.shown = delivery.wanted;
    DiscordIpcClient& client = owner.client;
    return sendFrame(client, delivery, [&] { return client.sendActivity(delivery.shown, owner.errorSink); });
}

bool sendKeepAlive(PresenceEngine& owner, Delivery& delivery)
{
    DiscordIpcClient& client = owner.client;
    return sendFrame(client, delivery, [&] {
        return client.lastPayload.empty() || client.transact(Frame, client.lastPayload, owner.errorSink);
    });
}

// After each (re)connection: the newest composition goes out at once, even when the last
// connection got it too, for a restarted Discord has nothing.
bool publish(PresenceEngine& owner, bool& firstPublication, Delivery& delivery)
{
    PresenceActivity activity;
    {
        CriticalSectionGuard guard(owner.sharedActivityLock);
        activity = owner.sharedActivity;
        owner.sharedActivityNew = false;
        owner.idleRequest.reset();
    }
    if (firstPublication) {
        CriticalSectionGuard guard(owner.startTimeLock);
        const std::int64_t now = currentUnixTime();
        owner.composedActivity.startTime = now;
        activity.startTime = now;
        firstPublication = false;
    }
    DiscordIpcClient& client = owner.client;
    {
        CriticalSectionGuard guard(client.lock);
        // A (re)connection counts as user activity.
        client.lastActivityTime.store(currentUnixTime());
        client.currentActivity = activity;
    }
    delivery.wanted = activity;
    return sendActivity(owner, delivery);
}

// Only the newest of what came since the last look counts; older requests are dropped.
void takeRequests(PresenceEngine& owner, Delivery& delivery)
{
    std::optional<PresenceActivity> composition;
    std::optional<PresenceActivity> idle;
    {
        CriticalSectionGuard guard(owner.sharedActivityLock);
        if (owner.sharedActivityNew)
            composition = owner.sharedActivity;
        owner.sharedActivityNew = false;
        idle = owner.idleRequest;
    }
    DiscordIpcClient& client = owner.client;
    CriticalSectionGuard guard(client.lock);
    if (composition)
        client.currentActivity = std::move(*composition);
    delivery.wanted = idle ? std::move(*idle) : client.currentActivity;
}

// Paces every activity frame on the connection, the keep-alive included, until an exchange
// fails or the worker stops.
void serveConnection(PresenceEngine& owner, RunningFlag& running, Delivery& delivery)
{
    const EngineTimings& timings = owner.timings;
    while (running) {
        takeRequests(owner, delivery);
        const bool changed = delivery.wanted != delivery.shown;
        const ULONGLONG due =
            delivery.lastFrameTick + (changed ? timings.activityGapMs : timings.keepAliveMs);
        const ULONGLONG now = GetTickCount64();
        if (now < due) {
            waitWhileRunning(static_cast<DWORD>(due - now), running, owner.wakeEvent.get());
            continue;
        }
        if (!(changed ? sendActivity(owner, delivery) : sendKeepAlive(owner, delivery)))
            return;
    }
}

} // namespace

int refreshLoop(PresenceEngine& owner, RunningFlag& running)
{
    try {
        bool firstPublication = true;
        // A lost connection is retried at once only when an exchange has succeeded since the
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
            Delivery delivery;
            if (publish(owner, firstPublication, delivery))
                serveConnection(owner, running, delivery);
            owner.setConnected(false);
            if (delivery.anySucceeded)
                retriedAtOnce = false;
            if (running) {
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
                    owner.requestIdle(std::nullopt);
                }
            } else if (!idle) {
                idle = true;
                owner.requestIdle(idleActivity(owner));
            }
        }
    } catch (const std::exception& error) {
        postError(error.what());
    }
    return 0;
}

} // namespace quillcast
