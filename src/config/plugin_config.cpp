#include "config/plugin_config.h"

#include "util/unicode.h"

#include <yaml-cpp/yaml.h>

#include <sstream>
#include <stdexcept>
#include <tuple>

namespace quillcast {

namespace {

// With no padding in the record, the sizes add up to the record's only when the model
// lists every field.
static_assert(
    std::apply([](const auto*... entries) { return (sizeof(PluginConfig{}.*(entries->field)) + ...); },
               settingKeys) == sizeof(PluginConfig));

template <typename Visit> void forEachSetting(Visit visit)
{
    std::apply([&visit](const auto*... entries) { (visit(*entries), ...); }, settingKeys);
}

bool isContinuationByte(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

void setDefault(PluginConfig& config, const FlagSetting& entry)
{
    config.*entry.field = entry.defaultValue;
}

template <typename Number> void setDefault(PluginConfig& config, const NumberSetting<Number>& entry)
{
    config.*entry.field = entry.defaultValue;
}

void setDefault(PluginConfig& config, const TextSetting& entry)
{
    copyConfigText(config.*entry.field, entry.defaultValue);
}

void read(const YAML::Node& root, PluginConfig& config, const FlagSetting& entry)
{
    config.*entry.field = root[entry.key].as<bool>(entry.defaultValue);
}

template <typename Number>
void read(const YAML::Node& root, PluginConfig& config, const NumberSetting<Number>& entry)
{
    const Number value = root[entry.key].template as<Number>(entry.defaultValue);
    config.*entry.field = value < entry.lowest ? entry.defaultValue : value;
}

void read(const YAML::Node& root, PluginConfig& config, const TextSetting& entry)
{
    copyConfigText(config.*entry.field, root[entry.key].as<std::string>(std::string(entry.defaultValue)));
}

void write(YAML::Node& root, const PluginConfig& config, const FlagSetting& entry)
{
    root[entry.key] = config.*entry.field;
}

template <typename Number>
void write(YAML::Node& root, const PluginConfig& config, const NumberSetting<Number>& entry)
{
    root[entry.key] = config.*entry.field;
}

void write(YAML::Node& root, const PluginConfig& config, const TextSetting& entry)
{
    root[entry.key] = std::string(configText(config.*entry.field));
}

} // namespace

void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept
{
    text = text.substr(0, text.find('\0'));
    std::size_t length = text.size();
    if (length > configTextMaximumBytes) {
        length = configTextMaximumBytes;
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
    forEachSetting([&config](const auto& entry) { setDefault(config, entry); });
}

PluginConfig readConfigDocument(std::istream& input)
{
    // A const root: looking a key up in a sequence must not turn it into a mapping.
    const YAML::Node root = YAML::Load(input);
    if (!root.IsDefined() || root.IsNull())
        throw std::runtime_error("The configuration file format is invalid: " + toUtf8(configFileName));

    PluginConfig config;
    setDefaultConfig(config);
    forEachSetting([&root, &config](const auto& entry) { read(root, config, entry); });
    return config;
}

std::string writeConfigDocument(const PluginConfig& config)
{
    YAML::Node root(YAML::NodeType::Map);
    forEachSetting([&root, &config](const auto& entry) { write(root, config, entry); });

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
