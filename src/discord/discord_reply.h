#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Judging the bodies Discord sends back. Any local program can serve the pipe name, so a
// body is hostile input: it is bounded before it is parsed, and nothing here throws.
namespace quillcast {

// Deeper replies are refused before a tree is built; Discord's own replies nest a few levels.
inline constexpr int deepestReply = 64;
// The longest text copied from one member of a reply into a text of ours, so that a huge
// member cannot blow up a log line or a message box.
inline constexpr std::size_t longestCopiedText = 512;

struct ReplyVerdict {
    bool accepted = true;
    bool refusedByDiscord = false; // an error event, as opposed to a body that cannot be read
    std::string failure;           // why not accepted, in the message table's words
};

// The body of a frame that answers a request: not accepted when it is not JSON, is nested
// deeper than deepestReply, or is an error event.
[[nodiscard]] ReplyVerdict checkReply(std::string_view body);
// Discord's reason in an error reply or a close frame's body: its message and code
// (message::discordReason), message::discordGaveNoReason for what cannot be read.
[[nodiscard]] std::string refusalReason(std::string_view body);
// The user named by a READY reply; empty when it names none.
[[nodiscard]] std::string readyUserName(std::string_view body);

} // namespace quillcast
