#pragma once

#include "util/win32_handle.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The plumbing of the presence workers: a thread that runs one body until its flag is
// cleared, and the wait that a cleared flag cuts short.
namespace quillcast {

class PendingError;

// A worker's running flag. Clearing it also raises an event, so that a worker waiting on
// its timer, or on the pipe, wakes at once instead of polling the flag.
class RunningFlag {
public:
    // Set from the start; throws std::runtime_error when the event cannot be created.
    RunningFlag();
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

    explicit operator bool() const noexcept { return running_.load(); }
    void clear() noexcept;
    // The body did what it is for (a frame went out): the next restart after an error
    // pauses the shortest time again.
    void markHealthy() noexcept { healthy_.store(true); }
    [[nodiscard]] bool takeHealthy() noexcept { return healthy_.exchange(false); }
    [[nodiscard]] HANDLE clearedEvent() const noexcept { return clearedEvent_.get(); }

private:
    std::atomic<bool> running_{true};
    std::atomic<bool> healthy_{false};
    KernelHandle clearedEvent_;
};

// Creates a worker's thread, running at once; null on failure.
using ThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE entry, LPVOID parameter);
HANDLE startThread(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept;

// How long a worker whose body failed waits before it runs the body again: the first pause,
// doubled at each failure up to the longest, and the first again once the body was healthy.
struct RestartPause {
    DWORD firstMs = 2000;
    DWORD longestMs = 60000;
};

// One started worker: its thread runs body until the flag is cleared. What the body throws
// goes to errors, each distinct text once, and the body runs again after a pause. The thread holds a
// reference to the DLL: a host that unloads it without stopping the presence first leaves the DLL loaded
// until the workers end, rather than waiting for them under the loader lock.
class WorkerThread {
public:
    using Body = std::function<void(RunningFlag& running)>;

    // Throws std::runtime_error when the thread cannot be started.
    WorkerThread(Body body, PendingError& errors, ThreadStarter starter, RestartPause restart = {});
    // Stops the worker and waits until its thread has ended, unless called on that thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    static DWORD WINAPI run(LPVOID record) noexcept;
    // False once the flag is cleared; failure is what the body threw.
    bool recover(const char* failure, DWORD& pauseMs) noexcept;

    Body body_;
    PendingError& errors_;
    const RestartPause restart_;
    std::string lastFailure_;
    RunningFlag running_;
    HMODULE module_;
    KernelHandle handle_;
};

// Waits the given time, or less when the flag is cleared or an event given is raised.
void waitWhileRunning(DWORD milliseconds, RunningFlag& running, HANDLE wake = nullptr,
                      HANDLE otherWake = nullptr);

} // namespace quillcast
