/*
 * Serves a named pipe with overlapped I/O and answers length-prefixed JSON frames in Discord's
 * manner. An accept thread keeps a listening instance ready and hands a connected client to a
 * serving thread of its own, which reassembles frames, records them and passes them to answer.
 * There a reply may be held back, then comes from the script or from judging the request, and is
 * written to the pipe. Recorded frames, counters, script and modes are shared under mutex_, and
 * changed_ wakes whoever waits for them. The stop event breaks blocking pipe waits, so stop sets
 * it before joining the threads.
 */
#include "stand_in_discord.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quillcast::testing {

namespace {

// Sizes both directions of the pipe and also the read buffer in serve.
constexpr DWORD pipeBufferSize = 64 * 1024;
constexpr std::uint32_t opcodeClose = 2;
constexpr std::uint32_t opcodePing = 3;
constexpr std::uint32_t opcodePong = 4;

// acceptLoop tells Stopped from Failed: the first ends the loop, the second moves on to the next
// instance. serve and writeOnce treat whatever is not Done as the end.
enum class IoResult { Done, Failed, Stopped, TimedOut };

// Waits for one overlapped operation, cancelling it when the stop event or the time limit
// comes first; the cancelled operation is waited for so that its buffer outlives it.
IoResult finishIo(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, HANDLE stop, DWORD timeoutMs,
                  DWORD& bytes)
{
    bytes = 0;
    // ERROR_IO_PENDING is the normal outcome of starting overlapped work. The error code must be
    // read before another API call can replace it.
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return IoResult::Failed;
    // When both handles are signalled, the lowest index is reported, so an operation that has
    // completed wins over a stop arriving at the same moment.
    const HANDLE handles[2] = {overlapped.hEvent, stop};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
    if (waited != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        // The operation may still complete while it is being cancelled. The result stays Stopped
        // or TimedOut even then, and callers do not use bytes in that case.
        GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
        return waited == WAIT_OBJECT_0 + 1 ? IoResult::Stopped : IoResult::TimedOut;
    }
    return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) ? IoResult::Done : IoResult::Failed;
}

// A byte-mode read completes with whatever has arrived, up to size. Done can therefore mean part
// of a frame or several frames at once, and serve does the reassembly.
IoResult readSome(HANDLE pipe, char* buffer, DWORD size, HANDLE stop, DWORD timeoutMs, DWORD& bytes)
{
    KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return IoResult::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    // The byte count is left out here because it is not reliable for overlapped calls; finishIo
    // fetches it once the operation is complete.
    const BOOL started = ReadFile(pipe, buffer, size, nullptr, &overlapped);
    return finishIo(pipe, overlapped, started, stop, timeoutMs, bytes);
}

// Has no time limit: a client that does not read while the pipe is full keeps this waiting until
// the stop event. A short write counts as failure.
bool writeOnce(HANDLE pipe, const std::string& bytes, HANDLE stop)
{
    KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    const BOOL started =
        WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
    DWORD written = 0;
    return finishIo(pipe, overlapped, started, stop, INFINITE, written) == IoResult::Done &&
           written == bytes.size();
}

// A byte-mode pipe may hand a reply over in pieces; split writes show that the client reads
// on until the announced length has arrived.
bool writeAll(HANDLE pipe, const std::string& bytes, HANDLE stop, bool inPieces = false)
{
    // Below 8 bytes there is no whole header to cut, so such replies go out in one write even when
    // pieces are asked for.
    if (!inPieces || bytes.size() < 8)
        return writeOnce(pipe, bytes, stop);
    // A 28-byte frame gives the cuts 0, 4, 18, 28 and so pieces of 4, 14 and 10 bytes: half the
    // header, the other half with half the body, then the rest.
    const std::size_t cuts[] = {0, 4, 8 + (bytes.size() - 8) / 2, bytes.size()};
    for (std::size_t piece = 0; piece + 1 < std::size(cuts); ++piece) {
        // The pause between pieces waits on the stop event, so stopping cuts it short.
        // WAIT_TIMEOUT means that the 50 ms passed undisturbed.
        if (piece > 0 && WaitForSingleObject(stop, 50) != WAIT_TIMEOUT)
            return false;
        if (!writeOnce(pipe, bytes.substr(cuts[piece], cuts[piece + 1] - cuts[piece]), stop))
            return false;
    }
    return true;
}

