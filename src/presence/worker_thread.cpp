#include "presence/worker_thread.h"

#include "presence/pending_error.h"

#include <algorithm>
#include <exception>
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

namespace {

// The module that holds the workers' code, with a reference of the caller's own; null on
// failure.
HMODULE referenceOwnModule() noexcept
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&referenceOwnModule),
                       &module);
    return module;
}

} // namespace

WorkerThread::WorkerThread(Body body, PendingError& errors, ThreadStarter starter, RestartPause restart)
    : body_(std::move(body)), errors_(errors), restart_(restart), module_(referenceOwnModule())
{
    if (!module_)
        throw std::runtime_error("GetModuleHandleEx() fails");
    handle_.reset(starter(run, this));
    if (!handle_) {
        FreeLibrary(module_);
        throw std::runtime_error("CreateThread() returns NULL");
    }
}

WorkerThread::~WorkerThread()
{
    running_.clear();
    // The DLL unloads on the thread that drops its last reference, which may be this worker's.
    if (GetThreadId(handle_.get()) != GetCurrentThreadId())
        WaitForSingleObject(handle_.get(), INFINITE);
}

DWORD WINAPI WorkerThread::run(LPVOID record) noexcept
{
    auto& worker = *static_cast<WorkerThread*>(record);
    const HMODULE module = worker.module_;
    DWORD pauseMs = worker.restart_.firstMs;
    for (bool again = true; again;) {
        try {
            worker.body_(worker.running_);
            again = false;
        } catch (const std::exception& error) {
            again = worker.recover(error.what(), pauseMs);
        } catch (...) {
            again = worker.recover("Unknown exception in a presence worker", pauseMs);
        }
    }
    // Last of all: the reference may be the one that keeps this code mapped.
    FreeLibraryAndExitThread(module, 0);
}

bool WorkerThread::recover(const char* failure, DWORD& pauseMs) noexcept
{
    // The same failure after each restart is told once.
    if (failure != lastFailure_) {
        errors_.post(failure);
        try {
            lastFailure_ = failure;
        } catch (...) {
            // Memory is exhausted: the failure may be told again after the next restart.
        }
    }
    if (running_.takeHealthy())
        pauseMs = restart_.firstMs;
    waitWhileRunning(pauseMs, running_);
    pauseMs = std::min(pauseMs * 2, restart_.longestMs);
    return static_cast<bool>(running_);
}

void waitWhileRunning(DWORD milliseconds, RunningFlag& running, HANDLE wake, HANDLE otherWake)
{
    if (!running)
        return;
    KernelHandle timer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
    LARGE_INTEGER dueTime;
    dueTime.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;
    const bool timed = timer && SetWaitableTimer(timer.get(), &dueTime, 0, nullptr, nullptr, FALSE);
    // The flag is cleared before its event is raised, so one wait on both cannot miss a stop.
    // Without a timer the wait's own time-out keeps the worker from spinning.
    HANDLE handles[4] = {running.clearedEvent()};
    DWORD count = 1;
    for (const HANDLE event : {wake, otherWake}) {
        if (event != nullptr)
            handles[count++] = event;
    }
    if (timed)
        handles[count++] = timer.get();
    WaitForMultipleObjects(count, handles, FALSE, timed ? INFINITE : milliseconds);
}

} // namespace quillcast
