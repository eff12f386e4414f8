#pragma once

#include "util/win32_handle.h"

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the Discord desktop client: it serves \\.\pipe\discord-ipc-N (byte mode,
// overlapped) on threads of its own, records every frame it receives and answers each
// request as the test scripted it. Tests that use it must be declared SERVES_PIPES.
//
//     StandInDiscord discord(3);                    // serves index 3 from now on
//     discord.script({Reply::error(4000, "Bad")});  // answer for the next request
//     ... the client under test connects and sends ...
//     ASSERT_TRUE(discord.waitForFrames(2));
//     discord.frames()[1].payload ...
//
// Un-scripted requests get what Discord would answer: a READY dispatch for a handshake
// and a success echoing the request's nonce for a command (an error in refusing mode). A
// SET_ACTIVITY whose activity breaks one of Discord's limits (texts of 2 to 128 UTF-16 code
// units, picture keys of 1 to 256 or picture addresses absolute https of at most 256, links
// absolute http(s) of at most 256, a status display type of 0 to 2, at most 2 buttons with
// labels of 1 to 32 and absolute http(s) URLs of at most 512) is refused as Discord refuses
// it: an error, then the pipe closes.
// Ping (opcode 3) is answered with pong (opcode 4) carrying the same body, unless replies are held.
namespace quillcast::testing {

struct ReceivedFrame {
    std::uint32_t opcode = 0;
    std::uint32_t length = 0; // as announced in the header
    std::string payload;
    int connection = 0;         // 1 for the first client connection since construction, then 2, ...
    int reads = 0;              // ReadFile completions the frame's bytes arrived in: 1 for one write
    ULONGLONG receivedTick = 0; // GetTickCount64 when the frame was whole
};

// One scripted answer to one request (any opcode but ping).
struct Reply {
    enum class Kind {
        Usual,       // what Discord would answer: READY, success, or error when refusing
        Ready,       // opcode 1, READY dispatch
        Success,     // opcode 1, the command echoed with the request's nonce
        Error,       // opcode 1, evt "ERROR", code and message inside "data"
        ZeroLength,  // a header announcing length 0
        ShortHeader, // 4 header bytes, nothing more
        ShortBody,   // a header announcing more bytes than follow
        NotJson,     // a body that is not JSON
        Close,       // opcode 2 with {"code":..,"message":..}, then the pipe is closed
        NoAnswer,    // nothing at all
        Raw,         // the given opcode and body as they stand
        Bytes,       // the given bytes, unframed
    };

    Kind kind = Kind::Usual;
    int code = 0;
    std::string message;
    std::uint32_t opcode = 1;
    std::string body;
    DWORD delayMs = 0;        // wait this long before answering
    bool inPieces = false;    // written in three pieces with pauses: header half, header rest and
                              // half the body, the rest
    bool closesAfter = false; // the pipe is closed once the answer is written

    static Reply usual() { return {}; }
    static Reply ready() { return make(Kind::Ready); }
    static Reply success() { return make(Kind::Success); }
    static Reply error(int code = 4000, std::string message = "child \"activity\" fails because [...]");
    static Reply zeroLength() { return make(Kind::ZeroLength); }
    static Reply shortHeader() { return make(Kind::ShortHeader); }
    static Reply shortBody() { return make(Kind::ShortBody); }
    static Reply notJson() { return make(Kind::NotJson); }
    static Reply close(int code = 4000, std::string message = "Invalid Client ID");
    static Reply noAnswer() { return make(Kind::NoAnswer); }
    static Reply raw(std::uint32_t opcode, std::string body);
    static Reply bytes(std::string bytes);
    // The usual answer, sent only after the delay (beyond the client's time-outs).
    static Reply delayed(DWORD ms) { return usual().after(ms); }

    Reply after(DWORD ms) const
    {
        Reply delayedReply = *this;
        delayedReply.delayMs = ms;
        return delayedReply;
    }
    Reply split() const
    {
        Reply splitReply = *this;
        splitReply.inPieces = true;
        return splitReply;
    }
    Reply thenClose() const
    {
        Reply closingReply = *this;
        closingReply.closesAfter = true;
        return closingReply;
    }

private:
    static Reply make(Kind kind)
    {
        Reply reply;
        reply.kind = kind;
        return reply;
    }
};

class StandInDiscord {
public:
    // Time limit of the wait helpers: generous, since Wine can be slow on a loaded machine.
    static constexpr DWORD defaultWaitMs = 20000;

    // Starts serving at once unless startNow is false.
    explicit StandInDiscord(unsigned index = 0, bool startNow = true);
    ~StandInDiscord();
    StandInDiscord(const StandInDiscord&) = delete;
    StandInDiscord& operator=(const StandInDiscord&) = delete;

    // Serves the pipe; when start returns, a client can connect. Throws std::runtime_error
    // when the name cannot be served (another process serves it).
    void start();
    // Drops every connection and stops serving, as when Discord quits. Recorded frames,
    // counts and the script stay; start serves again.
    void stop();
    [[nodiscard]] bool running() const;
    [[nodiscard]] const std::string& pipeName() const { return pipeName_; }

    // Queues answers for the next requests, in order; afterwards the usual answers apply.
    void script(std::initializer_list<Reply> replies);
    void script(const Reply& reply);
    // Accept handshakes but answer every command with Reply::error().
    void refuseEveryCommand(bool refuse);
    // Accept handshakes but answer every command whose text holds text with Reply::error(),
    // as Discord refuses an activity it finds invalid; an empty text ends it.
    void refuseCommandsHolding(std::string text);
    // A hung Discord: after afterAnswers more answers, every request is recorded but its
    // answer waits, the pipe staying open, until releaseReplies (or stop).
    void holdReplies(std::size_t afterAnswers = 0);
    void releaseReplies();
    // Requests whose answer is being held back now.
    [[nodiscard]] std::size_t heldReplyCount() const;
    // Like Discord, answer a frame whose header arrives without all of its body with a
    // close frame (code 1003, "failed reading data") and close the pipe. On by default.
    void closeOnSplitFrames(bool close);

    [[nodiscard]] std::vector<ReceivedFrame> frames() const;
    [[nodiscard]] std::size_t frameCount() const;
    [[nodiscard]] std::size_t handshakeCount() const;
    [[nodiscard]] std::size_t connectionCount() const;     // accepted since construction
    [[nodiscard]] std::size_t openConnectionCount() const; // client connections now open
    void clearFrames();

    // Each returns false when the time limit passes first.
    bool waitForFrames(std::size_t count, DWORD timeoutMs = defaultWaitMs) const;
    bool waitForHandshakes(std::size_t count, DWORD timeoutMs = defaultWaitMs) const;
    bool waitForOpenConnections(std::size_t count, DWORD timeoutMs = defaultWaitMs) const;
    bool waitForHeldReplies(std::size_t count, DWORD timeoutMs = defaultWaitMs) const;

private:
    struct Connection;

    void acceptLoop(FileHandle listening);
    void serve(Connection& connection);
    bool answer(Connection& connection, const ReceivedFrame& request);
    bool awaitRelease();
    Reply nextReply(const ReceivedFrame& request);
    FileHandle createInstance(bool first);
    template <typename Predicate> bool waitFor(DWORD timeoutMs, Predicate predicate) const;

    std::string pipeName_;
    KernelHandle stopEvent_;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<ReceivedFrame> frames_;
    std::deque<Reply> script_;
    std::size_t handshakes_ = 0;
    std::size_t accepted_ = 0;
    std::size_t open_ = 0;
    std::size_t held_ = 0;
    std::size_t answers_ = 0;
    std::size_t holdFrom_ = 0; // answers_ at which holding begins
    bool holding_ = false;
    bool refuse_ = false;
    std::string refuseHolding_;
    bool closeOnSplit_ = true;
    bool running_ = false;
};

// Polls condition until it holds; false when the time limit passes first.
bool waitUntil(const std::function<bool()>& condition, DWORD limitMs = StandInDiscord::defaultWaitMs);

} // namespace quillcast::testing
