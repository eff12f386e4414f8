#pragma once

#include "util/win32_handle.h"
#include "workspace/file_system.h"
#include "workspace/workspace_lookup.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace quillcast {

// What one lookup asks about the file being edited.
struct WorkspaceQuestion {
    std::string directory;
    std::string fileName;
    bool wantUrl = false;
    bool wantPrivate = false;

    friend bool operator==(const WorkspaceQuestion&, const WorkspaceQuestion&) = default;
};

struct WorkspaceAnswer {
    FileLookup lookup;
    std::string failure; // what the lookup threw; empty when it answered
};

// Runs one workspace lookup at a time on a thread of its own. A file system that stops
// answering may hold that thread for as long as Windows waits: nobody waits for it, and it
// keeps the DLL loaded and its job alive until it ends, so no stop or unload waits for it.
class WorkspaceResolver {
public:
    explicit WorkspaceResolver(std::shared_ptr<const FileSystem> fileSystem);
    WorkspaceResolver(const WorkspaceResolver&) = delete;
    WorkspaceResolver& operator=(const WorkspaceResolver&) = delete;

    // Starts a lookup; false when one is still outstanding, too many abandoned ones still
    // run, or no thread could be started.
    bool start(const WorkspaceQuestion& question);
    // Gives up waiting for the outstanding lookup; its thread ends on its own.
    void abandon() noexcept { job_.reset(); }
    [[nodiscard]] bool outstanding() const noexcept { return job_ != nullptr; }
    // Raised once the outstanding lookup has answered; null when none is outstanding.
    [[nodiscard]] HANDLE answeredEvent() const noexcept;
    // The answer once there is one, which ends the lookup; none while it is still running.
    [[nodiscard]] std::optional<WorkspaceAnswer> takeAnswer();

private:
    struct Job;
    static DWORD WINAPI resolve(LPVOID parameter) noexcept;

    std::shared_ptr<const FileSystem> fileSystem_;
    std::shared_ptr<Job> job_;
    // Lookup threads still running, abandoned ones included; each job holds it too.
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace quillcast
