#pragma once

#include "discord/pipe_transport.h"
#include "discord/presence_activity.h"
#include "util/win32_handle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillcast {

// Receives a failure text; may be empty, and then the text is dropped.
using ErrorSink = std::function<void(const std::string&)>;

enum Opcode : std::uint32_t {
    Handshake = 0,
    Frame = 1,
};

// How long one exchange may wait for the pipe.
struct PipeTimeouts {
    DWORD writeMs = 2000;
    DWORD readMs = 3000;
};

// The one connection to the local Discord client. Failures are results handed to an
// ErrorSink, never exceptions. One thread at a time uses it: the refresh worker while it
// runs, the editor's thread once it has stopped.
class DiscordIpcClient {
public:
    explicit DiscordIpcClient(PipeTimeouts timeouts = {}) : timeouts_(timeouts) {}
    ~DiscordIpcClient();
    DiscordIpcClient(const DiscordIpcClient&) = delete;
    DiscordIpcClient& operator=(const DiscordIpcClient&) = delete;

    // Closes any old pipe, then tries the pipe indices in turn; true once a handshake succeeds.
    // A failed search reports one text: Discord's refusal of the ID if a Discord gave one.
    bool connect(std::int64_t clientId, const ErrorSink& sink);
    // One frame and its reply; a failed exchange closes the pipe and ends the connection.
    bool transact(std::uint32_t opcode, const std::string& payload, const ErrorSink& sink);

    bool sendActivity(const PresenceActivity& activity, const ErrorSink& sink);
    // The last activity command again, as a keep-alive; true when none has been sent.
    bool resendLast(const ErrorSink& sink);
    // While set, the gate decides whether an activity frame (or keep-alive) starts to be
    // written; one it declines is not sent, reports nothing and keeps the connection.
    void setWriteGate(WriteGate* gate) noexcept { writeGate_ = gate; }
    [[nodiscard]] bool lastFrameDeclined() const noexcept { return declined_; }
    // Clears the activity when connected, waiting at most clearReplyMs for the reply, and
    // closes the pipe in any case.
    void disconnect(const ErrorSink& sink, DWORD clearReplyMs = 250);

    // While set, a raised event ends every wait on the pipe, the exchange failing at once.
    void setAbortEvent(HANDLE event) noexcept { abortEvent_ = event; }

    [[nodiscard]] bool connected() const noexcept { return connected_; }
    // Whether Discord itself turned the last failed exchange down, with an error reply or a
    // close frame, rather than the pipe failing.
    [[nodiscard]] bool lastReplyRefused() const noexcept { return refused_; }
    [[nodiscard]] bool pipeOpen() const noexcept { return pipe_.valid(); }
    // The Discord user named by the READY reply of the last handshake; may be empty.
    [[nodiscard]] const std::string& userName() const noexcept { return userName_; }

    static std::string buildHandshake(std::int64_t clientId);

private:
    // Why an exchange failed, in the message table's words; an empty reason tells nothing
    // the next attempt will not tell better.
    struct Failure {
        bool refusedByDiscord = false; // a close frame or an error event
        std::string reason;
        bool declined = false; // by the write gate: nothing was written
    };

    // One exchange; a failure closes the pipe, unless the gate declined the write, and is
    // returned, not reported.
    std::optional<Failure> transactWithin(std::uint32_t opcode, const std::string& payload,
                                          PipeTimeouts timeouts, WriteGate* gate = nullptr);
    std::optional<Failure> exchange(std::uint32_t opcode, const std::string& payload, PipeTimeouts timeouts,
                                    WriteGate* gate);
    void closePipe() noexcept;

    const PipeTimeouts timeouts_;
    FileHandle pipe_;
    bool connected_ = false;
    bool refused_ = false;
    bool declined_ = false;
    HANDLE abortEvent_ = nullptr;
    WriteGate* writeGate_ = nullptr;
    std::string lastPayload_;
    std::string userName_;
    std::string replyBody_;
};

// Six decimal digits from a process-wide generator.
std::string makeNonce();
std::string buildSetActivityPayload(const PresenceActivity& activity);

} // namespace quillcast
