#include "discord/discord_reply.h"

#include "util/messages.h"
#include "util/unicode.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <new>

namespace quillcast {

namespace {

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

// Discord puts "code" and "message" of an error inside "data"; a top-level member wins. A
// text is taken as it is, anything else as its JSON; empty when there is no such member.
std::string errorMemberText(const nlohmann::json& reply, const char* name)
{
    const nlohmann::json* member = nullptr;
    if (reply.contains(name))
        member = &reply[name];
    else if (reply.contains("data") && reply["data"].is_object() && reply["data"].contains(name))
        member = &reply["data"][name];
    if (member == nullptr)
        return {};
    if (member->is_string())
        return bounded(member->get_ref<const std::string&>());
    return bounded(member->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string refusalReasonOf(const nlohmann::json& reply)
{
    if (!reply.is_object())
        return message::discordGaveNoReason;
    std::string text = errorMemberText(reply, "message");
    if (text.empty())
        text = message::discordGaveNoReason;
    return message::discordReason(errorMemberText(reply, "code"), text);
}

} // namespace

// The judging runs inside the try as well: building a text may run out of memory too.
ReplyVerdict checkReply(std::string_view body)
{
    if (nestedDeeperThan(body, deepestReply))
        return {false, false, message::discordAnswerTooDeep(deepestReply)};
    try {
        const auto reply = nlohmann::json::parse(body.begin(), body.end());
        if (reply.is_object() && reply.contains("evt") && reply["evt"] == "ERROR")
            return {false, true, refusalReasonOf(reply)};
        return {};
    } catch (const nlohmann::json::out_of_range&) {
        // Valid JSON all the same: a number such as 1e999 that a double cannot hold.
        return {false, false, message::discordAnswerNumberTooLarge};
    } catch (const std::bad_alloc&) {
        return {false, false, message::discordAnswerNoMemory};
    } catch (const std::exception&) {
        return {false, false, message::discordAnswerNotJson};
    }
}

std::string refusalReason(std::string_view body)
{
    try {
        if (!nestedDeeperThan(body, deepestReply))
            return refusalReasonOf(nlohmann::json::parse(body.begin(), body.end()));
    } catch (const std::exception&) {
        // Unreadable, the body still says that Discord refused, only not why.
    }
    return message::discordGaveNoReason;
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
