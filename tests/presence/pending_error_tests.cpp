/*
 * Checks how a failure in a worker thread is reported: a one-slot holder keeps the latest error
 * text until it is taken, a worker posts there what its body throws, and a Discord error becomes
 * one line on standard output. The worker cases start their thread through a wrapper that keeps a
 * second handle, so the exit code can still be read once the worker object is gone.
 */
#include "presence/pending_error.h"
#include "presence/presence_engine.h"
#include "presence/worker_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace quillcast {
namespace {

TEST(PendingErrorTest, NothingPostedGivesNothing)
{
    PendingError pending;
    EXPECT_EQ(pending.take(), "");
}

TEST(PendingErrorTest, TheSecondOfTwoPostsIsKeptAndTakenOnce)
{
    PendingError pending;
    pending.post("first failure");
    pending.post("second failure");
    EXPECT_EQ(pending.take(), "second failure");
    EXPECT_EQ(pending.take(), "");
}

// A copy of the worker's thread handle, to read its exit code after the worker is gone.
KernelHandle observedThread;

// The duplicate is a handle of its own to the same thread object, so it stays valid after the
// worker closes the original. The reset also closes the handle left by the previous case.
HANDLE observingStarter(LPTHREAD_START_ROUTINE entry, LPVOID parameter) noexcept
{
    HANDLE thread = startThread(entry, parameter);
    HANDLE observer = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &observer,
                    SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0);
    observedThread.reset(observer);
    return thread;
}

struct WorkerEnding {
    const char* name;
    std::function<void()> body;
    const char* posted;
};

// A body that fails runs again after the pause; here the second run returns, and the thread ends.
TEST(WorkerEndingTest, ThreadEndsWithExitCodeZeroAndPostsWhatWentWrong)
{
    const WorkerEnding endings[] = {
        {"standard exception", [] { throw std::runtime_error("worker failed"); }, "worker failed"},
        {"something else", [] { throw 42; }, "Unknown exception in a presence worker"},
        {"quiet return", [] {}, ""},
    };
    for (const WorkerEnding& ending : endings) {
        SCOPED_TRACE(ending.name);
        PendingError pending;
        {
            // Declared before the worker, so it is destroyed after the thread that counts in it.
            int runs = 0;
            const WorkerThread worker(
                [&](RunningFlag&) {
                    if (runs++ == 0)
                        ending.body();
                },
                pending, observingStarter, RestartPause{1, 1});
            ASSERT_TRUE(observedThread);
            // Waiting inside the scope shows that the thread ends by itself, before the worker's
            // destructor runs.
            ASSERT_EQ(WaitForSingleObject(observedThread.get(), INFINITE), WAIT_OBJECT_0);
        }
        // Starts at 1, so the zero expected below must come from the call.
        DWORD exitCode = 1;
        ASSERT_TRUE(GetExitCodeThread(observedThread.get(), &exitCode));
        EXPECT_EQ(exitCode, 0u);
        EXPECT_EQ(pending.take(), ending.posted);
    }
}

TEST(LogDiscordErrorTest, WritesOneLineToStandardOutput)
{
    ::testing::internal::CaptureStdout();
    logDiscordError("Failed to read response header from pipe");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Discord Error: Failed to read response header from pipe\n");
}

} // namespace
} // namespace quillcast
