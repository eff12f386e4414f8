#pragma once

#include "build_config.h"
#include "util/critical_section.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillcast {

inline constexpr wchar_t configFileName[] = L"Quillcast.yaml";

inline constexpr std::size_t configTextSize = 128;
// The longest text a field keeps, leaving room for its NUL.
inline constexpr std::size_t configTextMaximumBytes = configTextSize - 1;

// The settings, one field per key of "Quillcast.yaml". The texts are zero-filled after their
// end, so that comparing the fields compares the settings.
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
    // Folders whose files show as private, as the user wrote them (UTF-8).
    std::vector<std::string> hiddenWorkspaces;

    bool operator==(const PluginConfig&) const = default;
};

inline bool sameSettings(const PluginConfig& a, const PluginConfig& b) noexcept
{
    return a == b;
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

// A list of absolute Windows paths from outside; a single path is a list of one. An entry that
// cannot be such a path (not a text, a control character, longer than maximumBytes, relative)
// and an entry past the first maximumCount are errors of the file: dropped, or cut to another
// folder, they would leave the folder's files showing.
struct TextListSetting {
    const char* key;
    std::vector<std::string> PluginConfig::*field;
    std::size_t maximumCount;
    std::size_t maximumBytes;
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
// Far more folders and longer paths than anyone hides; the limits only bound outside input.
inline constexpr TextListSetting hiddenWorkspaces{"hiddenWorkspaces", &PluginConfig::hiddenWorkspaces, 256,
                                                  4096};
} // namespace setting

// Every key, in the order the file is written.
inline constexpr std::tuple settingKeys{
    &setting::hideDetails,     &setting::elapsedTime, &setting::enable,           &setting::langImage,
    &setting::hideState,       &setting::clientId,    &setting::detailsFormat,    &setting::stateFormat,
    &setting::largeTextFormat, &setting::refreshTime, &setting::buttonRepository, &setting::hideIfPrivate,
    &setting::hideIdleStatus,  &setting::idleTime,    &setting::hiddenWorkspaces,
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
// pluginConfig as it stands, copied under configLock, which is held no longer.
PluginConfig copyCurrentConfig();
std::wstring getConfigFilePath();
void loadConfig();
bool saveConfig();

// The settings in the file at path, raising the errors loadConfig raises; pluginConfig is
// left alone. Every error it raises is a UserFacingError naming the file, except a lack of
// memory (std::bad_alloc).
PluginConfig loadConfigFile(const std::wstring& path);

// Stores at most configTextMaximumBytes bytes of text, stepping back to the start of a whole
// UTF-8 character, and zero-fills the rest of the field. The text ends at its first NUL.
void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept;
std::string_view configText(const char (&field)[configTextSize]) noexcept;

// The YAML mapping without the file: reads one document with the fall-backs and range rules,
// numbers in decimal, a key written twice an error (throwing as loadConfig does; fileName names
// the file in the messages), and writes every key
// in the order of settingKeys, with CR LF line ends: one line per key, a list as a block
// sequence below its key, an empty list as "[]".
PluginConfig readConfigDocument(std::string_view text, std::string_view fileName);
std::string writeConfigDocument(const PluginConfig& config);

} // namespace quillcast
