#include "discord/pipe_transport.h"

#include "util/win32_handle.h"

namespace quillcast {
namespace {

void appendLittleEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

class GateHold {
public:
    explicit GateHold(WriteGate* gate) noexcept : gate_(gate), admitted_(gate == nullptr || gate->enter()) {}
    ~GateHold()
    {
        if (gate_ != nullptr && admitted_)
            gate_->leave();
    }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

    [[nodiscard]] bool admitted() const noexcept { return admitted_; }

private:
    WriteGate* const gate_;
    const bool admitted_;
};

// One overlapped read or write with its own event, done within the time limit. start issues
// the call (ReadFile or WriteFile) with the prepared record, once the gate admits it.
template <typename Start>
Transfer transferWithin(HANDLE pipe, DWORD timeoutMs, HANDLE abort, WriteGate* gate, DWORD& transferred,
                        Start start)
{
    if (pipe == INVALID_HANDLE_VALUE)
        return Transfer::failed;
    KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return Transfer::failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    bool done = false;
    DWORD error = ERROR_SUCCESS;
    {
        const GateHold hold(gate);
        if (!hold.admitted())
            return Transfer::declined;
        done = start(overlapped);
        if (!done)
            error = GetLastError();
    }
    if (done)
        return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) ? Transfer::done
                                                                           : Transfer::failed;
    if (error != ERROR_IO_PENDING)
        return Transfer::failed;
    const HANDLE handles[2] = {overlapped.hEvent, abort};
    if (WaitForMultipleObjects(abort != nullptr ? 2 : 1, handles, FALSE, timeoutMs) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        // The cancelled operation may still complete; wait so the buffer outlives it.
        DWORD ignored = 0;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        return Transfer::failed;
    }
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) ? Transfer::done : Transfer::failed;
}

} // namespace

std::string buildFrame(std::uint32_t opcode, const std::string& payload)
{
    std::string frame;
    frame.reserve(frameHeaderSize + payload.size());
    appendLittleEndian(frame, opcode);
    appendLittleEndian(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    return frame;
}

std::uint32_t readLittleEndian(const unsigned char* bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

Transfer writePipe(HANDLE pipe, const void* bytes, std::uint32_t count, DWORD timeoutMs, HANDLE abort,
                   WriteGate* gate)
{
    DWORD written = 0;
    const Transfer result =
        transferWithin(pipe, timeoutMs, abort, gate, written, [&](OVERLAPPED& overlapped) {
            return WriteFile(pipe, bytes, count, nullptr, &overlapped) != FALSE;
        });
    return result == Transfer::done && written != count ? Transfer::failed : result;
}

bool readPipe(HANDLE pipe, void* buffer, std::uint32_t size, DWORD timeoutMs, HANDLE abort)
{
    // A byte-mode pipe may hand a reply over in pieces: read on until it is whole or the
    // time is up.
    std::uint32_t bytesRead = 0;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (bytesRead < size) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        DWORD got = 0;
        if (transferWithin(pipe, static_cast<DWORD>(deadline - now), abort, nullptr, got,
                           [&](OVERLAPPED& overlapped) {
                               return ReadFile(pipe, static_cast<char*>(buffer) + bytesRead, size - bytesRead,
                                               nullptr, &overlapped) != FALSE;
                           }) != Transfer::done)
            return false;
        bytesRead += got;
    }
    return true;
}

} // namespace quillcast
