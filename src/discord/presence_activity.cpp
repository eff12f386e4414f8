#include "discord/presence_activity.h"

#include "util/ascii.h"
#include "util/unicode.h"
#include "util/uri_text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace quillcast {

namespace {

// host, host:port or [IPv6]:port, with the host's UTF-8 escaped as a browser reads it. No
// user information: other people see the address.
std::optional<std::string> webAuthority(std::string_view authority)
{
    std::string result;
    std::string_view rest;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        for (const char c : authority.substr(1, close - 1)) {
            if (!isHexDigit(c) && c != ':' && c != '.')
                return std::nullopt;
        }
        result = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else {
        const std::string_view host = authority.substr(0, authority.find(':'));
        if (host.empty())
            return std::nullopt;
        for (std::size_t at = 0; at < host.size(); ++at) {
            const char c = host[at];
            if (static_cast<unsigned char>(c) >= 0x80)
                appendPercentEscape(result, c);
            else if (isUnreserved(c) || isPercentEscapeAt(host, at))
                result += c;
            else
                return std::nullopt;
        }
        rest = authority.substr(host.size());
    }
    if (rest.empty())
        return result;
    if (!rest.starts_with(':'))
        return std::nullopt;
    unsigned port = 0;
    for (const char c : rest.substr(1)) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        port = port * 10 + static_cast<unsigned>(c - '0');
        if (port > 65535)
            return std::nullopt;
    }
    result += rest;
    return result;
}

// Discord refuses the whole activity when one of its texts is shorter or longer than it
// allows, counted in UTF-16 code units as JavaScript counts; such a member is left out.
// The text is measured as it will go out, ill-formed UTF-8 already replaced.
std::optional<std::string> withinLength(std::string text, std::size_t shortest, std::size_t longest)
{
    const std::size_t length = utf16Length(text);
    if (length < shortest || length > longest)
        return std::nullopt;
    return text;
}

// Blanks at either end of a text show nothing, and a text Discord trims may fall short of
// its limit there, so texts go out trimmed and a text of blanks alone counts as empty.
std::optional<std::string> trimmedText(std::string_view text, std::size_t shortest, std::size_t longest)
{
    const std::string valid = toValidUtf8(text);
    return withinLength(std::string(trimBlanks(valid)), shortest, longest);
}

// Details, state and the pictures' hover texts.
std::optional<std::string> shownText(std::string_view text)
{
    return trimmedText(text, 2, 128);
}

constexpr std::size_t longestButtonUrl = 512;
constexpr std::size_t longestLink = 256;
constexpr std::size_t longestPicture = 256;
constexpr std::size_t longestLabel = 32;

bool hasScheme(std::string_view text, std::string_view scheme) noexcept
{
    return text.size() >= scheme.size() + 3 &&
           equalsIgnoringAsciiCase(text.substr(0, scheme.size()), scheme) &&
           text.substr(scheme.size(), 3) == "://";
}

// An asset key of the application, or the address of an image, which Discord's media proxy
// fetches only over https.
std::optional<std::string> picture(std::string_view text)
{
    if (hasScheme(text, "https"))
        return webAddress(text, longestPicture);
    if (hasScheme(text, "http"))
        return std::nullopt;
    return withinLength(toValidUtf8(text), 1, longestPicture);
}

// A link goes out only beside the member it makes a link of.
std::optional<std::string> linkOf(const std::optional<std::string>& member, std::string_view url)
{
    return member ? webAddress(url, longestLink) : std::nullopt;
}

std::optional<nlohmann::json> buttonJson(std::string_view label, std::string_view url)
{
    const std::optional<std::string> shownLabel = trimmedText(label, 1, longestLabel);
    const std::optional<std::string> address = webAddress(url, longestButtonUrl);
    if (!shownLabel || !address)
        return std::nullopt;
    return nlohmann::json{{"label", *shownLabel}, {"url", *address}};
}

constexpr std::string_view repositoryButtonLabel = "View Repository";
static_assert(!repositoryButtonLabel.empty() && repositoryButtonLabel.size() <= longestLabel);
constexpr std::size_t mostButtons = 2;

} // namespace

