#include "discord/presence_activity.h"

#include "util/unicode.h"

#include <string_view>

namespace quillcast {

namespace {

// Discord refuses the whole activity when a button's URL is not a web address of at most
// 512 characters, and a browser could not open anything else anyway. Invalid UTF-8 would
// reach Discord as U+FFFD, which no address contains.
bool isButtonAddress(std::string_view url)
{
    constexpr std::size_t longestButtonUrl = 512;
    return (url.starts_with("https://") || url.starts_with("http://")) && url.size() <= longestButtonUrl &&
           isValidUtf8(url);
}

} // namespace

nlohmann::json buildActivityJson(const PresenceActivity& activity)
{
    nlohmann::json result;
    if (activity.state.size() >= 2)
        result["state"] = activity.state;
    if (activity.details.size() >= 2)
        result["details"] = activity.details;
    if (activity.startTime > 0) {
        nlohmann::json timestamps = nlohmann::json::object();
        timestamps["start"] = activity.startTime;
        if (activity.endTime > 0)
            timestamps["end"] = activity.endTime;
        result["timestamps"] = std::move(timestamps);
    }

    nlohmann::json assets = nlohmann::json::object();
    if (!activity.largeImage.empty())
        assets["large_image"] = activity.largeImage;
    if (activity.largeText.size() >= 2)
        assets["large_text"] = activity.largeText;
    if (!activity.smallImage.empty())
        assets["small_image"] = activity.smallImage;
    if (activity.smallText.size() >= 2)
        assets["small_text"] = activity.smallText;
    if (!assets.empty())
        result["assets"] = std::move(assets);

    if (activity.showRepositoryButton && isButtonAddress(activity.repositoryUrl)) {
        nlohmann::json button = nlohmann::json::object();
        button["label"] = "View Repository";
        button["url"] = activity.repositoryUrl;
        nlohmann::json buttons = nlohmann::json::array();
        buttons.push_back(std::move(button));
        result["buttons"] = std::move(buttons);
    }
    return result;
}

} // namespace quillcast
