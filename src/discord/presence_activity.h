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
// The button's address goes out escaped as Discord takes it; an address it would refuse
// leaves the button out and keeps the rest.
nlohmann::json buildActivityJson(const PresenceActivity& activity);

} // namespace quillcast