// Lowest byte first: 64 becomes the bytes 40 00 00 00 in hex.
void appendLittleEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Needs four bytes from offset on and does not check for them; serve calls it once 8 or more bytes
// are pending.
std::uint32_t readLittleEndian(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Starts at the highest byte and shifts down to the lowest. Without the unsigned cast, a byte
    // such as 0x80 could be sign-extended and set the upper bits of value.
    for (int index = 3; index >= 0; --index)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + index]);
    return value;
}

// Header and body in one string: opcode, then the body's size in bytes, not characters. With
// opcode 1 and an empty body it is 01 followed by seven zero bytes.
std::string frame(std::uint32_t opcode, const std::string& body)
{
    std::string bytes;
    appendLittleEndian(bytes, opcode);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(body.size()));
    return bytes + body;
}

// What the request said, as far as an answer repeats it.
struct RequestFacts {
    // Stands when the request names no command or is not a JSON object, so an answer has a cmd
    // even then. The nonce and activity stay null in that case.
    nlohmann::json cmd = "SET_ACTIVITY";
    nlohmann::json nonce;
    nlohmann::json activity;
};

RequestFacts readRequest(const std::string& payload)
{
    RequestFacts facts;
    // With exceptions switched off, malformed text yields a discarded value. It is not an object,
    // so the one check below covers bad JSON and JSON of another type.
    const auto request = nlohmann::json::parse(payload, nullptr, false);
    if (!request.is_object())
        return facts;
    // The presence test has to come first: indexing a const JSON object with a missing key is
    // undefined behaviour. The other lookups in these helpers follow the same rule.
    if (request.contains("cmd"))
        facts.cmd = request["cmd"];
    if (request.contains("nonce"))
        facts.nonce = request["nonce"];
    if (request.contains("args") && request["args"].is_object() && request["args"].contains("activity"))
        facts.activity = request["args"]["activity"];
    return facts;
}

// The body is fixed and takes nothing from the handshake; its nonce is null.
std::string readyBody()
{
    return nlohmann::json{{"cmd", "DISPATCH"},
                          {"data",
                           {{"v", 1},
                            {"config", {{"environment", "production"}}},
                            {"user", {{"id", "1"}, {"username", "stand-in"}, {"discriminator", "0"}}}}},
                          {"evt", "READY"},
                          {"nonce", nullptr}}
        .dump();
}

// Discord's own checks of a handshake; an empty result means it is accepted.
Reply judgeHandshake(const std::string& payload)
{
    // Acceptance is returned as Reply::ready(), refusals as close replies. The checks run in
    // order, so a handshake with both a wrong version and no client id gets 4004, not 4000.
    const auto handshake = nlohmann::json::parse(payload, nullptr, false);
    if (!handshake.is_object())
        return Reply::close(1003, "Unsupported data");
    if (!handshake.contains("v") || handshake["v"] != 1)
        return Reply::close(4004, "Invalid API version");
    if (!handshake.contains("client_id") || !handshake["client_id"].is_string())
        return Reply::close(4000, "Invalid Client ID");
    return Reply::ready();
}

// A child of Discord's schema that fails, with the reason its validator gives: "child
// \"activity\" fails because [child \"details\" fails because [...]]".
std::string failing(const std::vector<std::string>& path, const std::string& reason)
{
    // Wraps from the innermost name outwards, hence the reverse walk. The path activity, buttons,
    // 0 puts the reason inside child "0", that inside "buttons", and "activity" ends up outermost.
    std::string text = reason;
    for (auto name = path.rbegin(); name != path.rend(); ++name)
        text = "child \"" + *name + "\" fails because [" + text + "]";
    return text;
}

// JavaScript's length: UTF-16 code units. The parser has already refused ill-formed UTF-8.
std::size_t jsLength(const std::string& utf8)
{
    // MultiByteToWideChar rejects a length of 0, so the empty string is answered here.
    if (utf8.empty())
        return 0;
    // Without an output buffer the call just returns the number of units needed. An emoji such as
    // U+1F600 takes 4 bytes in UTF-8 and counts as 2; a plain ASCII letter counts as 1.
    return static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0));
}

