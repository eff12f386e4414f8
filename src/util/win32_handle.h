#pragma once

#include <windows.h>

namespace quillcast {

// Owns one kernel handle; Traits::invalid() is the "no handle" value of its kind.
template <typename Traits> class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    [[nodiscard]] HANDLE get() const noexcept { return handle_; }
    [[nodiscard]] bool valid() const noexcept { return handle_ != Traits::invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    HANDLE release() noexcept
    {
        HANDLE handle = handle_;
        handle_ = Traits::invalid();
        return handle;
    }

    void reset(HANDLE handle = Traits::invalid()) noexcept
    {
        if (handle_ != Traits::invalid() && handle_ != handle)
            CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = Traits::invalid();
};

struct NullHandleTraits {
    static HANDLE invalid() noexcept { return nullptr; }
};

struct FileHandleTraits {
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

// Events, timers and threads report failure as null.
using KernelHandle = UniqueHandle<NullHandleTraits>;
// Files and pipes from CreateFile report failure as INVALID_HANDLE_VALUE.
using FileHandle = UniqueHandle<FileHandleTraits>;

} // namespace quillcast
