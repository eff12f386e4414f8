#include "discord/discord_ipc_client.h"

#include "discord/discord_reply.h"
#include "discord/pipe_transport.h"
#include "util/messages.h"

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
    } catch (const std::exception&) {
        report(sink, message::discordUpdateNotBuilt);
        return false;
    }
}

void reportUpdateFailure(const ErrorSink& sink, const std::string& reason, bool refusedByDiscord)
{
    if (!reason.empty())
        report(sink, refusedByDiscord ? message::discordRefusedUpdate(reason)
                                      : message::discordUpdateFailed(reason));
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
    const std::optional<Failure> failure = transactWithin(opcode, payload, timeouts_, writeGate_);
    if (failure)
        reportUpdateFailure(sink, failure->reason, failure->refusedByDiscord);
    return !failure;
}

std::optional<DiscordIpcClient::Failure> DiscordIpcClient::transactWithin(std::uint32_t opcode,
                                                                          const std::string& payload,
                                                                          PipeTimeouts timeouts,
                                                                          WriteGate* gate)
{
    declined_ = false;
    if (payload.size() > std::numeric_limits<std::uint32_t>::max() - frameHeaderSize)
        return Failure{};
    // After a failed exchange the stream may be out of step, and a Discord that hangs would
    // keep the old presence on the profile: the connection is dropped.
    std::optional<Failure> failure = exchange(opcode, payload, timeouts, gate);
    declined_ = failure && failure->declined;
    if (failure && !declined_)
        closePipe();
    return failure;
}

std::optional<DiscordIpcClient::Failure> DiscordIpcClient::exchange(std::uint32_t opcode,
                                                                    const std::string& payload,
                                                                    PipeTimeouts timeouts, WriteGate* gate)
{
    refused_ = false;
    // Header and payload go out in one write: a peer that reads the header alone takes the
    // frame as broken and closes the connection.
    const std::string frame = buildFrame(opcode, payload);
    // A write fails on a pipe the other side has closed; the next connection attempt says why.
    switch (writePipe(pipe_.get(), frame.data(), static_cast<std::uint32_t>(frame.size()), timeouts.writeMs,
                      abortEvent_, gate)) {
    case Transfer::done:
        break;
    case Transfer::declined:
        return Failure{false, {}, true};
    case Transfer::failed:
        return Failure{};
    }

    unsigned char header[frameHeaderSize];
    if (!readPipe(pipe_.get(), header, frameHeaderSize, timeouts.readMs, abortEvent_))
        return Failure{false, message::discordNoAnswer};
    const std::uint32_t length = readLittleEndian(header + 4);
    if (length > longestReply)
        return Failure{false, message::discordAnswerTooLarge};

    const std::uint32_t replyOpcode = readLittleEndian(header);
    if (replyOpcode == closeOpcode) {
        std::string body(length, '\0');
        if (length != 0 && !readPipe(pipe_.get(), body.data(), length, timeouts.readMs, abortEvent_))
            body.clear();
        refused_ = true;
        return Failure{true, refusalReason(body)};
    }
    // A ping, a pong or anything else where the answer is due: the stream is out of step.
    if (replyOpcode != Frame)
        return Failure{false, message::discordOutOfStep(replyOpcode)};

    replyBody_.clear();
    if (length == 0)
        return std::nullopt;
    replyBody_.assign(length, '\0');
    if (!readPipe(pipe_.get(), replyBody_.data(), length, timeouts.readMs, abortEvent_))
        return Failure{false, message::discordAnswerCut};
    ReplyVerdict verdict = checkReply(replyBody_);
    if (verdict.accepted)
        return std::nullopt;
    refused_ = true;
    return Failure{verdict.refusedByDiscord, std::move(verdict.failure)};
}

bool DiscordIpcClient::connect(std::int64_t clientId, const ErrorSink& sink)
{
    closePipe();
    // Each pipe that fails is not reported on its own: a generic line after Discord's own
    // refusal would hide why the ID does not work.
    std::optional<Failure> telling;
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
        std::optional<Failure> failure = transactWithin(Handshake, buildHandshake(clientId), timeouts_);
        if (!failure) {
            userName_ = readyUserName(replyBody_);
            connected_ = true;
            return true;
        }
        closePipe();
        const bool tellsMore = !failure->reason.empty() &&
                               (!telling || (failure->refusedByDiscord && !telling->refusedByDiscord));
        if (tellsMore)
            telling = std::move(failure);
    }
    if (!telling)
        report(sink, message::discordNotFound);
    else if (telling->refusedByDiscord)
        report(sink, message::discordRefusedClientId(clientId, telling->reason));
    else
        report(sink, message::discordHandshakeFailed(telling->reason));
    return false;
}

bool DiscordIpcClient::sendActivity(const PresenceActivity& activity, const ErrorSink& sink)
{
    if (!connected_) {
        report(sink, message::discordNotConnected);
        return false;
    }
    std::string payload;
    if (!tryBuildPayload(activity, payload, sink))
        return false;
    const bool sent = transact(Frame, payload, sink);
    // A declined command was never sent, so it is not the one a keep-alive repeats.
    if (!declined_)
        lastPayload_ = std::move(payload);
    return sent;
}

bool DiscordIpcClient::resendLast(const ErrorSink& sink)
{
    if (lastPayload_.empty())
        return true;
    if (!connected_) {
        report(sink, message::discordNotConnected);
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
    const std::optional<Failure> failure =
        transactWithin(Frame, clear, PipeTimeouts{std::min(clearReplyMs, timeouts_.writeMs), clearReplyMs});
    if (failure && !failure->reason.empty())
        report(sink, message::discordClearFailed(failure->reason));
}

void DiscordIpcClient::closePipe() noexcept
{
    pipe_.reset();
    connected_ = false;
    declined_ = false;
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
