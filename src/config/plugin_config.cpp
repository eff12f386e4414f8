#include "config/plugin_config.h"

#include "build_config.h"

#include <yaml-cpp/yaml.h>

#include <sstream>
#include <stdexcept>

namespace quillcast {

namespace {

constexpr std::int64_t lowestClientId = 10000000000000000;
constexpr std::uint32_t defaultRefreshTime = 1000;
constexpr std::uint32_t lowestRefreshTime = 15000;

bool isContinuationByte(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

void readText(const YAML::Node& node, char (&field)[configTextSize], const char (&fallback)[configTextSize])
{
    copyConfigText(field, node.as<std::string>(std::string(configText(fallback))));
}

} // namespace

void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept
{
    text = text.substr(0, text.find('\0'));
    std::size_t length = text.size();
    if (length > configTextSize - 1) {
        length = configTextSize - 1;
        // Drop a character the cut would split, so the field stays valid UTF-8.
        while (length > 0 && isContinuationByte(text[length]))
            --length;
    }
    std::memset(field, 0, configTextSize);
    std::memcpy(field, text.data(), length);
}

std::string_view configText(const char (&field)[configTextSize]) noexcept
{
    return {field, strnlen(field, configTextSize)};
}

void setDefaultConfig(PluginConfig& config)
{
    config = PluginConfig{};
    config.clientId = build::defaultClientId;
    config.refreshTime = defaultRefreshTime;
    copyConfigText(config.detailsFormat, "Editing: %(file)");
    copyConfigText(config.stateFormat, "Size: %(size)");
    copyConfigText(config.largeTextFormat, "Editing a %(LANG) file");
    config.enable = true;
    config.hideState = false;
    config.langImage = true;
    config.elapsedTime = true;
    config.hideDetails = false;
    config.buttonRepository = false;
    config.hideIfPrivate = false;
    config.hideIdleStatus = false;
    config.idleTime = 300;
}

PluginConfig readConfigDocument(std::istream& input)
{
    // A const root: looking a key up in a sequence must not turn it into a mapping.
    const YAML::Node root = YAML::Load(input);
    if (!root.IsDefined() || root.IsNull())
        throw std::runtime_error("The configuration file format is invalid: Quillcast.yaml");

    PluginConfig defaults;
    setDefaultConfig(defaults);
    PluginConfig config = defaults;
    config.hideDetails = root["hideDetails"].as<bool>(defaults.hideDetails);
    config.elapsedTime = root["elapsedTime"].as<bool>(defaults.elapsedTime);
    config.enable = root["enable"].as<bool>(defaults.enable);
    config.langImage = root["langImage"].as<bool>(defaults.langImage);
    config.hideState = root["hideState"].as<bool>(defaults.hideState);
    config.clientId = root["clientId"].as<std::int64_t>(defaults.clientId);
    readText(root["detailsFormat"], config.detailsFormat, defaults.detailsFormat);
    readText(root["stateFormat"], config.stateFormat, defaults.stateFormat);
    readText(root["largeTextFormat"], config.largeTextFormat, defaults.largeTextFormat);
    config.refreshTime = root["refreshTime"].as<std::uint32_t>(defaults.refreshTime);
    config.buttonRepository = root["buttonRepository"].as<bool>(defaults.buttonRepository);
    config.hideIfPrivate = root["hideIfPrivate"].as<bool>(defaults.hideIfPrivate);
    config.hideIdleStatus = root["hideIdleStatus"].as<bool>(defaults.hideIdleStatus);
    config.idleTime = root["idleTime"].as<std::int32_t>(defaults.idleTime);

    if (config.clientId < lowestClientId)
        config.clientId = build::defaultClientId;
    if (config.refreshTime < lowestRefreshTime)
        config.refreshTime = defaultRefreshTime;
    return config;
}

std::string writeConfigDocument(const PluginConfig& config)
{
    YAML::Node root(YAML::NodeType::Map);
    root["hideDetails"] = config.hideDetails;
    root["elapsedTime"] = config.elapsedTime;
    root["enable"] = config.enable;
    root["langImage"] = config.langImage;
    root["hideState"] = config.hideState;
    root["clientId"] = config.clientId;
    root["detailsFormat"] = std::string(configText(config.detailsFormat));
    root["stateFormat"] = std::string(configText(config.stateFormat));
    root["largeTextFormat"] = std::string(configText(config.largeTextFormat));
    root["refreshTime"] = config.refreshTime;
    root["buttonRepository"] = config.buttonRepository;
    root["hideIfPrivate"] = config.hideIfPrivate;
    root["hideIdleStatus"] = config.hideIdleStatus;
    root["idleTime"] = config.idleTime;

    std::ostringstream emitted;
    emitted << root << '\n';
    std::string document;
    for (const char c : emitted.str()) {
        if (c == '\n')
            document += '\r';
        document += c;
    }
    return document;
}

} // namespace quillcast
