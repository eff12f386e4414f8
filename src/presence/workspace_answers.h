#pragma once

#include "presence/workspace_resolver.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace quillcast {

// What the refresh worker knows about the workspace of the file being edited: the last
// question asked, its answer and when it was asked, and the lookup on its way. It decides
// when an answer is fresh enough to compose with, and what privacy shows while none has
// come, failing closed.
class WorkspaceAnswers {
public:
    // An answer older than refreshMs is asked again before the next frame; a lookup that has
    // not answered after timeoutMs is given up when another question needs the thread.
    WorkspaceAnswers(std::shared_ptr<const FileSystem> fileSystem, DWORD refreshMs, DWORD timeoutMs);

    // Takes the answer of a lookup that has finished; a failure it carries comes back once,
    // for the user to be told.
    [[nodiscard]] std::optional<std::string> collect();
    enum class Asked {
        settled,  // the answer is fresh or on its way: nothing more to do for this question
        started,  // a lookup went to the file system
        deferred, // the lookup thread is busy: ask again once wakeEvent is raised
    };
    // Starts a lookup for the question unless its answer is fresh or already on its way.
    Asked ask(const WorkspaceQuestion& question, ULONGLONG now);
    // What a composition for the question may use now; none while the answer it needs is
    // still on its way, and Discord keeps what it shows.
    [[nodiscard]] std::optional<FileLookup> lookupFor(const WorkspaceQuestion& question, ULONGLONG now) const;

    // When the lookup on its way times out, and lookupFor and ask may answer differently
    // without any event; none without one.
    [[nodiscard]] std::optional<ULONGLONG> timeoutAt() const;
    // Raised when the lookup on its way answers; or, while the last question waits for a
    // lookup thread and askingAgain (the caller would ask it now), when a thread is freed; null
    // otherwise. That event is the process's and stays raised until ask resets it, so a caller
    // not about to ask would wake on it again and again.
    [[nodiscard]] HANDLE wakeEvent(bool askingAgain) const noexcept;

private:
    // A lookup that cannot be run counts as failed, and so as private, and as hidden when
    // it was to read short names.
    static FileLookup failedLookup(const WorkspaceQuestion& question);

    WorkspaceResolver resolver_;
    const DWORD refreshMs_;
    const DWORD timeoutMs_;
    WorkspaceQuestion question_;
    std::optional<FileLookup> answer_;
    ULONGLONG answerAskedAt_ = 0;
    // The lookup on its way is for question_; an older one is abandoned when it is asked.
    ULONGLONG pendingSince_ = 0;
    bool waitingForThread_ = false;
    std::string lastFailure_;
};

} // namespace quillcast
