#pragma once

#include "util/win32_handle.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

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
    [[nodiscard]] HANDLE clearedEvent() const noexcept { return clearedEvent_.get(); }

private:
    std::atomic<bool> running_{true};
    KernelHandle clearedEvent_;
};

// Creates a worker's thread, running at once; null on failure.
using ThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE entry, LPVOID parameter);
HANDLE startThread(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept;

// One started worker: its thread runs body until the flag is cleared. What the body throws
// goes to errors, and the thread ends. The thread holds a reference to the DLL: a host that
// unloads it without stopping the presence first leaves the DLL loaded until the workers
// end, rather than waiting for them under the loader lock.
class WorkerThread {
public:
    using Body = std::function<void(RunningFlag& running)>;

    // Throws std::runtime_error when the thread cannot be started.
    WorkerThread(Body body, PendingError& errors, ThreadStarter starter);
    // Stops the worker and waits until its thread has ended, unless called on that thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    static DWORD WINAPI run(LPVOID record) noexcept;

    Body body_;
    PendingError& errors_;
    RunningFlag running_;
    HMODULE module_;
    KernelHandle handle_;
};

// Waits the given time, or less when the flag is cleared or an event given is raised.
void waitWhileRunning(DWORD milliseconds, RunningFlag& running, HANDLE wake = nullptr,
                      HANDLE otherWake = nullptr);

} // namespace quillcast