// Why a string member breaks its limits; empty when it keeps them or is absent.
std::string lengthFault(const nlohmann::json& object, const std::string& name, std::size_t shortest,
                        std::size_t longest)
{
    // Absence is fine, but a member that is present with the value null is not: it fails the
    // string test below.
    if (!object.contains(name))
        return {};
    const nlohmann::json& value = object[name];
    if (!value.is_string())
        return "\"" + name + "\" must be a string";
    const std::size_t length = jsLength(value.get<std::string>());
    // Both limits are inclusive. With 2 and 128, a text of 1 unit is too short, while 2 and 128
    // units pass.
    if (length < shortest)
        return "\"" + name + "\" length must be at least " + std::to_string(shortest) + " characters long";
    if (length > longest)
        return "\"" + name + "\" length must be less than or equal to " + std::to_string(longest) +
               " characters long";
    return {};
}

// Changes A to Z and leaves the other bytes alone, whatever the locale. The result is as long as
// the input, so offsets found in one hold in the other.
std::string lowerAscii(const std::string& text)
{
    std::string lower;
    for (const char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// An absolute http or https URI (https alone when secureOnly): scheme, "//", a host, and only
// the characters a URI may hold.
bool isWebUri(const std::string& text, bool secureOnly)
{
    const std::string lower = lowerAscii(text);
    const std::size_t hostAt = lower.starts_with("https://")                 ? 8
                               : lower.starts_with("http://") && !secureOnly ? 7
                                                                             : 0;
    if (hostAt == 0 || hostAt == text.size() ||
        std::string_view("/?#:@").find(text[hostAt]) != std::string_view::npos)
        return false;
    const std::string_view allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                     "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The percent sign is missing from the allowed set, so it passes solely as the start of a
        // full escape: "%2F" is accepted, "%zz" or a trailing "%2" is not. The two digits are then
        // checked as ordinary characters.
        if (text[at] == '%' && at + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[at + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[at + 2])))
            continue;
        if (allowed.find(text[at]) == std::string_view::npos)
            return false;
    }
    return true;
}

// Why a URI member breaks its limits; empty when it keeps them or is absent.
std::string uriFault(const nlohmann::json& object, const std::string& name, std::size_t longest,
                     bool secureOnly = false)
{
    // The length rule is reported before the URI rule. Getting past this point proves that the
    // member exists and is a string, which the get below relies on.
    if (const std::string fault = lengthFault(object, name, 1, longest);
        !fault.empty() || !object.contains(name))
        return fault;
    if (isWebUri(object[name].get<std::string>(), secureOnly))
        return {};
    return "\"" + name + "\" must be a valid uri with a scheme matching the " +
           (secureOnly ? "https" : "http|https") + " pattern";
}

// A picture is an asset key, or the address of an image that Discord fetches over https.
std::string pictureFault(const nlohmann::json& assets, const std::string& name)
{
    if (assets.contains(name) && assets[name].is_string()) {
        const std::string lower = lowerAscii(assets[name].get<std::string>());
        if (lower.starts_with("https://") || lower.starts_with("http://"))
            return uriFault(assets, name, 256, true);
    }
    return lengthFault(assets, name, 1, 256);
}

std::string buttonFault(const nlohmann::json& button)
{
    if (!button.is_object())
        return "\"value\" must be an object";
    // With both members missing, the label is the one reported.
    if (!button.contains("label") || !button.contains("url"))
        return button.contains("label") ? "\"url\" is required" : "\"label\" is required";
    if (const std::string fault = lengthFault(button, "label", 1, 32); !fault.empty())
        return failing({"label"}, fault);
    if (const std::string fault = uriFault(button, "url", 512); !fault.empty())
        return failing({"url"}, fault);
    return {};
}

