#include "presence/pending_error.h"
#include "presence/presence_engine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillcast {
namespace {

class PendingErrorTest : public ::testing::Test {
protected:
    void SetUp() override { takePendingError(); }
    void TearDown() override { takePendingError(); }
};

TEST_F(PendingErrorTest, NothingPostedGivesNothing)
{
    EXPECT_FALSE(hasPendingError.load());
    EXPECT_EQ(takePendingError(), "");
}

TEST_F(PendingErrorTest, TheSecondOfTwoPostsIsKeptAndTakenOnce)
{
    postError("first failure");
    postError("second failure");
    EXPECT_TRUE(hasPendingError.load());

    EXPECT_EQ(takePendingError(), "second failure");
    EXPECT_FALSE(hasPendingError.load());
    EXPECT_EQ(takePendingError(), "");
}

int throwStandardError(PresenceEngine&, RunningFlag&)
{
    throw std::runtime_error("worker failed");
}

int throwSomethingElse(PresenceEngine&, RunningFlag&)
{
    throw 42;
}

int returnQuietly(PresenceEngine&, RunningFlag&)
{
    return 7;
}

struct WorkerEnding {
    WorkerThread::Procedure procedure;
    const char* posted;
};

class WorkerEndingTest : public PendingErrorTest, public ::testing::WithParamInterface<WorkerEnding> {};

// The record is run on a real thread through the same entry the engine gives CreateThread.
TEST_P(WorkerEndingTest, ThreadEndsWithExitCodeZeroAndPostsWhatWentWrong)
{
    PresenceEngine engine;
    WorkerThread worker;
    worker.owner = &engine;
    worker.running = std::make_unique<RunningFlag>();
    worker.procedure = GetParam().procedure;
    worker.handle.reset(startThread(runWorker, &worker));
    ASSERT_TRUE(worker.handle);

    ASSERT_EQ(WaitForSingleObject(worker.handle.get(), INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ASSERT_TRUE(GetExitCodeThread(worker.handle.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(takePendingError(), GetParam().posted);
}

INSTANTIATE_TEST_SUITE_P(Endings, WorkerEndingTest,
                         ::testing::Values(WorkerEnding{throwStandardError, "worker failed"},
                                           WorkerEnding{throwSomethingElse,
                                                        "Unknown exception in a presence worker"},
                                           WorkerEnding{returnQuietly, ""}));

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
