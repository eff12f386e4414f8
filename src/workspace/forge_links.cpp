#include "workspace/forge_links.h"

#include "util/ascii.h"
#include "util/unicode.h"
#include "util/uri_text.h"
#include "workspace/git_refs.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quillcast {
namespace {

// Discord refuses an activity whose details_url is longer.
constexpr std::size_t longestLink = 256;

int hexValue(char c) noexcept
{
    return isAsciiDigit(c) ? c - '0' : asciiLower(c) - 'a' + 10;
}

// Every byte but the unreserved ones and those in keep as "%XX", as a browser sends it.
void appendEscaped(std::string& address, std::string_view text, std::string_view keep)
{
    for (const char c : text) {
        if (isUnreserved(c) || keep.find(c) != std::string_view::npos)
            address += c;
        else
            appendPercentEscape(address, c);
    }
}

// A name in the repository's path as a forge writes it; a dot segment would be resolved
// away by the browser.
bool isRepositorySegment(std::string_view segment) noexcept
{
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    for (std::size_t at = 0; at < segment.size(); ++at) {
        if (!isUnreserved(segment[at]) && !isPercentEscapeAt(segment, at) &&
            static_cast<unsigned char>(segment[at]) < 0x80)
            return false;
    }
    return true;
}

enum class Layout {
    plain,       // owner/name, the owner perhaps a path of groups
    azureDevOps, // dev.azure.com/org/project/_git/repo
    other,       // another host's org/project/_git/repo
};

struct RepositoryAddress {
    std::string_view host;
    std::string_view owner; // as written, "/" between its names
    std::string_view name;
    Layout layout = Layout::plain;
};

// The text from the start of the first segment to the end of the last.
std::string_view spanOf(std::string_view first, std::string_view last) noexcept
{
    return {first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data())};
}

std::optional<RepositoryAddress> addressOf(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    if (!equalsIgnoringAsciiCase(url.substr(0, scheme.size()), scheme) || !isValidUtf8(url))
        return std::nullopt;
    const std::string_view rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0)
        return std::nullopt;
    RepositoryAddress address{rest.substr(0, slash), {}, {}, Layout::plain};
    std::string_view path = rest.substr(slash + 1);
    if (path.ends_with('/'))
        path.remove_suffix(1);

    std::vector<std::string_view> segments;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        segments.push_back(path.substr(at, end - at));
        if (!isRepositorySegment(segments.back()))
            return std::nullopt;
        at = end + 1;
    }
    if (segments.back().ends_with(".git"))
        segments.back().remove_suffix(4);
    if (segments.size() < 2 || segments.back().empty())
        return std::nullopt;
    address.name = segments.back();

    const std::size_t count = segments.size();
    if (equalsIgnoringAsciiCase(address.host, "ssh.dev.azure.com") && count == 4 && segments[0] == "v3") {
        // What toHttpsUrl makes of Azure DevOps' SSH address, git@ssh.dev.azure.com:v3/org/project/repo.
        address.host = "dev.azure.com";
        address.owner = spanOf(segments[1], segments[2]);
        address.layout = Layout::azureDevOps;
    } else if (count >= 3 && segments[count - 2] == "_git") {
        address.owner = spanOf(segments.front(), segments[count - 3]);
        address.layout = equalsIgnoringAsciiCase(address.host, "dev.azure.com") && count <= 4
                             ? Layout::azureDevOps
                             : Layout::other;
    } else {
        address.owner = spanOf(segments.front(), segments[count - 2]);
    }
    return address;
}

// The text with its percent escapes decoded, when that is text to show: UTF-8 without
// control characters, and no escaped "/" to blur where a name ends.
std::optional<std::string> decoded(std::string_view text)
{
    std::string result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!isPercentEscapeAt(text, at)) {
            result += text[at];
            continue;
        }
        const auto byte = static_cast<unsigned char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
        if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\')
            return std::nullopt;
        result += static_cast<char>(byte);
        at += 2;
    }
    if (!isValidUtf8(result))
        return std::nullopt;
    return result;
}

// A path inside the repository that names one file the same way on every forge.
bool isRepositoryPath(std::string_view path) noexcept
{
    if (!isValidUtf8(path) || path.find('\\') != std::string_view::npos)
        return false;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        if (name.empty() || name == "." || name == "..")
            return false;
        at = end + 1;
    }
    return true;
}

struct ForgeForm {
    std::string_view host;
    std::string_view filePage; // between the repository and the branch
    bool groups;               // the owner may be a path of groups
};

constexpr ForgeForm forgeForms[] = {
    {"github.com", "/blob/", false},
    {"gitlab.com", "/-/blob/", true},
    {"bitbucket.org", "/src/", false},
    {"codeberg.org", "/src/branch/", false},
};

} // namespace

RepositoryName repositoryNameOf(std::string_view repositoryUrl)
{
    const std::optional<RepositoryAddress> address = addressOf(repositoryUrl);
    if (!address)
        return {};
    std::optional<std::string> owner = decoded(address->owner);
    std::optional<std::string> name = decoded(address->name);
    if (!owner || !name)
        return {};
    return {std::move(*owner), std::move(*name)};
}

std::string forgeFileUrl(std::string_view repositoryUrl, std::string_view branch, std::string_view path)
{
    const std::optional<RepositoryAddress> address = addressOf(repositoryUrl);
    if (!address || !isValidBranchName(branch) || !isRepositoryPath(path))
        return {};
    // The owner and name are already escaped where they need it, but for UTF-8.
    std::string link;
    if (address->layout == Layout::azureDevOps) {
        link = "https://dev.azure.com/";
        appendEscaped(link, address->owner, "/%");
        link += "/_git/";
        appendEscaped(link, address->name, "%");
        link += "?path=/";
        appendEscaped(link, path, "/");
        link += "&version=GB";
        appendEscaped(link, branch, "/");
    } else {
        const auto form = std::find_if(std::begin(forgeForms), std::end(forgeForms), [&](const ForgeForm& f) {
            return equalsIgnoringAsciiCase(address->host, f.host);
        });
        if (form == std::end(forgeForms) || address->layout != Layout::plain ||
            (!form->groups && address->owner.find('/') != std::string_view::npos))
            return {};
        link = "https://" + std::string(form->host) + "/";
        appendEscaped(link, address->owner, "/%");
        link += '/';
        appendEscaped(link, address->name, "%");
        link += form->filePage;
        appendEscaped(link, branch, "/");
        link += '/';
        appendEscaped(link, path, "/");
    }
    if (link.size() > longestLink)
        return {};
    return link;
}

} // namespace quillcast
