#include "workspace/repository_url.h"

#include "util/ascii.h"

#include <optional>
#include <string_view>

namespace quillcast {
namespace {

bool hasBlankOrControl(std::string_view text) noexcept
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool isScheme(std::string_view text) noexcept
{
    if (text.empty() || !isAsciiLetter(text.front()))
        return false;
    for (const char c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// A host name as a browser takes it: letters, digits, "-._~", percent escapes and UTF-8.
// Nothing else may pass, so the bytes of a password cut in the wrong place cannot.
bool isHostName(std::string_view text) noexcept
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '-' && c != '.' && c != '_' && c != '~' &&
            c != '%' && static_cast<unsigned char>(c) < 0x80)
            return false;
    }
    return true;
}

bool isPort(std::string_view text) noexcept
{
    for (const char c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// host, host:port, [IPv6] or [IPv6]:port.
bool isHostAndPort(std::string_view text) noexcept
{
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1)
            return false;
        for (const char c : text.substr(1, close - 1)) {
            if (!isAsciiDigit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'f') && c != ':' && c != '.')
                return false;
        }
        const std::string_view rest = text.substr(close + 1);
        return rest.empty() || (rest.starts_with(':') && isPort(rest.substr(1)));
    }
    const std::size_t colon = text.find(':');
    return isHostName(text.substr(0, colon)) &&
           (colon == std::string_view::npos || isPort(text.substr(colon + 1)));
}

// The path of an address, up to its query or fragment. An unencoded password may hold "/",
// "?" or "#", and then the user information reaches past them to a later "@": an "@" that
// does not open a path segment, or any "@" in the query or fragment, leaves no safe cut.
std::optional<std::string_view> safePathOf(std::string_view rest)
{
    const std::size_t pathEnd = rest.find_first_of("?#");
    const std::string_view path = rest.substr(0, pathEnd);
    if (pathEnd != std::string_view::npos && rest.find('@', pathEnd) != std::string_view::npos)
        return std::nullopt;
    for (std::size_t at = path.find('@'); at != std::string_view::npos; at = path.find('@', at + 1)) {
        if (at > 0 && path[at - 1] != '/')
            return std::nullopt;
    }
    return path;
}

std::string fromSchemeForm(std::string_view remote, std::size_t schemeEnd)
{
    const std::string_view scheme = remote.substr(0, schemeEnd);
    const std::string_view rest = remote.substr(schemeEnd + 3);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    // Only an empty authority, as in file:///path, may go without a host.
    if (!authority.empty() && !isHostAndPort(host))
        return {};
    const std::optional<std::string_view> path =
        safePathOf(authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd));
    // "me:123/@host/o" reads as a host and port, yet may be a name and a password that ends in
    // "/": a port and an "@" in the path together leave no safe cut either.
    if (!path || (host.find(':') != std::string_view::npos && path->find('@') != std::string_view::npos))
        return {};
    const std::string shownScheme = equalsIgnoringAsciiCase(scheme, "http") ? "https" : std::string(scheme);
    return shownScheme + "://" + std::string(host) + std::string(*path);
}

// git's scp-like form, [user@]host:path.
std::string fromScpForm(std::string_view remote, std::size_t colon)
{
    const std::string_view userAndHost = remote.substr(0, colon);
    const std::size_t at = userAndHost.rfind('@');
    const std::string_view host = at == std::string_view::npos ? userAndHost : userAndHost.substr(at + 1);
    if (!isHostName(host))
        return {};
    const std::string_view rest = remote.substr(colon + 1);
    const std::optional<std::string_view> path = safePathOf(rest);
    if (!path)
        return {};
    return "https://" + std::string(host) + "/" + std::string(*path);
}

} // namespace

std::string repositoryUrlOf(const GitConfig& config)
{
    const std::optional<std::string> url = config.firstValue("remote", "origin", "url");
    return url ? toHttpsUrl(*url) : std::string();
}

std::string toHttpsUrl(const std::string& remote)
{
    if (const std::size_t schemeEnd = remote.find("://");
        schemeEnd != std::string::npos && isScheme(std::string_view(remote).substr(0, schemeEnd)))
        return hasBlankOrControl(remote) ? std::string() : fromSchemeForm(remote, schemeEnd);

    // As git reads it: a ":" before any "/" marks the scp-like form, unless it follows a
    // drive letter.
    const std::size_t colon = remote.find(':');
    const std::size_t slash = remote.find_first_of("/\\");
    if (colon != std::string::npos && colon > 1 && (slash == std::string::npos || colon < slash))
        return hasBlankOrControl(remote) ? std::string() : fromScpForm(remote, colon);

    // A path on this machine. One with an "@" may be an address whose scheme was left out,
    // user information and all; "?" and "#" would start a query or fragment.
    if (remote.find_first_of("@?#") != std::string::npos)
        return {};
    return remote;
}

} // namespace quillcast