// Why Discord refuses the activity; empty when it takes it.
std::string activityFault(const nlohmann::json& activity)
{
    // Checking stops at the first fault, so the order of these blocks decides which message a
    // client sees when an activity breaks several limits.
    for (const char* name : {"state", "details"}) {
        if (const std::string fault = lengthFault(activity, name, 2, 128); !fault.empty())
            return failing({"activity", name}, fault);
    }
    for (const char* name : {"state_url", "details_url"}) {
        if (const std::string fault = uriFault(activity, name, 256); !fault.empty())
            return failing({"activity", name}, fault);
    }
    if (activity.contains("status_display_type")) {
        const nlohmann::json& shown = activity["status_display_type"];
        // The type test short-circuits the comparisons. It also refuses 1.0 and true, since
        // neither is stored as an integer.
        if (!shown.is_number_integer() || shown < 0 || shown > 2)
            return failing({"activity", "status_display_type"},
                           "\"status_display_type\" must be one of [0, 1, 2]");
    }
    // An assets member that is not an object is skipped, not refused.
    if (activity.contains("assets") && activity["assets"].is_object()) {
        const nlohmann::json& assets = activity["assets"];
        for (const char* name : {"large_image", "small_image"}) {
            if (const std::string fault = pictureFault(assets, name); !fault.empty())
                return failing({"activity", "assets", name}, fault);
        }
        for (const char* name : {"large_url", "small_url"}) {
            if (const std::string fault = uriFault(assets, name, 256); !fault.empty())
                return failing({"activity", "assets", name}, fault);
        }
        for (const char* name : {"large_text", "small_text"}) {
            if (const std::string fault = lengthFault(assets, name, 2, 128); !fault.empty())
                return failing({"activity", "assets", name}, fault);
        }
    }
    if (activity.contains("buttons")) {
        const nlohmann::json& buttons = activity["buttons"];
        if (!buttons.is_array())
            return failing({"activity", "buttons"}, "\"buttons\" must be an array");
        if (buttons.size() > 2)
            return failing({"activity", "buttons"}, "\"buttons\" must contain less than or equal to 2 items");
        // The position serves as the child's name, so a fault in the second button is reported
        // under "1".
        for (std::size_t index = 0; index < buttons.size(); ++index) {
            if (const std::string fault = buttonFault(buttons[index]); !fault.empty())
                return failing({"activity", "buttons", std::to_string(index)}, fault);
        }
    }
    return {};
}

// Discord's own checks of a command: an activity outside its limits is refused with an
// error, and the pipe closes.
Reply judgeCommand(const std::string& payload)
{
    const auto command = nlohmann::json::parse(payload, nullptr, false);
    // Judges nothing but a SET_ACTIVITY that carries an activity; other payloads, malformed JSON
    // included, get a success.
    if (!command.is_object() || !command.contains("cmd") || command["cmd"] != "SET_ACTIVITY" ||
        !command.contains("args") || !command["args"].is_object() || !command["args"].contains("activity"))
        return Reply::success();
    const nlohmann::json& activity = command["args"]["activity"];
    // A null activity, as sent to clear the presence, has no limits to check.
    if (!activity.is_object())
        return Reply::success();
    const std::string fault = activityFault(activity);
    return fault.empty() ? Reply::success() : Reply::error(4000, fault).thenClose();
}

// Sends a close frame; the caller then drops the connection.
void closeWith(HANDLE pipe, int code, const std::string& message, HANDLE stop)
{
    // The outcome of the write is ignored, because the connection ends whether or not the frame
    // gets through.
    const nlohmann::json body{{"code", code}, {"message", message}};
    writeAll(pipe, frame(opcodeClose, body.dump()), stop);
}

