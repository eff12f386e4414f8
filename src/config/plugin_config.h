#pragma once

#include "util/critical_section.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>
#include <type_traits>

namespace quillcast {

inline constexpr std::size_t configTextSize = 128;

// The settings, one field per key of "Quillcast.yaml". Fixed size and free of padding, so
// that two records are equal exactly when their bytes are.
struct PluginConfig {
    std::int64_t clientId;
    std::uint32_t refreshTime;
    char detailsFormat[configTextSize];
    char stateFormat[configTextSize];
    char largeTextFormat[configTextSize];
    bool enable;
    bool hideState;
    bool langImage;
    bool elapsedTime;
    bool hideDetails;
    bool buttonRepository;
    bool hideIfPrivate;
    bool hideIdleStatus;
    std::int32_t idleTime;
};

static_assert(std::is_trivially_copyable_v<PluginConfig>);
static_assert(std::has_unique_object_representations_v<PluginConfig>);

inline bool sameSettings(const PluginConfig& a, const PluginConfig& b) noexcept
{
    return std::memcmp(&a, &b, sizeof(PluginConfig)) == 0;
}

extern PluginConfig pluginConfig;
extern CriticalSection configLock;

void setDefaultConfig(PluginConfig& config);
std::wstring getConfigFilePath();
void loadConfig();
bool saveConfig();

// The settings in the file at path, raising the errors loadConfig raises; pluginConfig is
// left alone.
PluginConfig loadConfigFile(const std::wstring& path);

// Stores at most 127 bytes of text, stepping back to the start of a whole UTF-8 character,
// and zero-fills the rest of the field. The text ends at its first NUL.
void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept;
std::string_view configText(const char (&field)[configTextSize]) noexcept;

// The YAML mapping without the file: reads one document with the fall-backs and range rules
// (throwing as loadConfig does), and writes the fourteen keys in their fixed order, one line
// each, with CR LF line ends.
PluginConfig readConfigDocument(std::istream& input);
std::string writeConfigDocument(const PluginConfig& config);

} // namespace quillcast
