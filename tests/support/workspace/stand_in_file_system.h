#pragma once

#include "workspace/file_system.h"

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A stand-in for the file system under the workspace lookups: the real one answers, while
// the stand-in counts every call with the thread that made it, and can hold calls, as a
// share that stopped answering does, or fail them, as one that refuses access does. Short
// names come from a table of its own, so that a test picks them; other paths ask Windows.
//
//     auto files = std::make_shared<StandInFileSystem>();
//     PresenceEngine engine(timings, startThread, files);
//     files->hold();                               // from now on every call waits
//     ... ASSERT_TRUE(files->waitForHeldCalls(1));
//     files->release();
namespace quillcast::testing {

class StandInFileSystem : public FileSystem {
public:
    // Time limit of the wait helpers: generous, since Wine can be slow on a loaded machine.
    static constexpr DWORD defaultWaitMs = 20000;

    EntryKind entryKind(const std::string& path) const override;
    FileRead readFile(const std::string& path, std::size_t maxBytes) const override;
    // A path that is, or lies below, a short path of the table has its long path in its place.
    LongPath longPathName(const std::string& path) const override;

    // Gives the folder shortPath, spelt with a short name, the long path longPath.
    void addShortName(std::string shortPath, std::string longPath);

    // Calls wait until release from now on.
    void hold();
    void release();
    // Calls answer as failed (unknown, failed) from now on, or answer again.
    void fail(bool failing);
    // Calls throw std::runtime_error with the text from now on; an empty text stops it.
    void throwOnCall(std::string text);

    [[nodiscard]] std::size_t callCount() const;
    // Calls made on the given thread.
    [[nodiscard]] std::size_t callsOn(DWORD threadId) const;
    [[nodiscard]] std::size_t heldCallCount() const;
    bool waitForHeldCalls(std::size_t count, DWORD timeoutMs = defaultWaitMs) const;

private:
    // Counts the call, waits while held and throws when set to; true when it is to fail.
    bool enter() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::size_t calls_ = 0;
    mutable std::size_t held_ = 0;
    mutable std::vector<DWORD> callers_;
    bool holding_ = false;
    bool failing_ = false;
    std::string throwText_;
    std::vector<std::pair<std::string, std::string>> shortNames_;
};

} // namespace quillcast::testing