// Writes the reply; false when the connection ends with it (a close) or the write fails.
bool writeReply(HANDLE pipe, const Reply& reply, const RequestFacts& facts, HANDLE stop)
{
    switch (reply.kind) {
    // answer swaps Usual for a concrete verdict before calling this, so the label merely shares
    // the READY path.
    case Reply::Kind::Usual:
    case Reply::Kind::Ready:
        return writeAll(pipe, frame(1, readyBody()), stop, reply.inPieces);
    case Reply::Kind::Success: {
        const nlohmann::json data = facts.activity.is_null() ? nlohmann::json() : facts.activity;
        const nlohmann::json body{
            {"cmd", facts.cmd}, {"data", data}, {"evt", nullptr}, {"nonce", facts.nonce}};
        return writeAll(pipe, frame(1, body.dump()), stop, reply.inPieces);
    }
    case Reply::Kind::Error: {
        const nlohmann::json body{{"cmd", facts.cmd},
                                  {"data", {{"code", reply.code}, {"message", reply.message}}},
                                  {"evt", "ERROR"},
                                  {"nonce", facts.nonce}};
        return writeAll(pipe, frame(1, body.dump()), stop, reply.inPieces);
    }
    case Reply::Kind::ZeroLength:
        return writeAll(pipe, frame(1, ""), stop, reply.inPieces);
    case Reply::Kind::ShortHeader:
        // Keeps the opcode half of the header. At 4 bytes it is too short for writeAll to split.
        return writeAll(pipe, frame(1, "").substr(0, 4), stop, reply.inPieces);
    case Reply::Kind::ShortBody: {
        // Built by hand because frame would announce the true size. Here the header promises 64
        // bytes and 7 follow.
        std::string bytes;
        appendLittleEndian(bytes, 1);
        appendLittleEndian(bytes, 64);
        return writeAll(pipe, bytes + R"({"cmd":)", stop, reply.inPieces);
    }
    case Reply::Kind::NotJson:
        return writeAll(pipe, frame(1, "this is not JSON"), stop, reply.inPieces);
    case Reply::Kind::Close:
        closeWith(pipe, reply.code, reply.message, stop);
        return false;
    // Returning true keeps the pipe open, so the client is left waiting instead of seeing a
    // disconnect.
    case Reply::Kind::NoAnswer:
        return true;
    case Reply::Kind::Raw:
        return writeAll(pipe, frame(reply.opcode, reply.body), stop, reply.inPieces);
    case Reply::Kind::Bytes:
        return writeAll(pipe, reply.body, stop, reply.inPieces);
    }
    return true;
}

} // namespace

Reply Reply::error(int code, std::string message)
{
    Reply reply = make(Kind::Error);
    reply.code = code;
    reply.message = std::move(message);
    return reply;
}

Reply Reply::close(int code, std::string message)
{
    Reply reply = make(Kind::Close);
    reply.code = code;
    reply.message = std::move(message);
    return reply;
}

Reply Reply::raw(std::uint32_t opcode, std::string body)
{
    Reply reply = make(Kind::Raw);
    reply.opcode = opcode;
    reply.body = std::move(body);
    return reply;
}

// Uses the body field to carry the bytes; writeReply sends them without adding a header.
Reply Reply::bytes(std::string bytes)
{
    Reply reply = make(Kind::Bytes);
    reply.body = std::move(bytes);
    return reply;
}

// One accepted client. It lives on the heap so that the reference held by its thread stays valid
// while connections_ grows. Entries of clients that have left remain there until stop joins their
// threads.
struct StandInDiscord::Connection {
    FileHandle pipe;
    int id = 0;
    std::thread thread;
};

// The stop event is manual-reset: one SetEvent reaches the accept thread and the serving threads
// alike, and it stays set for waits that begin later.
StandInDiscord::StandInDiscord(unsigned index, bool startNow)
    : pipeName_("\\\\.\\pipe\\discord-ipc-" + std::to_string(index)),
      stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!stopEvent_)
        throw std::runtime_error("stand-in Discord: CreateEventW failed");
    if (startNow)
        start();
}

// The threads must be joined before the members go, since destroying a joinable std::thread
// terminates the process.
StandInDiscord::~StandInDiscord()
{
    stop();
}

void StandInDiscord::start()
{
    std::lock_guard guard(mutex_);
    // A second start while serving does nothing.
    if (running_)
        return;
    // stop leaves the event set; without this reset the new threads would end at their first wait.
    ResetEvent(stopEvent_.get());
    // Created here and not on the accept thread, so that a client can connect as soon as start
    // returns and a failure reaches the caller as an exception.
    FileHandle first = createInstance(true);
    if (!first)
        throw std::runtime_error("stand-in Discord: cannot serve " + pipeName_ + " (error " +
                                 std::to_string(GetLastError()) + ")");
    acceptThread_ = std::thread(&StandInDiscord::acceptLoop, this, std::move(first));
    running_ = true;
}

