#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace quillcast {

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

    friend bool operator==(const PresenceActivity&, const PresenceActivity&) = default;
};

// The "activity" member of a SET_ACTIVITY command: an object, or null when nothing is shown.
// Every member keeps within Discord's limits, since one that breaks them makes Discord refuse
// the whole activity: a text, picture key or button that Discord would refuse is left out
// and the rest goes. The button's address goes out escaped as Discord takes it.
nlohmann::json buildActivityJson(const PresenceActivity& activity);

} // namespace quillcast
