/*
 * Wraps a Windows critical section so that its set-up, its deletion and, through the guard, its
 * release follow C++ scopes.
 */
#pragma once

#include <windows.h>

namespace quillcast {

// A recursive lock over a Windows critical section; it neither copies nor moves.
class CriticalSection {
public:
    CriticalSection() noexcept { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() noexcept { EnterCriticalSection(&section_); }
    void unlock() noexcept { LeaveCriticalSection(&section_); }
    // Does not wait. It also succeeds when the calling thread already holds the lock, and each
    // success needs its own unlock.
    [[nodiscard]] bool tryLock() noexcept { return TryEnterCriticalSection(&section_) != FALSE; }

private:
    CRITICAL_SECTION section_;
};

// Holds the lock until the end of the scope, exceptions included. It keeps a reference, so the
// section must outlive it.
class [[nodiscard]] CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& section) noexcept : section_(section) { section_.lock(); }
    ~CriticalSectionGuard() { section_.unlock(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& section_;
};

} // namespace quillcast