void StandInDiscord::stop()
{
    {
        std::lock_guard guard(mutex_);
        if (!running_)
            return;
        // Replies held in awaitRelease wait on changed_, not on the stop event, so they need this
        // flag and the notification to wake.
        running_ = false;
        changed_.notify_all();
    }
    SetEvent(stopEvent_.get());
    // Joined without the lock, which the accept thread may need to finish registering a client.
    // Once it has ended, no connection can be added behind the swap below.
    acceptThread_.join();
    std::vector<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard guard(mutex_);
        // Moves the list out so that the joins run unlocked: a serving thread takes mutex_ on its
        // way out and would otherwise deadlock with this one.
        ended.swap(connections_);
    }
    for (auto& connection : ended)
        connection->thread.join();
}

bool StandInDiscord::running() const
{
    std::lock_guard guard(mutex_);
    return running_;
}

void StandInDiscord::script(std::initializer_list<Reply> replies)
{
    std::lock_guard guard(mutex_);
    // Appends to whatever is still queued; earlier replies are used first.
    script_.insert(script_.end(), replies.begin(), replies.end());
}

void StandInDiscord::script(const Reply& reply)
{
    // The braces select the list overload, which does the locking. Taking mutex_ here as well
    // would deadlock.
    script({reply});
}

void StandInDiscord::refuseEveryCommand(bool refuse)
{
    std::lock_guard guard(mutex_);
    refuse_ = refuse;
}

void StandInDiscord::refuseCommandsHolding(std::string text)
{
    std::lock_guard guard(mutex_);
    refuseHolding_ = std::move(text);
}

void StandInDiscord::holdReplies(std::size_t afterAnswers)
{
    std::lock_guard guard(mutex_);
    holding_ = true;
    // With 3 answers given and afterAnswers at 2, holding begins at 5: two more requests pass and
    // the next one waits.
    holdFrom_ = answers_ + afterAnswers;
}

void StandInDiscord::releaseReplies()
{
    std::lock_guard guard(mutex_);
    holding_ = false;
    changed_.notify_all();
}

std::size_t StandInDiscord::heldReplyCount() const
{
    std::lock_guard guard(mutex_);
    return held_;
}

// False when the stand-in stops while the reply is held.
bool StandInDiscord::awaitRelease()
{
    // Blocks the thread that serves the connection, so a connection has at most one held request.
    // Frames the client sends behind it are recorded after the release.
    std::unique_lock guard(mutex_);
    if (holding_ && answers_ >= holdFrom_) {
        ++held_;
        // Wakes waitForHeldReplies, which watches held_.
        changed_.notify_all();
        changed_.wait(guard, [&] { return !holding_ || !running_; });
        --held_;
        changed_.notify_all();
        if (!running_)
            return false;
    }
    // Counts requests let through the gate, before their reply is chosen or written. Pings and
    // requests that get no answer are included.
    ++answers_;
    return true;
}

void StandInDiscord::closeOnSplitFrames(bool close)
{
    std::lock_guard guard(mutex_);
    closeOnSplit_ = close;
}

// Returns a copy, so the caller can read it while serving threads go on recording.
std::vector<ReceivedFrame> StandInDiscord::frames() const
{
    std::lock_guard guard(mutex_);
    return frames_;
}

std::size_t StandInDiscord::frameCount() const
{
    std::lock_guard guard(mutex_);
    return frames_.size();
}

std::size_t StandInDiscord::handshakeCount() const
{
    std::lock_guard guard(mutex_);
    return handshakes_;
}

std::size_t StandInDiscord::connectionCount() const
{
    std::lock_guard guard(mutex_);
    return accepted_;
}

std::size_t StandInDiscord::openConnectionCount() const
{
    std::lock_guard guard(mutex_);
    return open_;
}

// Later waits for frames and handshakes count from zero again. The connection counters and the
// script are left as they are.
void StandInDiscord::clearFrames()
{
    std::lock_guard guard(mutex_);
    frames_.clear();
    handshakes_ = 0;
}

// The predicate runs with mutex_ held, so it must read the members directly; calling a public
// getter would lock again. Code that changes a watched member has to notify changed_, or the wait
// may notice it only at the time limit. A condition that already holds returns at once.
template <typename Predicate> bool StandInDiscord::waitFor(DWORD timeoutMs, Predicate predicate) const
{
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), predicate);
}

