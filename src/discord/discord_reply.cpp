#include "discord/discord_reply.h"

#include "util/unicode.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace quillcast {

namespace {

constexpr char parseFailure[] = "Failed to parse Discord response: ";
constexpr char cutMark[] = "...";

// nlohmann parses iteratively but dumps recursively, so the depth is measured on the bytes
// first, without building anything.
bool nestedDeeperThan(std::string_view body, int limit) noexcept
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : body) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::string bounded(std::string_view text)
{
    if (text.size() <= longestCopiedText)
        return std::string(text);
    return std::string(utf8Prefix(text, longestCopiedText - (sizeof(cutMark) - 1))) + cutMark;
}

// Discord puts "code" and "message" of an error inside "data"; a top-level member wins.
std::string errorMemberText(const nlohmann::json& reply, const char* name, const char* fallback)
{
    const nlohmann::json* member = nullptr;
    if (reply.contains(name))
        member = &reply[name];
    else if (reply.contains("data") && reply["data"].is_object() && reply["data"].contains(name))
        member = &reply["data"][name];
    if (member == nullptr)
        return fallback;
    return bounded(member->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string errorTextOf(const nlohmann::json& reply)
{
    const bool isObject = reply.is_object();
    return "Discord Error " + (isObject ? errorMemberText(reply, "code", "Unknown") : "Unknown") + ": " +
           (isObject ? errorMemberText(reply, "message", "Discord Error") : "Discord Error");
}

} // namespace

// The judging runs inside the try as well: building a text may run out of memory too.
ReplyVerdict checkReply(std::string_view body)
{
    if (nestedDeeperThan(body, deepestReply))
        return {false,
                std::string(parseFailure) + "nested deeper than " + std::to_string(deepestReply) + " levels"};
    try {
        const auto reply = nlohmann::json::parse(body.begin(), body.end());
        if (reply.is_object() && reply.contains("evt") && reply["evt"] == "ERROR")
            return {false, errorTextOf(reply)};
        return {};
    } catch (const std::exception& error) {
        // Beyond parse_error: out_of_range for a number such as 1e999, bad_alloc for memory.
        return {false, std::string(parseFailure) + error.what()};
    }
}

std::string errorText(std::string_view body)
{
    try {
        if (!nestedDeeperThan(body, deepestReply))
            return errorTextOf(nlohmann::json::parse(body.begin(), body.end()));
    } catch (const std::exception&) {
        // Unreadable, the body still says that Discord refused: the text without its members.
    }
    return errorTextOf(nullptr);
}

std::string readyUserName(std::string_view body)
{
    try {
        if (nestedDeeperThan(body, deepestReply))
            return {};
        const auto reply = nlohmann::json::parse(body.begin(), body.end());
        if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object())
            return {};
        const auto& data = reply["data"];
        if (!data.contains("user") || !data["user"].is_object() || !data["user"].contains("username") ||
            !data["user"]["username"].is_string())
            return {};
        return bounded(data["user"]["username"].get_ref<const std::string&>());
    } catch (const std::exception&) {
        // The name only decorates the status; a reply without a readable one names nobody.
        return {};
    }
}

} // namespace quillcast
