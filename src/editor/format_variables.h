#pragma once

#include "editor/language_image.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillcast {

struct FormatVariable {
    std::string name;
    std::string value;

    friend bool operator==(const FormatVariable&, const FormatVariable&) = default;
};

inline constexpr std::size_t formatVariableCount = 19;
using FormatVariables = std::array<FormatVariable, formatVariableCount>;

// Where each variable's value lives in FormatVariables.
enum class FormatSlot : std::size_t {
    file,
    line,
    column,
    size,
    lineCount,
    extension,
    lang,
    capitalisedLang,
    upperLang,
    articleLang,
    articleCapitalisedLang,
    articleUpperLang,
    position,
    workspace,
    branch,
    repo,
    owner,
    path,
    folder,
};

struct FormatVariableName {
    std::string_view name;
    FormatSlot slot;
};

// The variables in slot order; the settings dialog lists them sorted.
inline constexpr std::array<FormatVariableName, formatVariableCount> formatVariableTable{{
    {"%(file)", FormatSlot::file},
    {"%(line)", FormatSlot::line},
    {"%(column)", FormatSlot::column},
    {"%(size)", FormatSlot::size},
    {"%(line_count)", FormatSlot::lineCount},
    {"%(extension)", FormatSlot::extension},
    {"%(lang)", FormatSlot::lang},
    {"%(Lang)", FormatSlot::capitalisedLang},
    {"%(LANG)", FormatSlot::upperLang},
    {"%(a_lang)", FormatSlot::articleLang},
    {"%(a_Lang)", FormatSlot::articleCapitalisedLang},
    {"%(a_LANG)", FormatSlot::articleUpperLang},
    {"%(position)", FormatSlot::position},
    {"%(workspace)", FormatSlot::workspace},
    {"%(branch)", FormatSlot::branch},
    {"%(repo)", FormatSlot::repo},
    {"%(owner)", FormatSlot::owner},
    {"%(path)", FormatSlot::path},
    {"%(folder)", FormatSlot::folder},
}};

constexpr std::size_t slotIndex(FormatSlot slot) noexcept
{
    return static_cast<std::size_t>(slot);
}

// Sets the language's name in the three spellings %(lang), %(Lang) and %(LANG) ("objective-c",
// "Objective-c", "OBJECTIVE-C"), and each after its article, which stays in small letters as
// in the middle of a sentence: "an objective-c", "an Objective-c", "an OBJECTIVE-C".
void setLanguageVariables(FormatVariables& slots, const LanguageImage& language);

inline constexpr std::size_t maximumExpansionBytes = 126;

// Replaces out by format with every variable expanded; at most maximumBytes, whole UTF-8
// characters. A variable without a value expands to nothing.
void expandFormat(const FormatVariables& slots, std::string& out, std::string_view format,
                  std::size_t maximumBytes = maximumExpansionBytes);

} // namespace quillcast
