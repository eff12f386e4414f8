#include "presence/workspace_resolver.h"

#include <atomic>
#include <exception>
#include <utility>

namespace quillcast {

struct WorkspaceResolver::Job {
    WorkspaceQuestion question;
    std::shared_ptr<const FileSystem> fileSystem;
    KernelHandle answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Written by the lookup's thread before it raises answered.
    WorkspaceAnswer answer;
    HMODULE module = nullptr;
};

namespace {

// A share that stops answering holds every lookup on it: past this many threads in the
// process, no new one starts.
constexpr int mostLookupThreads = 3;

// Lives as long as the process: abandoned lookup threads may outlast every resolver.
struct LookupThreads {
    std::atomic<int> running{0};
    KernelHandle ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    bool take() noexcept
    {
        int count = running.load();
        while (count < mostLookupThreads) {
            if (running.compare_exchange_weak(count, count + 1))
                return true;
        }
        return false;
    }
    void release() noexcept
    {
        --running;
        SetEvent(ended.get());
    }
};

LookupThreads& lookupThreads() noexcept
{
    static LookupThreads* threads = new LookupThreads;
    return *threads;
}

void recordFailure(WorkspaceAnswer& answer, const char* text) noexcept
{
    try {
        answer.failure = text;
    } catch (...) {
        // Memory is exhausted: the lookup still answers, as failed without its text.
        answer.lookup.privateTestFailed = true;
    }
}

} // namespace

WorkspaceResolver::WorkspaceResolver(std::shared_ptr<const FileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem))
{
}

bool WorkspaceResolver::start(const WorkspaceQuestion& question)
{
    if (job_)
        return false;
    auto job = std::make_shared<Job>();
    if (!job->answered)
        return false;
    job->question = question;
    job->fileSystem = fileSystem_;
    LookupThreads& threads = lookupThreads();
    if (!threads.take())
        return false;
    // The thread's own reference to the module that holds its code.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&WorkspaceResolver::resolve), &job->module)) {
        threads.release();
        return false;
    }
    auto threadShare = std::make_unique<std::shared_ptr<Job>>(job);
    const KernelHandle thread(CreateThread(nullptr, 0, resolve, threadShare.get(), 0, nullptr));
    if (!thread) {
        threads.release();
        FreeLibrary(job->module);
        return false;
    }
    threadShare.release();
    job_ = std::move(job);
    return true;
}

HANDLE WorkspaceResolver::answeredEvent() const noexcept
{
    return job_ ? job_->answered.get() : nullptr;
}

std::optional<WorkspaceAnswer> WorkspaceResolver::takeAnswer()
{
    if (!job_ || WaitForSingleObject(job_->answered.get(), 0) != WAIT_OBJECT_0)
        return std::nullopt;
    WorkspaceAnswer answer = std::move(job_->answer);
    job_.reset();
    return answer;
}

HANDLE WorkspaceResolver::threadEndedEvent() noexcept
{
    return lookupThreads().ended.get();
}

bool WorkspaceResolver::anyThreadFree() noexcept
{
    return threadCount() < mostLookupThreads;
}

int WorkspaceResolver::threadCount() noexcept
{
    return lookupThreads().running.load();
}

DWORD WINAPI WorkspaceResolver::resolve(LPVOID parameter) noexcept
{
    auto share = std::unique_ptr<std::shared_ptr<Job>>(static_cast<std::shared_ptr<Job>*>(parameter));
    Job& job = **share;
    try {
        const WorkspaceQuestion& question = job.question;
        job.answer.lookup =
            lookUpFile(*job.fileSystem, question.directory, question.fileName, question.wantUrl,
                       question.wantPrivate, question.hiddenWorkspaces, question.wantLink);
    } catch (const std::exception& error) {
        recordFailure(job.answer, error.what());
    } catch (...) {
        recordFailure(job.answer, "Unknown exception in a workspace lookup");
    }
    const HMODULE module = job.module;
    SetEvent(job.answered.get());
    // The job may be ours alone now; it goes before the module reference that keeps its code.
    share.reset();
    lookupThreads().release();
    FreeLibraryAndExitThread(module, 0);
}

} // namespace quillcast
