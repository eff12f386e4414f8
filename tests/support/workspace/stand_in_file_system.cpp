/*
 * Sends each lookup through enter, which counts it and may hold it, throw or make it fail, before
 * the real file system answers. One mutex guards the state that tests and calling threads share,
 * and one condition variable signals both that a call is held and that calls may go on. The real
 * file system is asked with the mutex free, so a slow disk does not block the controls.
 */
#include "stand_in_file_system.h"

#include "util/unicode.h"
#include "util/path_comparison.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace quillcast::testing {

bool StandInFileSystem::enter() const
{
    std::unique_lock guard(mutex_);
    ++calls_;
    callers_.push_back(GetCurrentThreadId());
    if (holding_) {
        ++held_;
        changed_.notify_all();
        // Waiting gives up the mutex, so release and the counters stay usable meanwhile. The
        // predicate sends the thread back to sleep when the notification only announced another
        // held call.
        changed_.wait(guard, [&] { return !holding_; });
        --held_;
    }
    changed_.notify_all();
    // Read after the hold, so a failure or text set while the call waited applies to it. Throwing
    // takes precedence over failing, and the call has been counted either way.
    if (!throwText_.empty())
        throw std::runtime_error(throwText_);
    return failing_;
}

FileSystem::EntryKind StandInFileSystem::entryKind(const std::string& path) const
{
    if (enter())
        return EntryKind::unknown;
    return systemFileSystem().entryKind(path);
}

FileSystem::FileRead StandInFileSystem::readFile(const std::string& path, std::size_t maxBytes) const
{
    if (enter())
        return FileRead{};
    return systemFileSystem().readFile(path, maxBytes);
}

FileSystem::LongPath StandInFileSystem::longPathName(const std::string& path) const
{
    if (enter())
        return LongPath{};
    // Both sides are compared as full paths, so different spellings of one folder can match.
    const std::wstring full = fullPathOf(path);
    {
        const std::lock_guard guard(mutex_);
        for (const auto& [shortPath, longPath] : shortNames_) {
            const std::wstring shortFull = fullPathOf(shortPath);
            // With "C:\PROGRA~1" mapped to "C:\Program Files", the path "C:\PROGRA~1\a.txt" keeps
            // its tail "\a.txt" and becomes "C:\Program Files\a.txt". The entry added first wins.
            if (fullPathIsWithin(full, shortFull))
                return {LongPath::Status::resolved,
                        longPath + toUtf8(std::wstring_view(full).substr(shortFull.size()))};
        }
    }
    return systemFileSystem().longPathName(path);
}

void StandInFileSystem::addShortName(std::string shortPath, std::string longPath)
{
    const std::lock_guard guard(mutex_);
    shortNames_.emplace_back(std::move(shortPath), std::move(longPath));
}

void StandInFileSystem::hold()
{
    const std::lock_guard guard(mutex_);
    holding_ = true;
}

void StandInFileSystem::release()
{
    const std::lock_guard guard(mutex_);
    holding_ = false;
    changed_.notify_all();
}

void StandInFileSystem::fail(bool failing)
{
    const std::lock_guard guard(mutex_);
    failing_ = failing;
}

void StandInFileSystem::throwOnCall(std::string text)
{
    const std::lock_guard guard(mutex_);
    throwText_ = std::move(text);
}

std::size_t StandInFileSystem::callCount() const
{
    const std::lock_guard guard(mutex_);
    return calls_;
}

std::size_t StandInFileSystem::callsOn(DWORD threadId) const
{
    const std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(std::count(callers_.begin(), callers_.end(), threadId));
}

std::size_t StandInFileSystem::heldCallCount() const
{
    const std::lock_guard guard(mutex_);
    return held_;
}

bool StandInFileSystem::waitForHeldCalls(std::size_t count, DWORD timeoutMs) const
{
    std::unique_lock guard(mutex_);
    // held_ falls again as released calls go on, so wait for the count before calling release.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return held_ >= count; });
}

} // namespace quillcast::testing
