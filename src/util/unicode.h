#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Text inside the plug-in is UTF-8; wide text exists only at the Windows boundary.
namespace quillcast {

std::string toUtf8(std::wstring_view wide);
std::wstring toWide(std::string_view utf8);
// Text in the system's ANSI code page, as the narrow shell functions return it.
std::string ansiToUtf8(std::string_view ansi);

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

} // namespace quillcast
