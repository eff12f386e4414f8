#include "workspace/repository_url.h"

#include "util/unicode.h"
#include "workspace/file_system.h"

#include <string_view>

namespace quillcast {
namespace {

constexpr std::string_view originHeader = "[remote \"origin\"]";
constexpr std::string_view urlKey = "url = ";

// Drops the user information (a user name, or a name and a password or token) from the
// authority of a "scheme://authority..." text, so a credential never reaches the profile.
// Whatever stands before the first "://" is taken as the scheme, so a value with blanks or
// a quote in front of it loses its credential too.
std::string withoutUserInformation(std::string url)
{
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return url;
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string_view authority =
        std::string_view(url).substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return url;
    url.erase(authorityStart, at + 1);
    return url;
}

} // namespace

void readOriginUrl(const std::string& configPath, std::string& url)
{
    const std::filesystem::path path = pathFromUtf8(configPath);
    if (!entryExists(path)) {
        url.clear();
        return;
    }
    TextFile file(path);
    if (!file.isOpen())
        return;

    bool inOrigin = false;
    char piece[512];
    while (file.readPiece(piece, sizeof piece)) {
        const std::string_view text(piece);
        if (text.starts_with('[')) {
            inOrigin = text.find(originHeader) != std::string_view::npos;
            continue;
        }
        const std::size_t key = text.find(urlKey);
        if (inOrigin && key != std::string_view::npos) {
            std::string_view value = text.substr(key + urlKey.size());
            value = value.substr(0, value.find('\n'));
            url = toHttpsUrl(std::string(value));
            return;
        }
    }
}

std::string toHttpsUrl(const std::string& remote)
{
    std::string result = remote;
    if (remote.starts_with("git@")) {
        const std::size_t colon = remote.find(':');
        if (colon != std::string::npos)
            result = "https://" + remote.substr(4, colon - 4) + "/" + remote.substr(colon + 1);
    } else if (remote.starts_with("http://")) {
        result = "https://" + remote.substr(7);
    }
    return withoutUserInformation(std::move(result));
}

} // namespace quillcast
