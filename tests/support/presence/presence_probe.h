#pragma once

#include "presence/presence_engine.h"
#include "presence_fixture.h"
#include "util/unix_time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The tests' one door into the engine's private state, for what its operations do not show.
//
//     const auto waits = PresenceProbe::watchWaits(engine);  // before startWorkers
//     PresenceProbe::post(engine, request);    // as updatePresence posts what the editor shows
//     ASSERT_TRUE(PresenceProbe::settle(engine, *waits));     // the worker has acted on it
//     EXPECT_GT(PresenceProbe::presenceStart(engine), 0);
namespace quillcast {

namespace testing {

// Holds the refresh worker where an observer is called, from arm until release: a worker
// that is slow to act, or one caught between two steps of its loop.
class WorkerHold {
public:
    void arm()
    {
        const std::lock_guard guard(mutex_);
        armed_ = true;
    }
    // Once held, the worker is released by release alone.
    bool waitUntilHeld(DWORD limitMs = StandInDiscord::defaultWaitMs)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return held_; });
    }
    void release()
    {
        const std::lock_guard guard(mutex_);
        armed_ = false;
        changed_.notify_all();
    }
    // The observer: holds the first call after arm.
    void operator()()
    {
        std::unique_lock lock(mutex_);
        if (!armed_)
            return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !armed_; });
        held_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool held_ = false;
};

} // namespace testing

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

    // What settle looks at: the version of the mail the refresh worker had taken when its
    // newest wait began. Call before startWorkers.
    static std::shared_ptr<std::atomic<std::uint64_t>> watchWaits(PresenceEngine& engine)
    {
        auto taken = std::make_shared<std::atomic<std::uint64_t>>(0);
        engine.observers_.refreshWaiting = [taken](std::uint64_t version) { taken->store(version); };
        return taken;
    }
    // Wakes the refresh worker as a post would, and waits until it has taken that mail, and so
    // everything posted before, acted on it (at the clock's time, sending what is due) and
    // begun to wait again; waits from watchWaits. False when it does not within limitMs.
    static bool settle(PresenceEngine& engine, const std::atomic<std::uint64_t>& waits,
                       DWORD limitMs = testing::StandInDiscord::defaultWaitMs)
    {
        const std::uint64_t version = engine.mailbox_.wake();
        return testing::waitUntil([&] { return waits.load() >= version; }, limitMs);
    }
    // Moves a worker on testing::SteppedClock on, once it has settled, and waits until it has
    // acted at the new time.
    static bool step(PresenceEngine& engine, const std::atomic<std::uint64_t>& waits, DWORD milliseconds)
    {
        if (!settle(engine, waits))
            return false;
        testing::SteppedClock::step(milliseconds);
        return settle(engine, waits);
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

    // The refresh worker holds, once armed, as it wakes from a wait, or just before it writes
    // a frame; call before startWorkers.
    static std::shared_ptr<testing::WorkerHold> holdWakeUps(PresenceEngine& engine)
    {
        return hold(engine.observers_.refreshWoke);
    }
    static std::shared_ptr<testing::WorkerHold> holdFrames(PresenceEngine& engine)
    {
        return hold(engine.observers_.frameReady);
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
    static std::shared_ptr<testing::WorkerHold> hold(std::function<void()>& observer)
    {
        auto held = std::make_shared<testing::WorkerHold>();
        observer = [held] { (*held)(); };
        return held;
    }
    static std::shared_ptr<std::atomic<std::uint64_t>> counter(std::function<void()>& observer)
    {
        auto count = std::make_shared<std::atomic<std::uint64_t>>(0);
        observer = [count] { ++*count; };
        return count;
    }
};

} // namespace quillcast
