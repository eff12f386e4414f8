#include "config/plugin_config.h"

#include "util/ascii.h"
#include "util/messages.h"
#include "util/unicode.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>
#include <tuple>
#include <type_traits>
#include <unordered_set>

namespace quillcast {

namespace {

template <typename A, typename B> constexpr bool sameField(const A& a, const B& b) noexcept
{
    if constexpr (std::is_same_v<decltype(a.field), decltype(b.field)>)
        return a.field == b.field;
    else
        return false;
}

// Each entry names a field of its own; with as many entries as the record has fields (see
// hasOneFieldPerKey), every field is in the model.
constexpr bool fieldsAreDistinct() noexcept
{
    return std::apply(
        [](const auto*... entries) {
            std::size_t pairs = 0;
            const auto countSame = [&pairs](const auto* entry) {
                std::apply(
                    [&](const auto*... others) { ((pairs += sameField(*entry, *others) ? 1 : 0), ...); },
                    settingKeys);
            };
            (countSame(entries), ...);
            return pairs == sizeof...(entries);
        },
        settingKeys);
}
static_assert(fieldsAreDistinct());
static_assert(std::tuple_size_v<decltype(settingKeys)> == 19);

// Fails to compile once the record has a field more or less than the nineteen keys.
[[maybe_unused]] void hasOneFieldPerKey(const PluginConfig& config)
{
    [[maybe_unused]] const auto& [clientId, refreshTime, detailsFormat, stateFormat, largeTextFormat, enable,
                                  hideState, langImage, elapsedTime, hideDetails, buttonRepository,
                                  hideIfPrivate, hideIdleStatus, idleTime, hiddenWorkspaces, imageBaseUrl,
                                  statusDisplay, linkFile, buttons] = config;
}

template <typename Visit> void forEachSetting(Visit visit)
{
    std::apply([&visit](const auto*... entries) { (visit(*entries), ...); }, settingKeys);
}

bool isContinuationByte(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The text's first maximumBytes bytes at most, stepping back to the start of a whole UTF-8
// character, so that a cut text stays valid.
std::string_view cutAtCharacter(std::string_view text, std::size_t maximumBytes) noexcept
{
    if (text.size() <= maximumBytes)
        return text;
    std::size_t length = maximumBytes;
    while (length > 0 && isContinuationByte(text[length]))
        --length;
    return text.substr(0, length);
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

void setDefault(PluginConfig& config, const LongTextSetting& entry)
{
    config.*entry.field = entry.defaultValue;
}

template <typename Choice, std::size_t count>
void setDefault(PluginConfig& config, const ChoiceSetting<Choice, count>& entry)
{
    config.*entry.field = entry.defaultValue;
}

void setDefault(PluginConfig& config, const ButtonListSetting& entry)
{
    (config.*entry.field).clear();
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

// A key a message may name: a name of at most longestKeyNamed key characters.
bool isKeyName(std::string_view name) noexcept
{
    if (name.empty() || name.size() > longestKeyNamed)
        return false;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!isKeyCharacter(name[at], at == 0))
            return false;
    }
    return true;
}

// "name:" at the very start of a line, as the root mapping's keys stand; empty otherwise.
std::string_view keyStartingLine(std::string_view line) noexcept
{
    const std::string_view key = line.substr(0, line.substr(0, longestKeyNamed + 1).find(':'));
    return key.size() < line.size() && isKeyName(key) ? key : std::string_view{};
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

// The place of the byte at position, on the line that starts at lineStart; line counts from 0.
ErrorPlace placeOf(std::string_view text, std::size_t line, std::size_t lineStart, std::size_t position)
{
    std::size_t column = 0;
    for (std::size_t at = lineStart; at < position; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\t')
            column = (column / notepadTabWidth + 1) * notepadTabWidth;
        else if ((byte & 0xC0) != 0x80)
            ++column;
    }
    return {line + 1, column + 1, keyHolding(text, lineStart)};
}

// Where a mark points in text. yaml-cpp's marks count lines from 0 and columns in bytes from 0.
struct MarkedByte {
    std::size_t line;
    std::size_t lineStart;
    std::size_t position;
};

MarkedByte markedByte(std::string_view text, const YAML::Mark& mark) noexcept
{
    const std::size_t position = std::min(static_cast<std::size_t>(mark.pos), text.size());
    return {static_cast<std::size_t>(mark.line),
            position - std::min(static_cast<std::size_t>(mark.column), position), position};
}

ErrorPlace placeOf(std::string_view text, const YAML::Mark& mark)
{
    const MarkedByte marked = markedByte(text, mark);
    return placeOf(text, marked.line, marked.lineStart, marked.position);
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

// What yaml-cpp reports for a tab in the indentation depends on what follows the tab.
bool mayComeFromATab(std::string_view description) noexcept
{
    namespace syntax = message::settingsSyntax;
    for (const std::string_view layout : {syntax::indentation, syntax::strayListItem, syntax::strayKey,
                                          syntax::secondColon, syntax::tabIndentation, syntax::notYaml}) {
        if (description == layout)
            return true;
    }
    return false;
}

// The first tab among the blanks that open the line at lineStart.
std::optional<std::size_t> indentingTab(std::string_view text, std::size_t lineStart) noexcept
{
    for (std::size_t at = lineStart; at < text.size() && (text[at] == ' ' || text[at] == '\t'); ++at) {
        if (text[at] == '\t')
            return at;
    }
    return std::nullopt;
}

[[noreturn]] void raiseAt(std::string_view fileName, const ErrorPlace& place, std::string_view description)
{
    throw UserFacingError(message::settingsNotRead(
        fileName, message::settingsErrorAt(place.line, place.column, place.key, description)));
}

[[noreturn]] void raiseAt(std::string_view text, std::string_view fileName, const YAML::Mark& mark,
                          std::string_view description)
{
    if (mark.is_null())
        throw UserFacingError(message::settingsNotRead(fileName, description));
    raiseAt(fileName, placeOf(text, mark), description);
}

// A fault of the layout on a line indented with a tab is the tab's, reported at the tab.
[[noreturn]] void raiseSyntaxError(std::string_view text, std::string_view fileName,
                                   const YAML::ParserException& error)
{
    const char* description = describeSyntaxError(error.msg);
    const YAML::Mark& mark = error.mark;
    if (!mark.is_null() && mayComeFromATab(description)) {
        const MarkedByte marked = markedByte(text, mark);
        if (const std::optional<std::size_t> tab = indentingTab(text, marked.lineStart))
            raiseAt(fileName, placeOf(text, marked.line, marked.lineStart, *tab),
                    message::settingsSyntax::tabIndentation);
    }
    raiseAt(text, fileName, mark, description);
}

// The document being read, so that a reader can raise an error at the place of a value.
struct Source {
    const YAML::Node& root;
    std::string_view text;
    std::string_view fileName;

    // At node, inside the value of key, whatever the line holds; none for a node without a
    // mark, or for a key the file does not hold (whose node must not be asked for its mark).
    std::optional<ErrorPlace> placeOfValue(const YAML::Node& node, std::string_view key) const
    {
        if (!node.IsDefined())
            return std::nullopt;
        const YAML::Mark mark = node.Mark();
        if (mark.is_null())
            return std::nullopt;
        ErrorPlace place = placeOf(text, mark);
        place.key = key;
        return place;
    }

    [[noreturn]] void raiseAtValue(const YAML::Node& node, std::string_view key,
                                   std::string_view description) const
    {
        const std::optional<ErrorPlace> place = placeOfValue(node, key);
        if (!place)
            throw UserFacingError(message::settingsNotRead(fileName, description));
        quillcast::raiseAt(fileName, *place, description);
    }
};

// yaml-cpp keeps every pair of a mapping but finds only the first of a key: the values of a
// key written again would be ignored.
void refuseRepeatedKeys(const Source& source)
{
    if (!source.root.IsMap())
        return;
    std::unordered_set<std::string_view> seen;
    for (const auto& pair : source.root) {
        if (!pair.first.IsScalar())
            continue;
        const std::string& key = pair.first.Scalar();
        if (!seen.insert(key).second)
            source.raiseAtValue(pair.first, isKeyName(key) ? key : std::string_view{},
                                message::settingsValue::duplicateKey);
    }
}

void read(const Source& source, PluginConfig& config, const FlagSetting& entry)
{
    config.*entry.field = source.root[entry.key].as<bool>(entry.defaultValue);
}

// Decimal whatever the digits look like: yaml-cpp's own conversion reads "0300" as octal and
// "0x10" as hexadecimal. Anything else, or a number out of range, is of the wrong kind.
template <typename Number> std::optional<Number> decimalValue(const YAML::Node& node)
{
    if (!node.IsDefined() || !node.IsScalar())
        return std::nullopt;
    std::string_view digits = node.Scalar();
    if (digits.starts_with('+') && !digits.starts_with("+-"))
        digits.remove_prefix(1);
    Number value{};
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

template <typename Number>
void read(const Source& source, PluginConfig& config, const NumberSetting<Number>& entry)
{
    const Number value = decimalValue<Number>(source.root[entry.key]).value_or(entry.defaultValue);
    config.*entry.field = value < entry.lowest ? entry.defaultValue : value;
}

void read(const Source& source, PluginConfig& config, const TextSetting& entry)
{
    copyConfigText(config.*entry.field,
                   source.root[entry.key].as<std::string>(std::string(entry.defaultValue)));
}

bool isPathSeparator(char c) noexcept
{
    return c == '\\' || c == '/';
}

// A drive and a separator ("C:\x", "C:/x"), or two separators that open a network or device
// path ("\\server\share", "\\?\C:\x"). Any other path depends on a current folder and hides
// nothing for certain.
bool isAbsoluteWindowsPath(std::string_view path) noexcept
{
    if (path.size() < 3)
        return false;
    const char drive = path[0];
    if (((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && path[1] == ':' &&
        isPathSeparator(path[2]))
        return true;
    return isPathSeparator(path[0]) && isPathSeparator(path[1]);
}

// C0 controls (line ends, tabs, NUL), C1 controls, and the line and paragraph separators:
// what escapes such as \n, \t, \N, \L and \P in double quotes make. No Windows path holds one.
bool holdsControlCharacter(std::string_view text) noexcept
{
    // yaml-cpp writes \N (and \_) as a lone byte, which is not UTF-8; the file's own text is.
    if (!isValidUtf8(text))
        return true;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        const auto byte = static_cast<unsigned char>(rest[0]);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte < 0x20 ||
            (byte == 0xC2 && rest.size() >= 2 && (static_cast<unsigned char>(rest[1]) & 0xE0) == 0x80) ||
            rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
            return true;
    }
    return false;
}

// A folder that could not be hidden is reported: dropped in silence, its files would show.
std::string folderOf(const Source& source, const YAML::Node& item, const TextListSetting& entry)
{
    if (!item.IsScalar())
        source.raiseAtValue(item, entry.key, message::settingsValue::folderNotText);
    const std::string& path = item.Scalar();
    if (holdsControlCharacter(path))
        source.raiseAtValue(item, entry.key, message::settingsValue::folderHoldsControlCharacter);
    if (path.size() > entry.maximumBytes)
        source.raiseAtValue(item, entry.key, message::settingsValue::folderPathTooLong(entry.maximumBytes));
    if (!isAbsoluteWindowsPath(path))
        source.raiseAtValue(item, entry.key, message::settingsValue::folderNotAbsolute);
    return path;
}

// A single path is a list of one; no value, or an empty item ("-" alone), names no folder.
void read(const Source& source, PluginConfig& config, const TextListSetting& entry)
{
    std::vector<std::string>& list = config.*entry.field;
    list.clear();
    // A missing key gives a node that is not valid, whose kind must not be asked.
    const YAML::Node node = source.root[entry.key];
    if (!node.IsDefined() || node.IsNull())
        return;
    if (node.IsScalar()) {
        list.push_back(folderOf(source, node, entry));
        return;
    }
    if (!node.IsSequence())
        source.raiseAtValue(node, entry.key, message::settingsValue::folderListExpected);
    for (const YAML::Node& item : node) {
        if (item.IsNull())
            continue;
        if (list.size() == entry.maximumCount)
            source.raiseAtValue(item, entry.key, message::settingsValue::tooManyFolders(entry.maximumCount));
        list.push_back(folderOf(source, item, entry));
    }
}

void read(const Source& source, PluginConfig& config, const LongTextSetting& entry)
{
    const std::string text = source.root[entry.key].as<std::string>(std::string(entry.defaultValue));
    config.*entry.field = cutAtCharacter(text, entry.maximumBytes);
}

template <typename Choice, std::size_t count>
void read(const Source& source, PluginConfig& config, const ChoiceSetting<Choice, count>& entry)
{
    config.*entry.field = entry.defaultValue;
    const YAML::Node node = source.root[entry.key];
    if (!node.IsDefined() || !node.IsScalar())
        return;
    for (std::size_t index = 0; index < count; ++index) {
        if (equalsIgnoringAsciiCase(node.Scalar(), entry.names[index])) {
            config.*entry.field = static_cast<Choice>(index);
            return;
        }
    }
}

// A button left out in silence would leave the user wondering where it went.
ConfigButton buttonOf(const Source& source, const YAML::Node& item, const ButtonListSetting& entry)
{
    namespace value = message::settingsValue;
    if (!item.IsMap())
        source.raiseAtValue(item, entry.key, value::buttonNotGroup);
    ConfigButton button;
    button.line = static_cast<std::size_t>(item.Mark().line) + 1;
    bool hasLabel = false;
    bool hasUrl = false;
    for (const auto& pair : item) {
        const YAML::Node& key = pair.first;
        const YAML::Node& text = pair.second;
        const bool isLabel = key.IsScalar() && key.Scalar() == "label";
        if (!isLabel && !(key.IsScalar() && key.Scalar() == "url"))
            source.raiseAtValue(key, entry.key, value::buttonUnknownKey);
        bool& seen = isLabel ? hasLabel : hasUrl;
        if (seen)
            source.raiseAtValue(key, entry.key, value::duplicateKey);
        seen = true;
        // An empty value has no place of its own: its key stands for it.
        if (!text.IsScalar())
            source.raiseAtValue(text.IsNull() ? key : text, entry.key, value::buttonTextExpected);
        const std::size_t maximumBytes = isLabel ? entry.maximumLabelBytes : entry.maximumUrlBytes;
        if (text.Scalar().size() > maximumBytes)
            source.raiseAtValue(text, entry.key,
                                isLabel ? value::buttonLabelTooLong(maximumBytes)
                                        : value::buttonUrlTooLong(maximumBytes));
        (isLabel ? button.label : button.url) = text.Scalar();
    }
    if (!hasLabel)
        source.raiseAtValue(item, entry.key, value::buttonKeyMissing("label"));
    if (!hasUrl)
        source.raiseAtValue(item, entry.key, value::buttonKeyMissing("url"));
    return button;
}

// No value, or an empty item ("-" alone), names no button.
void read(const Source& source, PluginConfig& config, const ButtonListSetting& entry)
{
    std::vector<ConfigButton>& list = config.*entry.field;
    list.clear();
    const YAML::Node node = source.root[entry.key];
    if (!node.IsDefined() || node.IsNull())
        return;
    if (!node.IsSequence())
        source.raiseAtValue(node, entry.key, message::settingsValue::buttonListExpected);
    for (const YAML::Node& item : node) {
        if (item.IsNull())
            continue;
        if (list.size() == entry.maximumCount)
            source.raiseAtValue(item, entry.key, message::settingsValue::tooManyButtons(entry.maximumCount));
        list.push_back(buttonOf(source, item, entry));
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

void writeList(YAML::Node& root, const char* key, YAML::Node& list)
{
    // An empty list has no block form; "[]" keeps it on the key's line.
    if (list.size() == 0)
        list.SetStyle(YAML::EmitterStyle::Flow);
    root[key] = list;
}

void write(YAML::Node& root, const PluginConfig& config, const TextListSetting& entry)
{
    YAML::Node list(YAML::NodeType::Sequence);
    for (const std::string& text : config.*entry.field)
        list.push_back(text);
    writeList(root, entry.key, list);
}

void write(YAML::Node& root, const PluginConfig& config, const LongTextSetting& entry)
{
    root[entry.key] = config.*entry.field;
}

template <typename Choice, std::size_t count>
void write(YAML::Node& root, const PluginConfig& config, const ChoiceSetting<Choice, count>& entry)
{
    root[entry.key] = entry.names[static_cast<std::size_t>(config.*entry.field)];
}

void write(YAML::Node& root, const PluginConfig& config, const ButtonListSetting& entry)
{
    YAML::Node list(YAML::NodeType::Sequence);
    for (const ConfigButton& button : config.*entry.field) {
        YAML::Node item(YAML::NodeType::Map);
        item["label"] = button.label;
        item["url"] = button.url;
        list.push_back(item);
    }
    writeList(root, entry.key, list);
}

// Discord's limit for a picture's address.
constexpr std::size_t longestPictureAddress = 256;
constexpr std::string_view pictureSuffix = ".png";

// "https://" in any letter case, a host, and nothing a URL must escape (blanks, controls,
// quotes, anything beyond ASCII).
bool isHttpsAddress(std::string_view address) noexcept
{
    constexpr std::string_view scheme = "https://";
    if (address.size() <= scheme.size() || !equalsIgnoringAsciiCase(address.substr(0, scheme.size()), scheme))
        return false;
    const char hostStart = address[scheme.size()];
    if (hostStart == '/' || hostStart == '?' || hostStart == '#')
        return false;
    return std::all_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\';
    });
}

// The note for an address written that cannot serve, at the key's value when the file holds it.
void notePictureBase(const Source& source, const PluginConfig& config, SettingsNotes& notes)
{
    const PictureBase base = pictureBaseAddress(config);
    if (base.problem.empty())
        return;
    const std::optional<ErrorPlace> place =
        source.placeOfValue(source.root[setting::imageBaseUrl.key], setting::imageBaseUrl.key);
    notes.push_back(message::settingNotUsed(
        source.fileName, place
                             ? message::settingsErrorAt(place->line, place->column, place->key, base.problem)
                             : base.problem));
}

} // namespace

void copyConfigText(char (&field)[configTextSize], std::string_view text) noexcept
{
    text = cutAtCharacter(text.substr(0, text.find('\0')), configTextMaximumBytes);
    std::memset(field, 0, configTextSize);
    std::memcpy(field, text.data(), text.size());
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

PluginConfig readConfigDocument(std::string_view text, std::string_view fileName, SettingsNotes& notes)
{
    YAML::Node document;
    try {
        std::istringstream input{std::string(text)};
        document = YAML::Load(input);
    } catch (const YAML::DeepRecursion& error) {
        raiseAt(text, fileName, error.mark, message::settingsSyntax::tooDeep);
    } catch (const YAML::ParserException& error) {
        raiseSyntaxError(text, fileName, error);
    }
    // A const root: looking a key up in a sequence must not turn it into a mapping.
    const YAML::Node root = document;
    if (!root.IsDefined() || root.IsNull())
        throw UserFacingError(message::settingsNotRead(fileName, message::settingsFileEmpty));
    if (root.IsScalar())
        raiseAt(text, fileName, root.Mark(), message::settingsSyntax::rootNotMapping);

    const Source source{root, text, fileName};
    refuseRepeatedKeys(source);
    PluginConfig config;
    setDefaultConfig(config);
    forEachSetting([&source, &config](const auto& entry) { read(source, config, entry); });
    notePictureBase(source, config, notes);
    return config;
}

PluginConfig readConfigDocument(std::string_view text, std::string_view fileName)
{
    SettingsNotes dropped;
    return readConfigDocument(text, fileName, dropped);
}

PictureBase pictureBaseAddress(const PluginConfig& config)
{
    const std::string& address = config.imageBaseUrl;
    if (address.empty())
        return {};
    if (!isHttpsAddress(address))
        return {std::nullopt, message::settingsNote::pictureBaseNotHttps};
    const std::size_t longestBase = longestPictureAddress - longestPictureKey - pictureSuffix.size();
    if (address.size() > longestBase)
        return {std::nullopt, message::settingsNote::pictureBaseTooLong(longestBase)};
    return {address, {}};
}

std::string pictureAddress(std::string_view baseAddress, std::string_view imageKey)
{
    std::string address;
    address.reserve(baseAddress.size() + imageKey.size() + pictureSuffix.size());
    address.append(baseAddress).append(imageKey).append(pictureSuffix);
    return address;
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
