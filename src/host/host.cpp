/*
 * Sends messages to the host's windows and turns its text answers into strings. NppSendMessage
 * guards the thread for all of them; queryHostText tries ever larger buffers, while
 * getFullPathFromBufferId asks for the length first. hostBinding must hold the host's window
 * before any query.
 */
#include "host/host.h"

#include "util/messages.h"
#include "util/unicode.h"

#include <new>
#include <vector>

namespace quillcast {

HostBinding hostBinding;

LRESULT NppSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null or destroyed window has thread id 0, which matches no running thread, so it throws
    // here as well.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        throw UserFacingError("NppSendMessage cannot be called from a background thread.");
    return SendMessageW(window, message, wParam, lParam);
}

namespace {

std::wstring queryHostText(UINT message)
{
    constexpr size_t maximumCapacity = 1048576;
    size_t capacity = 260;
    for (;;) {
        std::vector<wchar_t> buffer(capacity, L'\0');
        if (NppSendMessage(hostBinding.npp.nppHandle, message, capacity,
                           reinterpret_cast<LPARAM>(buffer.data())) != 0) {
            // Guarantees an end for the string even if the host filled the whole buffer.
            buffer.back() = L'\0';
            return std::wstring(buffer.data());
        }
        // A reply of 0 is taken as too little room. From 260 the doubling reaches 532,480 as the
        // last size tried; the next, 1,064,960, is over the limit.
        capacity *= 2;
        if (capacity > maximumCapacity)
            throw std::bad_alloc();
    }
}

} // namespace

std::string getHostPathText(UINT message)
{
    return toUtf8(queryHostText(message));
}

std::wstring getConfigDirectory()
{
    return queryHostText(msg::getPluginsConfigDir);
}

std::wstring getFullPathFromBufferId(UINT_PTR bufferId)
{
    const HWND host = hostBinding.npp.nppHandle;
    const LRESULT length = NppSendMessage(host, msg::getFullPathFromBufferId, bufferId, 0);
    if (length <= 0)
        return {};
    // The host copies the whole path with no capacity given: the buffer must hold it all.
    std::vector<wchar_t> path(static_cast<std::size_t>(length) + 1, L'\0');
    NppSendMessage(host, msg::getFullPathFromBufferId, bufferId, reinterpret_cast<LPARAM>(path.data()));
    path.back() = L'\0';
    return std::wstring(path.data());
}

} // namespace quillcast
