#pragma once

#include "discord/presence_activity.h"
#include "util/critical_section.h"
#include "util/win32_handle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace quillcast {

// Receives a failure text; may be empty, and then the text is dropped.
using ErrorSink = std::function<void(const std::string&)>;

enum Opcode : std::uint32_t {
    Handshake = 0,
    Frame = 1,
};

// The one connection to the local Discord client. Failures are results handed to an
// ErrorSink, never exceptions. Callers of connect, transact and sendActivity hold lock.
class DiscordIpcClient {
public:
    DiscordIpcClient();
    ~DiscordIpcClient();
    DiscordIpcClient(const DiscordIpcClient&) = delete;
    DiscordIpcClient& operator=(const DiscordIpcClient&) = delete;

    bool connect(std::int64_t clientId, ErrorSink sink);
    // One frame and its reply; a failed exchange closes the pipe and clears connected.
    bool transact(std::uint32_t opcode, const std::string& payload, ErrorSink sink);

    bool sendActivity(const PresenceActivity& activity, ErrorSink sink);
    // Clears the activity when connected, and closes the pipe in any case.
    void disconnect(ErrorSink sink);

    [[nodiscard]] bool pipeOpen() const noexcept { return pipe.valid(); }
    void closePipe() noexcept { pipe.reset(); }

    static std::string buildHandshake(std::int64_t clientId);
    static bool writePipe(HANDLE pipe, const void* bytes, std::uint32_t count);
    // Reads until size bytes have arrived; false when the time-out passes first.
    static bool readPipe(HANDLE pipe, void* buffer, std::uint32_t size, std::uint32_t& bytesRead);

    CriticalSection lock;
    FileHandle pipe;
    bool connected = false;
    std::atomic<std::int64_t> lastActivityTime;
    PresenceActivity currentActivity;
    std::string lastPayload;
    // The Discord user named by the READY reply of the last handshake; may be empty.
    std::string userName;

private:
    bool exchange(std::uint32_t opcode, const std::string& payload, const ErrorSink& sink);

    std::string replyBody_;
};

// Six decimal digits from a process-wide generator.
std::string makeNonce();
std::string buildSetActivityPayload(const PresenceActivity& activity);

} // namespace quillcast
