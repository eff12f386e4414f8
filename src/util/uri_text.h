#pragma once

#include "util/ascii.h"

#include <cstddef>
#include <string>
#include <string_view>

// The characters of a URI (RFC 3986) that the button, link and forge addresses are built of.
namespace quillcast {

inline bool isHexDigit(char c) noexcept
{
    return isAsciiDigit(c) || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f');
}

// The characters a URI never escapes.
inline bool isUnreserved(char c) noexcept
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Whether text holds a "%XX" escape at at.
inline bool isPercentEscapeAt(std::string_view text, std::size_t at) noexcept
{
    return text[at] == '%' && text.size() - at >= 3 && isHexDigit(text[at + 1]) && isHexDigit(text[at + 2]);
}

// The byte as "%XX", as a browser sends it.
inline void appendPercentEscape(std::string& address, char c)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    address += '%';
    address += hexDigits[byte >> 4];
    address += hexDigits[byte & 0x0F];
}

} // namespace quillcast
