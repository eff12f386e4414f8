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

// Writes all count bytes within timeoutMs.
bool writePipe(HANDLE pipe, const void* bytes, std::uint32_t count, DWORD timeoutMs, HANDLE abort);
// Reads until size bytes have arrived; false when the time-out passes or abort is raised first.
bool readPipe(HANDLE pipe, void* buffer, std::uint32_t size, DWORD timeoutMs, HANDLE abort);

} // namespace quillcast
