#include "presence/worker_thread.h"

#include "presence/pending_error.h"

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

WorkerThread::WorkerThread(Body body, PendingError& errors, ThreadStarter starter)
    : body_(std::move(body)), errors_(errors), handle_(starter(run, this))
{
    if (!handle_)
        throw std::runtime_error("CreateThread() returns NULL");
}

WorkerThread::~WorkerThread()
{
    running_.clear();
    WaitForSingleObject(handle_.get(), INFINITE);
}

DWORD WINAPI WorkerThread::run(LPVOID record) noexcept
{
    auto& worker = *static_cast<WorkerThread*>(record);
    try {
        worker.body_(worker.running_);
    } catch (const std::exception& error) {
        worker.errors_.post(error.what());
    } catch (...) {
        worker.errors_.post("Unknown exception in a presence worker");
    }
    return 0;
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
