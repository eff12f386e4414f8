#pragma once

#include "build_config.h"
#include "util/critical_section.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillcast {

inline constexpr wchar_t configFileName[] = L"Quillcast.yaml";

inline constexpr std::size_t configTextSize = 128;
// The longest text a field keeps, leaving room for its NUL.
inline constexpr std::size_t configTextMaximumBytes = configTextSize - 1;

// Which line of the card Discord's member list shows after the user's name.
enum class StatusDisplayChoice { name, details, state };

// A button of the user's own. Its texts are formats, expanded when the card is composed.
struct ConfigButton {
    std::string label;
    std::string url;
    // Where the entry starts in the file, from 1, for the reports of the composition; 0 when
    // it did not come from a file. Not part of the setting.
    std::size_t line = 0;

    friend bool operator==(const ConfigButton& a, const ConfigButton& b)
    {
        return a.label == b.label && a.url == b.url;
    }
};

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
    // Empty: the pictures go out by their keys.
    std::string imageBaseUrl;
    StatusDisplayChoice statusDisplay;
    bool linkFile;
    std::vector<ConfigButton> buttons;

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

// A text of outside input that may be longer than a fixed field: kept whole up to
// maximumBytes, cut beyond at a whole UTF-8 character.
struct LongTextSetting {
    const char* key;
    std::string PluginConfig::*field;
    const char* defaultValue;
    std::size_t maximumBytes;
};

// One of a few words, the names indexed by the choice's value, matched in any ASCII letter
// case; any other value is of the wrong kind and reads as the default.
template <typename Choice, std::size_t count> struct ChoiceSetting {
    const char* key;
    Choice PluginConfig::*field;
    Choice defaultValue;
    std::array<const char*, count> names;
};

// A list of mappings with exactly a label and a url, both texts. As for the folders, an entry
// that is not such a mapping, a text over its limit and an entry past the first maximumCount
// are errors of the file; the limits of Discord, which apply after expansion, are the
// composition's to check.
struct ButtonListSetting {
    const char* key;
    std::vector<ConfigButton> PluginConfig::*field;
    std::size_t maximumCount;
    std::size_t maximumLabelBytes;
    std::size_t maximumUrlBytes;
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
// Any address longer than a picture's can be is refused by pictureBaseAddress anyway.
inline constexpr LongTextSetting imageBaseUrl{"imageBaseUrl", &PluginConfig::imageBaseUrl,
                                              build::defaultImageBaseUrl, 1024};
inline constexpr ChoiceSetting<StatusDisplayChoice, 3> statusDisplay{
    "statusDisplay", &PluginConfig::statusDisplay, StatusDisplayChoice::name, {"name", "details", "state"}};
inline constexpr FlagSetting linkFile{"linkFile", &PluginConfig::linkFile, false};
// Discord shows two buttons. A label's format well beyond Discord's 32 characters, or an
// address's beyond its 512, cannot be what the user meant.
inline constexpr ButtonListSetting buttons{"buttons", &PluginConfig::buttons, 2, 128, 1024};
} // namespace setting

// Every key, in the order the file is written.
inline constexpr std::tuple settingKeys{
    &setting::hideDetails,     &setting::elapsedTime, &setting::enable,           &setting::langImage,
    &setting::hideState,       &setting::clientId,    &setting::detailsFormat,    &setting::stateFormat,
    &setting::largeTextFormat, &setting::refreshTime, &setting::buttonRepository, &setting::hideIfPrivate,
    &setting::hideIdleStatus,  &setting::idleTime,    &setting::hiddenWorkspaces, &setting::imageBaseUrl,
    &setting::statusDisplay,   &setting::linkFile,    &setting::buttons,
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

// What the user must be told once about a file that was read, each a whole message: a
// setting that is not used as written, while the rest of the file is in force.
using SettingsNotes = std::vector<std::string>;

// Reads the file into pluginConfig and returns its notes; no file gives the defaults.
SettingsNotes loadConfig();
bool saveConfig();

// The settings in the file at path, raising the errors loadConfig raises; pluginConfig is
// left alone. Every error it raises is a UserFacingError naming the file, except a lack of
// memory (std::bad_alloc). The overload without notes drops them.
PluginConfig loadConfigFile(const std::wstring& path, SettingsNotes& notes);
PluginConfig loadConfigFile(const std::wstring& path);

// Stores at most configTextMaximumBytes bytes of text, stepping back to the start of a whole
// UTF-8 character, and zero-fills the rest of the field. The text ends at its first NUL.
void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept;
std::string_view configText(const char (&field)[configTextSize]) noexcept;

// The YAML mapping without the file: reads one document with the fall-backs and range rules,
// numbers in decimal, a key written twice an error (throwing as loadConfig does; fileName names
// the file in the messages and notes), and writes every key in the order of settingKeys, with
// CR LF line ends: one line per key, a list as a block sequence below its key (the buttons as
// block mappings), an empty list as "[]".
PluginConfig readConfigDocument(std::string_view text, std::string_view fileName, SettingsNotes& notes);
PluginConfig readConfigDocument(std::string_view text, std::string_view fileName);
std::string writeConfigDocument(const PluginConfig& config);

// The address the pictures go out under, or none: then they go out by their keys, as the
// art assets of the Discord application. An address written that cannot serve comes with
// the reason, for a note; the keys go out instead.
struct PictureBase {
    std::optional<std::string> address;
    std::string problem; // empty when the address serves or none is written
};
// The longest key of the picture pack, "restructuredtext"; a test holds it to the language
// table and the editor's and the idle status's own pictures.
inline constexpr std::size_t longestPictureKey = 16;
// An absolute https address of printable ASCII that leaves room for the longest picture key
// and ".png" within Discord's 256 characters.
PictureBase pictureBaseAddress(const PluginConfig& config);
// A picture's address under a base that pictureBaseAddress gave.
std::string pictureAddress(std::string_view baseAddress, std::string_view imageKey);

} // namespace quillcast
