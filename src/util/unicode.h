#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Text inside the plug-in is UTF-8; wide text exists only at the Windows boundary.
namespace quillcast {

std::string toUtf8(std::wstring_view wide);
std::wstring toWide(std::string_view utf8);
// Text in the system's ANSI code page, as the narrow shell functions return it.
std::string ansiToUtf8(std::string_view ansi);

// Well-formed UTF-8 as Unicode defines it: no overlong forms, surrogates or code points
// beyond U+10FFFF, and no sequence cut short.
bool isValidUtf8(std::string_view text) noexcept;
// text with each ill-formed part replaced by U+FFFD, one for each part that cannot be read
// on (as Unicode recommends, and as the JSON writer replaces them).
std::string toValidUtf8(std::string_view text);
// The length JavaScript gives the text: UTF-16 code units, each ill-formed part counting as
// the U+FFFD it becomes.
std::size_t utf16Length(std::string_view text) noexcept;
// text without the white space and zero-width characters at either end.
std::string_view trimBlanks(std::string_view text) noexcept;
// The longest start of text of at most maxBytes bytes that does not end inside a character.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) noexcept;

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

} // namespace quillcast