bool StandInDiscord::waitForFrames(std::size_t count, DWORD timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return frames_.size() >= count; });
}

bool StandInDiscord::waitForHandshakes(std::size_t count, DWORD timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return handshakes_ >= count; });
}

// Compares for equality, unlike the other waits, so that a test can wait for the count to fall,
// for instance to 0.
bool StandInDiscord::waitForOpenConnections(std::size_t count, DWORD timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return open_ == count; });
}

bool StandInDiscord::waitForHeldReplies(std::size_t count, DWORD timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return held_ >= count; });
}

FileHandle StandInDiscord::createInstance(bool first)
{
    // The first-instance flag makes creation fail when the name already exists, which is how start
    // detects another server. Later instances must leave it out, since by then the name is in use
    // by this object.
    const DWORD openMode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return FileHandle(
        CreateNamedPipeA(pipeName_.c_str(), openMode,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                         PIPE_UNLIMITED_INSTANCES, pipeBufferSize, pipeBufferSize, 0, nullptr));
}

void StandInDiscord::acceptLoop(FileHandle listening)
{
    // An exception leaving a thread function would terminate the test process, so it is reported
    // on stderr instead.
    try {
        while (listening) {
            KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!event)
                throw std::runtime_error("CreateEventW failed");
            OVERLAPPED overlapped{};
            overlapped.hEvent = event.get();
            bool clientArrived = ConnectNamedPipe(listening.get(), &overlapped) != FALSE;
            // A client may connect between the creation of the instance and this call. No
            // operation is pending then and the event is not signalled, so waiting for it would
            // hang.
            if (!clientArrived && GetLastError() == ERROR_PIPE_CONNECTED) {
                clientArrived = true;
            } else if (!clientArrived) {
                DWORD unused = 0;
                // Passing FALSE makes finishIo look at the last error, which still is
                // ConnectNamedPipe's: pending is waited for, other codes fail.
                const IoResult result =
                    finishIo(listening.get(), overlapped, FALSE, stopEvent_.get(), INFINITE, unused);
                if (result == IoResult::Stopped)
                    return;
                clientArrived = result == IoResult::Done;
            }
            // The next instance listens before this client is served, so a client that
            // hangs up and reconnects at once always finds the name served.
            FileHandle next = createInstance(false);
            // When connecting failed, the instance is dropped by the assignment below and the loop
            // goes on with the next.
            if (clientArrived) {
                std::lock_guard guard(mutex_);
                auto connection = std::make_unique<Connection>();
                connection->pipe = std::move(listening);
                // Incremented before use, so the first client gets id 1. The numbering goes on
                // across stop and start.
                connection->id = static_cast<int>(++accepted_);
                // Counted here, under the same lock as accepted_, and taken back at the end of
                // serve.
                ++open_;
                // Taken before the pointer is moved into the list; the object itself does not
                // move.
                Connection& served = *connection;
                connections_.push_back(std::move(connection));
                served.thread = std::thread(&StandInDiscord::serve, this, std::ref(served));
                changed_.notify_all();
            }
            listening = std::move(next);
        }
        // Reached when createInstance gave no handle; an ordinary stop returns from inside the
        // loop.
        std::fprintf(stderr, "stand-in Discord: no further instance of %s\n", pipeName_.c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "stand-in Discord: stops accepting: %s\n", failure.what());
    }
}

