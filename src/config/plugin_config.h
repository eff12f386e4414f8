#pragma once

#include "build_config.h"
#include "util/critical_section.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace quillcast {

inline constexpr wchar_t configFileName[] = L"Quillcast.yaml";

inline constexpr std::size_t configTextSize = 128;
// The longest text a field keeps, leaving room for its NUL.
inline constexpr std::size_t configTextMaximumBytes = configTextSize - 1;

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

// The model of the settings: one entry per key, with its field, its default and its range.
// The loader, the saver and setDefaultConfig walk settingKeys; the dialog takes its limits
// and defaults from the entries.
struct FlagSetting {
    const char* key;
    bool PluginConfig::*field;
    bool defaultValue;
};

// A number below lowest is read as the default.
template <typename Number> struct NumberSetting {
    const char* key;
    Number PluginConfig::*field;
    Number defaultValue;
    Number lowest = std::numeric_limits<Number>::min();
};

// A longer text keeps its first configTextMaximumBytes bytes, cut at a whole UTF-8 character.
struct TextSetting {
    const char* key;
    char (PluginConfig::*field)[configTextSize];
    const char* defaultValue;
};

namespace setting {
inline constexpr FlagSetting hideDetails{"hideDetails", &PluginConfig::hideDetails, false};
inline constexpr FlagSetting elapsedTime{"elapsedTime", &PluginConfig::elapsedTime, true};
inline constexpr FlagSetting enable{"enable", &PluginConfig::enable, true};
inline constexpr FlagSetting langImage{"langImage", &PluginConfig::langImage, true};
inline constexpr FlagSetting hideState{"hideState", &PluginConfig::hideState, false};
// Discord's application IDs have at least 17 digits.
inline constexpr NumberSetting<std::int64_t> clientId{"clientId", &PluginConfig::clientId,
                                                      build::defaultClientId, 10000000000000000};
inline constexpr TextSetting detailsFormat{"detailsFormat", &PluginConfig::detailsFormat, "Editing: %(file)"};
inline constexpr TextSetting stateFormat{"stateFormat", &PluginConfig::stateFormat, "Size: %(size)"};
inline constexpr TextSetting largeTextFormat{"largeTextFormat", &PluginConfig::largeTextFormat,
                                             "Editing a %(LANG) file"};
// The default lies below the lowest: a shorter period in the file means the default.
inline constexpr NumberSetting<std::uint32_t> refreshTime{"refreshTime", &PluginConfig::refreshTime, 1000,
                                                          15000};
inline constexpr FlagSetting buttonRepository{"buttonRepository", &PluginConfig::buttonRepository, false};
inline constexpr FlagSetting hideIfPrivate{"hideIfPrivate", &PluginConfig::hideIfPrivate, false};
inline constexpr FlagSetting hideIdleStatus{"hideIdleStatus", &PluginConfig::hideIdleStatus, false};
inline constexpr NumberSetting<std::int32_t> idleTime{"idleTime", &PluginConfig::idleTime, 300};
} // namespace setting

// Every key, in the order the file is written.
inline constexpr std::tuple settingKeys{
    &setting::hideDetails,     &setting::elapsedTime, &setting::enable,           &setting::langImage,
    &setting::hideState,       &setting::clientId,    &setting::detailsFormat,    &setting::stateFormat,
    &setting::largeTextFormat, &setting::refreshTime, &setting::buttonRepository, &setting::hideIfPrivate,
    &setting::hideIdleStatus,  &setting::idleTime,
};

constexpr std::size_t decimalDigitCount(std::int64_t number) noexcept
{
    std::size_t digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

// The lengths an application ID typed in decimal can have.
inline constexpr std::size_t clientIdShortestLength = decimalDigitCount(setting::clientId.lowest);
inline constexpr std::size_t clientIdLongestLength =
    decimalDigitCount(std::numeric_limits<std::int64_t>::max());

extern PluginConfig pluginConfig;
extern CriticalSection configLock;

void setDefaultConfig(PluginConfig& config);
std::wstring getConfigFilePath();
void loadConfig();
bool saveConfig();

// The settings in the file at path, raising the errors loadConfig raises; pluginConfig is
// left alone.
PluginConfig loadConfigFile(const std::wstring& path);

// Stores at most configTextMaximumBytes bytes of text, stepping back to the start of a whole
// UTF-8 character, and zero-fills the rest of the field. The text ends at its first NUL.
void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept;
std::string_view configText(const char (&field)[configTextSize]) noexcept;

// The YAML mapping without the file: reads one document with the fall-backs and range rules
// (throwing as loadConfig does), and writes the fourteen keys in the order of settingKeys, one line
// each, with CR LF line ends.
PluginConfig readConfigDocument(std::istream& input);
std::string writeConfigDocument(const PluginConfig& config);

} // namespace quillcast
