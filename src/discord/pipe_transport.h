#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The bytes on Discord's pipe: overlapped reads and writes with a time limit, and the
// frame header. Every wait also ends when the abort event (which may be null) is raised.
namespace quillcast {

inline constexpr std::size_t frameHeaderSize = 8;

// The header and the payload of one frame, ready for a single write.
std::string buildFrame(std::uint32_t opcode, const std::string& payload);
std::uint32_t readLittleEndian(const unsigned char* bytes) noexcept;

// Asked at the moment a write is to start whether it may. A gate that admits holds off, until
// its end, whatever could change its answer: the write starts in between, and an overlapped
// write never waits to start.
class WriteGate {
public:
    // True, holding, when the write may start; false, holding nothing, when it must not.
    [[nodiscard]] virtual bool enter() noexcept = 0;
    virtual void leave() noexcept = 0;

protected:
    ~WriteGate() = default;
};

// How a read or a write ended.
enum class Transfer { done, declined, failed };

// Writes all count bytes within timeoutMs; declined, writing nothing, when the gate (which
// may be null) says no.
Transfer writePipe(HANDLE pipe, const void* bytes, std::uint32_t count, DWORD timeoutMs, HANDLE abort,
                   WriteGate* gate = nullptr);
// Reads until size bytes have arrived; false when the time-out passes or abort is raised first.
bool readPipe(HANDLE pipe, void* buffer, std::uint32_t size, DWORD timeoutMs, HANDLE abort);

} // namespace quillcast
