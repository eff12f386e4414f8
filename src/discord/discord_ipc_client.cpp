#include "discord/discord_ipc_client.h"

#include "discord/discord_reply.h"
#include "util/unix_time.h"

#include <nlohmann/json.hpp>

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
constexpr std::size_t headerSize = 8;
constexpr DWORD writeTimeoutMs = 2000;
constexpr DWORD readTimeoutMs = 3000;

void report(const ErrorSink& sink, const std::string& text)
{
    if (sink)
        sink(text);
}

void appendLittleEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t readLittleEndian(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// One overlapped read or write with its own event, done within the time limit. start issues
// the call (ReadFile or WriteFile) with the prepared record.
template <typename Start> bool transferWithin(HANDLE pipe, DWORD timeoutMs, DWORD& transferred, Start start)
{
    if (pipe == INVALID_HANDLE_VALUE)
        return false;
    KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    if (start(overlapped))
        return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != FALSE;
    if (GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(overlapped.hEvent, timeoutMs) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        // The cancelled operation may still complete; wait so the buffer outlives it.
        DWORD ignored = 0;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != FALSE;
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

DiscordIpcClient::DiscordIpcClient() : lastActivityTime(currentUnixTime()) {}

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

bool DiscordIpcClient::writePipe(HANDLE pipe, const void* bytes, std::uint32_t count)
{
    DWORD written = 0;
    return transferWithin(
               pipe, writeTimeoutMs, written,
               [&](OVERLAPPED& overlapped) { return WriteFile(pipe, bytes, count, nullptr, &overlapped); }) &&
           written == count;
}

bool DiscordIpcClient::readPipe(HANDLE pipe, void* buffer, std::uint32_t size, std::uint32_t& bytesRead)
{
    // A byte-mode pipe may hand a reply over in pieces: read on until it is whole or the
    // time is up.
    bytesRead = 0;
    const ULONGLONG deadline = GetTickCount64() + readTimeoutMs;
    while (bytesRead < size) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        DWORD got = 0;
        if (!transferWithin(pipe, static_cast<DWORD>(deadline - now), got, [&](OVERLAPPED& overlapped) {
                return ReadFile(pipe, static_cast<char*>(buffer) + bytesRead, size - bytesRead, nullptr,
                                &overlapped);
            }))
            return false;
        bytesRead += got;
    }
    return true;
}

bool DiscordIpcClient::transact(std::uint32_t opcode, const std::string& payload, ErrorSink sink)
{
    if (payload.size() > std::numeric_limits<std::uint32_t>::max() - headerSize)
        return false;
    // After a failed exchange the stream may be out of step, and a Discord that hangs would
    // keep the old presence on the profile: the connection is dropped.
    const bool succeeded = exchange(opcode, payload, sink);
    if (!succeeded) {
        closePipe();
        connected = false;
    }
    return succeeded;
}

bool DiscordIpcClient::exchange(std::uint32_t opcode, const std::string& payload, const ErrorSink& sink)
{
    // Header and payload go out in one write: a peer that reads the header alone takes the
    // frame as broken and closes the connection.
    std::string frame;
    frame.reserve(headerSize + payload.size());
    appendLittleEndian(frame, opcode);
    appendLittleEndian(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    if (!writePipe(pipe.get(), frame.data(), static_cast<std::uint32_t>(frame.size())))
        return false;

    unsigned char header[headerSize];
    std::uint32_t got = 0;
    const bool headerRead = readPipe(pipe.get(), header, headerSize, got);
    const std::uint32_t length = headerRead ? readLittleEndian(header + 4) : 0;
    if (!headerRead || length > longestReply) {
        report(sink, "Failed to read response header from pipe");
        return false;
    }

    const std::uint32_t replyOpcode = readLittleEndian(header);
    if (replyOpcode == closeOpcode) {
        std::string body(length, '\0');
        if (length != 0 && !readPipe(pipe.get(), body.data(), length, got))
            body.clear();
        report(sink, errorText(body));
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
    if (!readPipe(pipe.get(), replyBody_.data(), length, got)) {
        report(sink, "Failed to read response body from pipe");
        return false;
    }
    const ReplyVerdict verdict = checkReply(replyBody_);
    if (!verdict.accepted)
        report(sink, verdict.failure);
    return verdict.accepted;
}

bool DiscordIpcClient::connect(std::int64_t clientId, ErrorSink sink)
{
    closePipe();
    for (int index = 0; index <= 9; ++index) {
        const std::string name = "\\\\.\\pipe\\discord-ipc-" + std::to_string(index);
        if (!WaitNamedPipeA(name.c_str(), 100))
            continue;
        pipe.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                               nullptr));
        if (!pipe.valid())
            continue;
        if (transact(Handshake, buildHandshake(clientId), sink)) {
            userName = readyUserName(replyBody_);
            return true;
        }
        closePipe();
    }
    report(sink, "Could not connect to Discord. Is Discord running?");
    return false;
}

bool DiscordIpcClient::sendActivity(const PresenceActivity& activity, ErrorSink sink)
{
    if (!connected || !pipe.valid()) {
        report(sink, "Not connected to Discord");
        return false;
    }
    std::string payload;
    if (!tryBuildPayload(activity, payload, sink))
        return false;
    lastPayload = std::move(payload);
    return transact(Frame, lastPayload, sink);
}

void DiscordIpcClient::disconnect(ErrorSink sink)
{
    CriticalSectionGuard guard(lock);
    // Closed afterwards whatever the exchange does, a reply the parser throws on included;
    // a pipe left open without a connection is closed too, so Discord drops the presence.
    struct CloseWhenDone {
        DiscordIpcClient& client;
        ~CloseWhenDone()
        {
            client.closePipe();
            client.connected = false;
        }
    } closeWhenDone{*this};
    if (!connected || !pipe.valid())
        return;
    const std::string clear =
        "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + std::to_string(GetCurrentProcessId()) +
        ",\"activity\":null},\"nonce\":\"" + makeNonce() + "\"}";
    transact(Frame, clear, std::move(sink));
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
