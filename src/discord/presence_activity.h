#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillcast {

// What the member list shows after "Playing": the application's name, the state or the details.
enum class StatusDisplay { name, state, details };

// A button of the user's own on the card; other people see it, the user does not.
struct ActivityButton {
    std::string label;
    std::string url;

    friend bool operator==(const ActivityButton&, const ActivityButton&) = default;
};

// What the user's Discord profile should show.
struct PresenceActivity {
    std::string state;
    std::string details;
    std::string largeImage;
    std::string largeText;
    std::string smallImage;
    std::string smallText;
    std::string repositoryUrl;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    bool showRepositoryButton = false;
    // Each makes its text or picture on the card a link.
    std::string detailsUrl;
    std::string stateUrl;
    std::string largeUrl;
    std::string smallUrl;
    StatusDisplay statusDisplay = StatusDisplay::name;
    // After the repository button, which comes first when shown; Discord shows two in all.
    std::vector<ActivityButton> buttons;

    friend bool operator==(const PresenceActivity&, const PresenceActivity&) = default;
};

// The "activity" member of a SET_ACTIVITY command: an object, or null when nothing is shown.
// Every member keeps within Discord's limits, since one that breaks them makes Discord refuse
// the whole activity: a text, picture, link or button that Discord would refuse is left out
// and the rest goes (a button left out makes room for the next). Addresses go out escaped as
// Discord takes them, and a link only beside the text or picture it links.
nlohmann::json buildActivityJson(const PresenceActivity& activity);

// url as Discord takes it for a button, a link or a picture: an absolute http or https URI,
// escaped, of at most longest bytes; none when Discord would refuse it.
std::optional<std::string> webAddress(std::string_view url, std::size_t longest);

} // namespace quillcast
