#pragma once

#include "presence/presence_engine.h"
#include "presence_fixture.h"
#include "util/unix_time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The tests' one door into the engine's private state, for what its operations do not show.
//
//     PresenceProbe::post(engine, request);    // as updatePresence posts what the editor shows
//     EXPECT_GT(PresenceProbe::presenceStart(engine), 0);
namespace quillcast {

struct PresenceProbe {
    static std::int64_t presenceStart(const PresenceEngine& engine) { return engine.presenceStart_.load(); }
    static void setPresenceStart(PresenceEngine& engine, std::int64_t time)
    {
        engine.presenceStart_.store(time);
    }

    static std::int64_t lastActivityTime(const PresenceEngine& engine)
    {
        return engine.mailbox_.lastActivityTime();
    }
    static void setLastActivityTime(PresenceEngine& engine, std::int64_t time)
    {
        engine.mailbox_.setLastActivityTime(time);
    }

    static void post(PresenceEngine& engine, const CompositionRequest& request)
    {
        engine.mailbox_.postRequest(request, currentUnixTime());
    }
    // The newest request posted, none before the first.
    static std::optional<CompositionRequest> request(PresenceEngine& engine)
    {
        return engine.mailbox_.take().request;
    }

    // Wakes the refresh worker as a new request would, without one: after a step of its clock.
    static void wake(PresenceEngine& engine) { SetEvent(engine.mailbox_.wakeEvent()); }

    // Waits until the refresh worker has woken after everything posted so far, and so has
    // recorded every frame it was sending; wakeUps from countRefreshWakeUps. False when it
    // never woke.
    static bool settle(PresenceEngine& engine, const std::atomic<std::uint64_t>& wakeUps)
    {
        const std::uint64_t seen = wakeUps.load();
        wake(engine);
        return testing::waitUntil([&] { return wakeUps.load() > seen; });
    }
    // Moves a worker on testing::SteppedClock on, once it has settled, and waits until it has
    // looked at the new time.
    static bool step(PresenceEngine& engine, const std::atomic<std::uint64_t>& wakeUps, DWORD milliseconds)
    {
        if (!settle(engine, wakeUps))
            return false;
        testing::SteppedClock::step(milliseconds);
        return settle(engine, wakeUps);
    }

    static const DiscordIpcClient& client(const PresenceEngine& engine) { return engine.client_; }
    static const WorkerThread* refreshWorker(const PresenceEngine& engine)
    {
        return engine.refreshWorker_.get();
    }
    static const WorkerThread* idleWorker(const PresenceEngine& engine) { return engine.idleWorker_.get(); }

    static void postError(PresenceEngine& engine, std::string_view text) { engine.pendingError_.post(text); }

    // Count from now on; call before startWorkers.
    static std::shared_ptr<std::atomic<std::uint64_t>> countIdleChecks(PresenceEngine& engine)
    {
        return counter(engine.observers_.idleCheckDone);
    }
    static std::shared_ptr<std::atomic<std::uint64_t>> countFailedConnects(PresenceEngine& engine)
    {
        return counter(engine.observers_.connectFailed);
    }
    static std::shared_ptr<std::atomic<std::uint64_t>> countReconnectPauses(PresenceEngine& engine)
    {
        return counter(engine.observers_.reconnectPaused);
    }
    static std::shared_ptr<std::atomic<std::uint64_t>> countFrameExchanges(PresenceEngine& engine)
    {
        return counter(engine.observers_.frameExchanged);
    }
    static std::shared_ptr<std::atomic<std::uint64_t>> countRefreshWakeUps(PresenceEngine& engine)
    {
        return counter(engine.observers_.refreshWoke);
    }
    static std::shared_ptr<std::atomic<std::uint64_t>> countLookups(PresenceEngine& engine)
    {
        return counter(engine.observers_.lookupStarted);
    }

    // The refresh worker throws std::runtime_error with the text after each of its next
    // count frames, as a fault in its body would; call before startWorkers.
    static void throwAfterFrames(PresenceEngine& engine, std::string text, int count)
    {
        auto left = std::make_shared<std::atomic<int>>(count);
        engine.observers_.frameExchanged = [left, text] {
            if (left->fetch_sub(1) > 0)
                throw std::runtime_error(text);
        };
    }

private:
    static std::shared_ptr<std::atomic<std::uint64_t>> counter(std::function<void()>& observer)
    {
        auto count = std::make_shared<std::atomic<std::uint64_t>>(0);
        observer = [count] { ++*count; };
        return count;
    }
};

} // namespace quillcast
