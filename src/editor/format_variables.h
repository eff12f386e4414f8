#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace quillcast {

struct FormatVariable {
    std::string name;
    std::string value;
};

inline constexpr std::size_t formatVariableCount = 11;
using FormatVariables = std::array<FormatVariable, formatVariableCount>;

// "%(file)", "%(extension)", ... in slot order.
extern const std::array<const char*, formatVariableCount> formatVariableNames;

// Replaces out by format with every variable expanded; at most 126 bytes, whole UTF-8 characters.
void expandFormat(const FormatVariables& slots, std::string& out, const char* format);

} // namespace quillcast