void StandInDiscord::serve(Connection& connection)
{
    try {
        std::string pending;
        // Number of reads that contributed to the frame now at the front of pending.
        int pendingReads = 0;
        std::vector<char> buffer(pipeBufferSize);
        bool open = true;
        while (open) {
            DWORD got = 0;
            if (readSome(connection.pipe.get(), buffer.data(), pipeBufferSize, stopEvent_.get(), INFINITE,
                         got) != IoResult::Done)
                break;
            // A zero-length write by the client completes a read with 0 bytes. It is not the end
            // of the connection, which shows up as a failed read.
            if (got == 0)
                continue;
            pending.append(buffer.data(), got);
            ++pendingReads;
            // One read can deliver several frames, so whole ones are taken out until the rest is
            // too short.
            while (open && pending.size() >= 8) {
                const std::uint32_t length = readLittleEndian(pending, 4);
                // The size is at least 8 here, so the subtraction cannot wrap. Adding 8 to length
                // in 32 bits could: 0xFFFFFFFF + 8 gives 7.
                if (pending.size() - 8 < length)
                    break;
                ReceivedFrame received{readLittleEndian(pending, 0),
                                       length,
                                       pending.substr(8, length),
                                       connection.id,
                                       pendingReads,
                                       GetTickCount64()};
                pending.erase(0, 8 + std::size_t{length});
                // Bytes left over came with the latest read, so the next frame starts at 1. Two
                // frames sent in a single write and read together both report 1.
                pendingReads = pending.empty() ? 0 : 1;
                {
                    // Recorded before it is answered, so a test can see a request whose reply is
                    // held or delayed. The lock ends before answer, which takes it again.
                    std::lock_guard guard(mutex_);
                    frames_.push_back(received);
                    if (received.opcode == 0)
                        ++handshakes_;
                    changed_.notify_all();
                }
                open = answer(connection, received);
            }
            bool closeOnSplit = false;
            {
                std::lock_guard guard(mutex_);
                closeOnSplit = closeOnSplit_;
            }
            // Whatever remains after the inner loop is an incomplete frame, even if it is less
            // than a header. A client that writes header and body separately can be closed on
            // here.
            if (open && !pending.empty() && closeOnSplit) {
                closeWith(connection.pipe.get(), 1003, "failed reading data", stopEvent_.get());
                open = false;
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "stand-in Discord: connection ends: %s\n", failure.what());
    }
    // Closing without DisconnectNamedPipe keeps what the client has not read yet readable,
    // such as a close frame just sent.
    connection.pipe.reset();
    // Runs after a caught exception too, so open_ is balanced. The pipe is already closed when
    // waiters see the lower count.
    std::lock_guard guard(mutex_);
    --open_;
    changed_.notify_all();
}

// Scripted replies come before the refusing modes and are used up by handshakes as well as
// commands.
Reply StandInDiscord::nextReply(const ReceivedFrame& request)
{
    std::lock_guard guard(mutex_);
    if (!script_.empty()) {
        Reply reply = script_.front();
        script_.pop_front();
        return reply;
    }
    // The emptiness test is needed because find locates an empty text in any payload.
    const bool holdsRefused =
        !refuseHolding_.empty() && request.payload.find(refuseHolding_) != std::string::npos;
    if (request.opcode != 0 && (refuse_ || holdsRefused))
        return Reply::error();
    return Reply::usual();
}

bool StandInDiscord::answer(Connection& connection, const ReceivedFrame& request)
{
    const HANDLE pipe = connection.pipe.get();
    const HANDLE stop = stopEvent_.get();
    // Checked ahead of the hold, so a client's close ends the connection even while replies are
    // held back.
    if (request.opcode == opcodeClose)
        return false;
    if (!awaitRelease())
        return false;
    // Pings pass the hold and are counted as answers, but they do not use up a scripted reply.
    if (request.opcode == opcodePing)
        return writeAll(pipe, frame(opcodePong, request.payload), stop);
    Reply reply = nextReply(request);
    // Waiting on the stop event instead of sleeping lets stop interrupt a long delay.
    if (reply.delayMs != 0 && WaitForSingleObject(stop, reply.delayMs) != WAIT_TIMEOUT)
        return false;
    if (reply.kind == Reply::Kind::Usual) {
        // The verdict is a fresh Reply with its own flags, so the wish to split the write is
        // carried over by hand. The delay has already been served.
        const bool inPieces = reply.inPieces;
        reply = request.opcode == 0 ? judgeHandshake(request.payload) : judgeCommand(request.payload);
        reply.inPieces = inPieces;
    }

    const bool written = writeReply(pipe, reply, readRequest(request.payload), stop);
    return written && !reply.closesAfter;
}

// For conditions that changed_ does not announce. The condition is tested before the deadline, so
// it runs at least once even with a limit of 0, and the steady clock ignores changes to the system
// time.
bool waitUntil(const std::function<bool()>& condition, DWORD limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(5);
    }
    return true;
}

} // namespace quillcast::testing
