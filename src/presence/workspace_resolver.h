#pragma once

#include "util/win32_handle.h"
#include "workspace/file_system.h"
#include "workspace/workspace_lookup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillcast {

// What one lookup asks about the file being edited.
struct WorkspaceQuestion {
    std::string directory;
    std::string fileName;
    bool wantUrl = false;
    bool wantPrivate = false;
    // Whether origin has the branch, for a link to the file's page.
    bool wantLink = false;
    // The hidden folders that only long names can match the directory with (see
    // foldersNeedingLongNames); the lookup reads the short names.
    std::vector<std::string> hiddenWorkspaces = {};

    friend bool operator==(const WorkspaceQuestion&, const WorkspaceQuestion&) = default;
};

struct WorkspaceAnswer {
    FileLookup lookup;
    std::string failure; // what the lookup threw; empty when it answered
};

// Runs one workspace lookup at a time on a thread of its own. A file system that stops
// answering may hold that thread for as long as Windows waits: nobody waits for it, and it
// keeps the DLL loaded and its job alive until it ends, so no stop or unload waits for it.
// The threads are counted for the whole process, abandoned ones included, so that a share
// that hangs holds a few threads in all, however often the presence is restarted.
class WorkspaceResolver {
public:
    explicit WorkspaceResolver(std::shared_ptr<const FileSystem> fileSystem);
    WorkspaceResolver(const WorkspaceResolver&) = delete;
    WorkspaceResolver& operator=(const WorkspaceResolver&) = delete;

    // Starts a lookup; false when one is still outstanding, every lookup thread of the
    // process is taken, or no thread could be started.
    bool start(const WorkspaceQuestion& question);
    // Gives up waiting for the outstanding lookup; its thread ends on its own.
    void abandon() noexcept { job_.reset(); }
    [[nodiscard]] bool outstanding() const noexcept { return job_ != nullptr; }
    // Raised once the outstanding lookup has answered; null when none is outstanding.
    [[nodiscard]] HANDLE answeredEvent() const noexcept;
    // The answer once there is one, which ends the lookup; none while it is still running.
    [[nodiscard]] std::optional<WorkspaceAnswer> takeAnswer();

    // Raised whenever a lookup thread of the process ends, abandoned ones included; manual
    // reset, by the one worker that waits for a free thread.
    [[nodiscard]] static HANDLE threadEndedEvent() noexcept;
    [[nodiscard]] static bool anyThreadFree() noexcept;
    // Lookup threads of the process still running.
    [[nodiscard]] static int threadCount() noexcept;

private:
    struct Job;
    static DWORD WINAPI resolve(LPVOID parameter) noexcept;

    std::shared_ptr<const FileSystem> fileSystem_;
    std::shared_ptr<Job> job_;
};

} // namespace quillcast
