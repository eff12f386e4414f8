#pragma once

#include <string_view>

// ASCII letter case and classes, byte by byte: every other byte, UTF-8 included, is left as
// it is. For char and unsigned char alike.
namespace quillcast {

template <typename Char> constexpr Char asciiLower(Char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char> constexpr Char asciiUpper(Char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char> constexpr bool isAsciiDigit(Char c) noexcept
{
    return c >= '0' && c <= '9';
}

template <typename Char> constexpr bool isAsciiLetter(Char c) noexcept
{
    return asciiLower(c) >= 'a' && asciiLower(c) <= 'z';
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace quillcast
