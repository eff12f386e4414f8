#include "presence/workspace_answers.h"

#include "config/hidden_workspaces.h"

#include <utility>

namespace quillcast {

WorkspaceAnswers::WorkspaceAnswers(std::shared_ptr<const FileSystem> fileSystem, DWORD refreshMs,
                                   DWORD timeoutMs)
    : resolver_(std::move(fileSystem)), refreshMs_(refreshMs), timeoutMs_(timeoutMs)
{
}

std::optional<std::string> WorkspaceAnswers::collect()
{
    std::optional<WorkspaceAnswer> answer = resolver_.takeAnswer();
    if (!answer)
        return std::nullopt;
    answerAskedAt_ = pendingSince_;
    if (answer->failure.empty()) {
        answer_ = std::move(answer->lookup);
        return std::nullopt;
    }
    answer_ = failedLookup(question_);
    // Each failure once: the next lookup is likely to meet it again.
    if (std::exchange(lastFailure_, answer->failure) == answer->failure)
        return std::nullopt;
    return std::move(answer->failure);
}

WorkspaceAnswers::Asked WorkspaceAnswers::ask(const WorkspaceQuestion& question, ULONGLONG now)
{
    // An unsaved buffer has no directory and so nothing to look up.
    if (question.directory.empty())
        return Asked::settled;
    const bool same = question == question_;
    if (same && resolver_.outstanding())
        return Asked::settled;
    if (same && answer_ && !waitingForThread_ && now - answerAskedAt_ < refreshMs_)
        return Asked::settled;
    if (resolver_.outstanding()) {
        // A newer question is not held up for long by a file system that stopped answering.
        if (now - pendingSince_ < timeoutMs_)
            return Asked::deferred;
        resolver_.abandon();
    }
    if (!same) {
        question_ = question;
        answer_.reset();
    }
    if (waitingForThread_ && answer_) {
        // Reset before the test, so that a thread ending after it still wakes the worker.
        ResetEvent(WorkspaceResolver::threadEndedEvent());
        if (!WorkspaceResolver::anyThreadFree())
            return Asked::deferred;
    }
    if (resolver_.start(question)) {
        pendingSince_ = now;
        waitingForThread_ = false;
        return Asked::started;
    }
    answer_ = failedLookup(question);
    answerAskedAt_ = now;
    ResetEvent(WorkspaceResolver::threadEndedEvent());
    waitingForThread_ = !WorkspaceResolver::anyThreadFree();
    return waitingForThread_ ? Asked::deferred : Asked::settled;
}

std::optional<FileLookup> WorkspaceAnswers::lookupFor(const WorkspaceQuestion& question, ULONGLONG now) const
{
    if (question.directory.empty())
        return FileLookup{};
    if (question != question_)
        return std::nullopt;
    const bool onItsWay = resolver_.outstanding() && now - pendingSince_ < timeoutMs_;
    if (onItsWay)
        return std::nullopt;
    if (answer_)
        return answer_;
    // Past its time-out, privacy fails closed; anything else keeps what Discord shows.
    if (resolver_.outstanding()) {
        FileLookup failed = failedLookup(question);
        if (question.wantPrivate || failed.inHiddenWorkspace)
            return failed;
    }
    return std::nullopt;
}

std::optional<ULONGLONG> WorkspaceAnswers::timeoutAt() const
{
    if (!resolver_.outstanding())
        return std::nullopt;
    return pendingSince_ + timeoutMs_;
}

HANDLE WorkspaceAnswers::wakeEvent(bool askingAgain) const noexcept
{
    if (resolver_.outstanding())
        return resolver_.answeredEvent();
    return waitingForThread_ && askingAgain ? WorkspaceResolver::threadEndedEvent() : nullptr;
}

FileLookup WorkspaceAnswers::failedLookup(const WorkspaceQuestion& question)
{
    FileLookup failed;
    failed.workspaceFolder = question.directory;
    failed.workspaceName = lastPathComponent(question.directory);
    failed.privateTestFailed = true;
    // The short names it was to read may name a hidden folder.
    failed.inHiddenWorkspace =
        !foldersNeedingLongNames(question.directory, question.hiddenWorkspaces).empty();
    return failed;
}

} // namespace quillcast
