#include "discord/discord_ipc_client.h"

#include "discord/discord_reply.h"
#include "discord/pipe_transport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <random>
#include <utility>

namespace quillcast {

namespace {

// Discord answers a rejected handshake or command with a close frame, not an error event.
constexpr std::uint32_t closeOpcode = 2;
// A longer announced reply means the stream is out of step; it is not read.
constexpr std::uint32_t longestReply = 1024 * 1024;

void report(const ErrorSink& sink, const std::string& text)
{
    if (sink)
        sink(text);
}

// Builds a command, turning any failure (memory) into a text for the sink so that nothing
// is thrown at the callers.
bool tryBuildPayload(const PresenceActivity& activity, std::string& payload, const ErrorSink& sink)
{
    try {
        payload = buildSetActivityPayload(activity);
        return true;
    } catch (const std::exception& failure) {
        report(sink, std::string("Failed to build activity command: ") + failure.what());
        return false;
    }
}

} // namespace

DiscordIpcClient::~DiscordIpcClient()
{
    try {
        disconnect(ErrorSink{});
    } catch (const std::exception&) {
        // At unload nobody is left to tell; disconnect has closed the pipe all the same.
    }
}

std::string DiscordIpcClient::buildHandshake(std::int64_t clientId)
{
    return "{\"v\":1,\"client_id\":\"" + std::to_string(clientId) + "\"}";
}

bool DiscordIpcClient::transact(std::uint32_t opcode, const std::string& payload, const ErrorSink& sink)
{
    return transactWithin(opcode, payload, sink, timeouts_);
}

bool DiscordIpcClient::transactWithin(std::uint32_t opcode, const std::string& payload, const ErrorSink& sink,
                                      PipeTimeouts timeouts)
{
    if (payload.size() > std::numeric_limits<std::uint32_t>::max() - frameHeaderSize)
        return false;
    // After a failed exchange the stream may be out of step, and a Discord that hangs would
    // keep the old presence on the profile: the connection is dropped.
    const bool succeeded = exchange(opcode, payload, sink, timeouts);
    if (!succeeded)
        closePipe();
    return succeeded;
}

bool DiscordIpcClient::exchange(std::uint32_t opcode, const std::string& payload, const ErrorSink& sink,
                                PipeTimeouts timeouts)
{
    // Header and payload go out in one write: a peer that reads the header alone takes the
    // frame as broken and closes the connection.
    refused_ = false;
    const std::string frame = buildFrame(opcode, payload);
    if (!writePipe(pipe_.get(), frame.data(), static_cast<std::uint32_t>(frame.size()), timeouts.writeMs,
                   abortEvent_))
        return false;

    unsigned char header[frameHeaderSize];
    const bool headerRead = readPipe(pipe_.get(), header, frameHeaderSize, timeouts.readMs, abortEvent_);
    const std::uint32_t length = headerRead ? readLittleEndian(header + 4) : 0;
    if (!headerRead || length > longestReply) {
        report(sink, "Failed to read response header from pipe");
        return false;
    }

    const std::uint32_t replyOpcode = readLittleEndian(header);
    if (replyOpcode == closeOpcode) {
        std::string body(length, '\0');
        if (length != 0 && !readPipe(pipe_.get(), body.data(), length, timeouts.readMs, abortEvent_))
            body.clear();
        report(sink, errorText(body));
        refused_ = true;
        return false;
    }
    // A ping, a pong or anything else where the answer is due: the stream is out of step.
    if (replyOpcode != Frame) {
        report(sink, "Unexpected opcode " + std::to_string(replyOpcode) + " in Discord's reply");
        return false;
    }

    replyBody_.clear();
    if (length == 0)
        return true;
    replyBody_.assign(length, '\0');
    if (!readPipe(pipe_.get(), replyBody_.data(), length, timeouts.readMs, abortEvent_)) {
        report(sink, "Failed to read response body from pipe");
        return false;
    }
    const ReplyVerdict verdict = checkReply(replyBody_);
    if (!verdict.accepted) {
        report(sink, verdict.failure);
        refused_ = true;
    }
    return verdict.accepted;
}

bool DiscordIpcClient::connect(std::int64_t clientId, const ErrorSink& sink)
{
    closePipe();
    for (int index = 0; index <= 9; ++index) {
        // A stop that came meanwhile ends the search, not only the exchange it cut short.
        if (abortEvent_ != nullptr && WaitForSingleObject(abortEvent_, 0) == WAIT_OBJECT_0)
            break;
        const std::string name = "\\\\.\\pipe\\discord-ipc-" + std::to_string(index);
        if (!WaitNamedPipeA(name.c_str(), 100))
            continue;
        pipe_.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                nullptr));
        if (!pipe_.valid())
            continue;
        if (transact(Handshake, buildHandshake(clientId), sink)) {
            userName_ = readyUserName(replyBody_);
            connected_ = true;
            return true;
        }
        closePipe();
    }
    report(sink, "Could not connect to Discord. Is Discord running?");
    return false;
}

bool DiscordIpcClient::sendActivity(const PresenceActivity& activity, const ErrorSink& sink)
{
    if (!connected_) {
        report(sink, "Not connected to Discord");
        return false;
    }
    std::string payload;
    if (!tryBuildPayload(activity, payload, sink))
        return false;
    lastPayload_ = std::move(payload);
    return transact(Frame, lastPayload_, sink);
}

bool DiscordIpcClient::resendLast(const ErrorSink& sink)
{
    if (lastPayload_.empty())
        return true;
    if (!connected_) {
        report(sink, "Not connected to Discord");
        return false;
    }
    return transact(Frame, lastPayload_, sink);
}

void DiscordIpcClient::disconnect(const ErrorSink& sink, DWORD clearReplyMs)
{
    // Closed afterwards whatever the exchange does, so Discord drops the presence even when
    // the clear command gets no answer.
    struct CloseWhenDone {
        DiscordIpcClient& client;
        ~CloseWhenDone() { client.closePipe(); }
    } closeWhenDone{*this};
    if (!connected_)
        return;
    const std::string clear =
        "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + std::to_string(GetCurrentProcessId()) +
        ",\"activity\":null},\"nonce\":\"" + makeNonce() + "\"}";
    transactWithin(Frame, clear, sink, PipeTimeouts{std::min(clearReplyMs, timeouts_.writeMs), clearReplyMs});
}

void DiscordIpcClient::closePipe() noexcept
{
    pipe_.reset();
    connected_ = false;
}

std::string makeNonce()
{
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(std::random_device{}()));
    static std::uniform_int_distribution<std::uint32_t> distribution(100000, 999999);
    return std::to_string(distribution(generator));
}

std::string buildSetActivityPayload(const PresenceActivity& activity)
{
    nlohmann::json command = nlohmann::json::object();
    command["args"]["activity"] = buildActivityJson(activity);
    command["args"]["pid"] = static_cast<std::uint32_t>(GetCurrentProcessId());
    command["cmd"] = "SET_ACTIVITY";
    command["nonce"] = makeNonce();
    // The texts come from file names, the settings file and the repository's configuration,
    // none of them sure to be UTF-8: invalid bytes become U+FFFD rather than no command.
    return command.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quillcast