// Discord refuses the whole activity when a button's URL or a link is not an absolute http or
// https URI (RFC 3986) within its length. The bytes such a URI leaves out (blanks, non-ASCII
// text, a "%" that opens no escape, "{" or "|") are escaped, as a browser escapes them before
// it sends; an address that still cannot pass is left out. Invalid UTF-8 would reach Discord
// as U+FFFD, which stands for nothing.
std::optional<std::string> webAddress(std::string_view url, std::size_t longest)
{
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || !isValidUtf8(url))
        return std::nullopt;
    const std::string_view scheme = url.substr(0, schemeEnd);
    const bool secure = equalsIgnoringAsciiCase(scheme, "https");
    if (!secure && !equalsIgnoringAsciiCase(scheme, "http"))
        return std::nullopt;
    const std::string_view rest = url.substr(schemeEnd + 3);
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::optional<std::string> authority = webAuthority(rest.substr(0, authorityEnd));
    if (!authority)
        return std::nullopt;

    std::string address = secure ? "https://" : "http://";
    address += *authority;
    bool inFragment = false;
    for (std::size_t at = authorityEnd; at < rest.size(); ++at) {
        const char c = rest[at];
        // Path, query and fragment take the same bytes, except that only one "#" opens the
        // fragment.
        const bool allowed = isUnreserved(c) || isPercentEscapeAt(rest, at) ||
                             std::string_view("!$&'()*+,;=:@/?").find(c) != std::string_view::npos ||
                             (c == '#' && !inFragment);
        inFragment = inFragment || c == '#';
        if (allowed)
            address += c;
        else
            appendPercentEscape(address, c);
    }
    if (address.size() > longest)
        return std::nullopt;
    return address;
}

nlohmann::json buildActivityJson(const PresenceActivity& activity)
{
    nlohmann::json result;
    const auto put = [](nlohmann::json& object, const char* key, const std::optional<std::string>& value) {
        if (value)
            object[key] = *value;
    };
    const std::optional<std::string> state = shownText(activity.state);
    const std::optional<std::string> details = shownText(activity.details);
    put(result, "state", state);
    put(result, "state_url", linkOf(state, activity.stateUrl));
    put(result, "details", details);
    put(result, "details_url", linkOf(details, activity.detailsUrl));
    // The application's name is Discord's default, so today's activities go out unchanged;
    // a member that is left out cannot be shown instead.
    if (activity.statusDisplay == StatusDisplay::state && state)
        result["status_display_type"] = 1;
    else if (activity.statusDisplay == StatusDisplay::details && details)
        result["status_display_type"] = 2;
    if (activity.startTime > 0) {
        nlohmann::json timestamps = nlohmann::json::object();
        timestamps["start"] = activity.startTime;
        if (activity.endTime > 0)
            timestamps["end"] = activity.endTime;
        result["timestamps"] = std::move(timestamps);
    }

    nlohmann::json assets = nlohmann::json::object();
    const std::optional<std::string> largeImage = picture(activity.largeImage);
    const std::optional<std::string> smallImage = picture(activity.smallImage);
    put(assets, "large_image", largeImage);
    put(assets, "large_url", linkOf(largeImage, activity.largeUrl));
    put(assets, "large_text", shownText(activity.largeText));
    put(assets, "small_image", smallImage);
    put(assets, "small_url", linkOf(smallImage, activity.smallUrl));
    put(assets, "small_text", shownText(activity.smallText));
    if (!assets.empty())
        result["assets"] = std::move(assets);

    nlohmann::json buttons = nlohmann::json::array();
    const auto add = [&buttons](std::string_view label, std::string_view url) {
        if (buttons.size() < mostButtons) {
            if (std::optional<nlohmann::json> button = buttonJson(label, url))
                buttons.push_back(std::move(*button));
        }
    };
    if (activity.showRepositoryButton)
        add(repositoryButtonLabel, activity.repositoryUrl);
    for (const ActivityButton& button : activity.buttons)
        add(button.label, button.url);
    if (!buttons.empty())
        result["buttons"] = std::move(buttons);
    return result;
}

} // namespace quillcast
