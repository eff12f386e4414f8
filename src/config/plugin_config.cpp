#include "config/plugin_config.h"

#include "util/messages.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstring>
#include <sstream>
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

void setDefault(PluginConfig& config, const TextListSetting& entry)
{
    (config.*entry.field).clear();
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

// Any other kind of value gives the default, the empty list.
void read(const YAML::Node& root, PluginConfig& config, const TextListSetting& entry)
{
    std::vector<std::string>& list = config.*entry.field;
    list.clear();
    // A missing key gives a node that is not valid, whose kind must not be asked.
    const YAML::Node node = root[entry.key];
    if (!node.IsDefined() || !node.IsSequence())
        return;
    for (const YAML::Node& item : node) {
        if (list.size() == entry.maximumCount)
            break;
        if (!item.IsScalar())
            continue;
        const std::string& text = item.Scalar();
        if (!text.empty() && text.size() <= entry.maximumBytes && text.find('\0') == std::string::npos)
            list.push_back(text);
    }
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

void write(YAML::Node& root, const PluginConfig& config, const TextListSetting& entry)
{
    YAML::Node list(YAML::NodeType::Sequence);
    for (const std::string& text : config.*entry.field)
        list.push_back(text);
    // An empty list has no block form; "[]" keeps it on the key's line.
    if (list.size() == 0)
        list.SetStyle(YAML::EmitterStyle::Flow);
    root[entry.key] = list;
}

// Where a settings file's error lies, as Notepad++ shows it: lines and columns from 1, one
// column per character, a tab reaching the next multiple of Notepad++'s default tab width.
struct ErrorPlace {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string key; // empty when no key holds the place
};

constexpr std::size_t notepadTabWidth = 4;
constexpr std::size_t longestKeyNamed = 64;

bool isKeyCharacter(char c, bool first) noexcept
{
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

// "name:" at the very start of a line, as the root mapping's keys stand; empty otherwise.
std::string_view keyStartingLine(std::string_view line) noexcept
{
    std::size_t length = 0;
    while (length < line.size() && length <= longestKeyNamed && isKeyCharacter(line[length], length == 0))
        ++length;
    if (length == 0 || length > longestKeyNamed || length == line.size() || line[length] != ':')
        return {};
    return line.substr(0, length);
}

// The key whose value holds the line at lineStart: the key that starts it, or for a line that
// continues a value (indented with spaces, blank, or a comment) the nearest key above it.
std::string keyHolding(std::string_view text, std::size_t lineStart)
{
    for (;;) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (const std::string_view key = keyStartingLine(line); !key.empty())
            return std::string(key);
        const bool continues = line.empty() || line[0] == ' ' || line[0] == '\r' || line[0] == '#';
        if (!continues || lineStart == 0)
            return {};
        // text[lineStart - 1] ends the line before.
        const std::size_t newlineBefore =
            lineStart >= 2 ? text.rfind('\n', lineStart - 2) : std::string_view::npos;
        lineStart = newlineBefore == std::string_view::npos ? 0 : newlineBefore + 1;
    }
}

// yaml-cpp's marks count lines from 0 and columns in bytes from 0.
ErrorPlace placeOf(std::string_view text, const YAML::Mark& mark)
{
    const std::size_t position = std::min(static_cast<std::size_t>(mark.pos), text.size());
    const std::size_t lineStart = position - std::min(static_cast<std::size_t>(mark.column), position);
    std::size_t column = 0;
    for (std::size_t at = lineStart; at < position; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\t')
            column = (column / notepadTabWidth + 1) * notepadTabWidth;
        else if ((byte & 0xC0) != 0x80)
            ++column;
    }
    return {static_cast<std::size_t>(mark.line) + 1, column + 1, keyHolding(text, lineStart)};
}

struct SyntaxDescription {
    const char* parserMessage; // as yaml-cpp words it; matched at the start
    const char* description;
};

constexpr SyntaxDescription syntaxDescriptions[] = {
    {YAML::ErrorMsg::END_OF_SEQ_FLOW, message::settingsSyntax::unclosedList},
    {YAML::ErrorMsg::END_OF_MAP_FLOW, message::settingsSyntax::unclosedGroup},
    {YAML::ErrorMsg::FLOW_END, message::settingsSyntax::strayClosing},
    {YAML::ErrorMsg::END_OF_SEQ, message::settingsSyntax::indentation},
    {YAML::ErrorMsg::END_OF_MAP, message::settingsSyntax::indentation},
    {YAML::ErrorMsg::BLOCK_ENTRY, message::settingsSyntax::strayListItem},
    {YAML::ErrorMsg::MAP_KEY, message::settingsSyntax::strayKey},
    {YAML::ErrorMsg::MAP_VALUE, message::settingsSyntax::secondColon},
    {YAML::ErrorMsg::TAB_IN_INDENTATION, message::settingsSyntax::tabIndentation},
    {YAML::ErrorMsg::INVALID_ESCAPE, message::settingsSyntax::unknownEscape},
    {YAML::ErrorMsg::INVALID_UNICODE, message::settingsSyntax::badCharacterEscape},
    {YAML::ErrorMsg::INVALID_HEX, message::settingsSyntax::badCharacterEscape},
    {YAML::ErrorMsg::EOF_IN_SCALAR, message::settingsSyntax::unclosedQuote},
    {YAML::ErrorMsg::DOC_IN_SCALAR, message::settingsSyntax::badCharacter},
    {YAML::ErrorMsg::CHAR_IN_SCALAR, message::settingsSyntax::badCharacter},
    {YAML::ErrorMsg::SINGLE_QUOTED_CHAR, message::settingsSyntax::badCharacter},
    {YAML::ErrorMsg::UNKNOWN_TOKEN, message::settingsSyntax::badCharacter},
    {YAML::ErrorMsg::UNKNOWN_ANCHOR, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::ALIAS_NOT_FOUND, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::ANCHOR_NOT_FOUND, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::CHAR_IN_ALIAS, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::CHAR_IN_ANCHOR, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::MULTIPLE_ANCHORS, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::MULTIPLE_ALIASES, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::ALIAS_CONTENT, message::settingsSyntax::badReference},
    {YAML::ErrorMsg::ZERO_INDENT_IN_BLOCK, message::settingsSyntax::badBlockText},
    {YAML::ErrorMsg::CHAR_IN_BLOCK, message::settingsSyntax::badBlockText},
    {YAML::ErrorMsg::YAML_DIRECTIVE_ARGS, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::YAML_VERSION, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::YAML_MAJOR_VERSION, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::REPEATED_YAML_DIRECTIVE, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::TAG_DIRECTIVE_ARGS, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::REPEATED_TAG_DIRECTIVE, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::CHAR_IN_TAG_HANDLE, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::TAG_WITH_NO_SUFFIX, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::END_OF_VERBATIM_TAG, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::MULTIPLE_TAGS, message::settingsSyntax::badDirective},
    {YAML::ErrorMsg::INVALID_TAG, message::settingsSyntax::badDirective},
};

const char* describeSyntaxError(const std::string& parserMessage) noexcept
{
    for (const SyntaxDescription& known : syntaxDescriptions) {
        if (parserMessage.rfind(known.parserMessage, 0) == 0)
            return known.description;
    }
    return message::settingsSyntax::notYaml;
}

[[noreturn]] void raiseAt(std::string_view text, std::string_view fileName, const YAML::Mark& mark,
                          std::string_view description)
{
    if (mark.is_null())
        throw UserFacingError(message::settingsNotRead(fileName, description));
    const ErrorPlace place = placeOf(text, mark);
    throw UserFacingError(message::settingsNotRead(
        fileName, message::settingsErrorAt(place.line, place.column, place.key, description)));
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

PluginConfig copyCurrentConfig()
{
    const CriticalSectionGuard guard(configLock);
    return pluginConfig;
}

void setDefaultConfig(PluginConfig& config)
{
    config = PluginConfig{};
    forEachSetting([&config](const auto& entry) { setDefault(config, entry); });
}

PluginConfig readConfigDocument(std::string_view text, std::string_view fileName)
{
    YAML::Node document;
    try {
        std::istringstream input{std::string(text)};
        document = YAML::Load(input);
    } catch (const YAML::DeepRecursion& error) {
        raiseAt(text, fileName, error.mark, message::settingsSyntax::tooDeep);
    } catch (const YAML::ParserException& error) {
        raiseAt(text, fileName, error.mark, describeSyntaxError(error.msg));
    }
    // A const root: looking a key up in a sequence must not turn it into a mapping.
    const YAML::Node root = document;
    if (!root.IsDefined() || root.IsNull())
        throw UserFacingError(message::settingsNotRead(fileName, message::settingsFileEmpty));
    if (root.IsScalar())
        raiseAt(text, fileName, root.Mark(), message::settingsSyntax::rootNotMapping);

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
