#include "util/unicode.h"

#include <windows.h>

namespace quillcast {
namespace {

std::wstring multiByteToWide(UINT codePage, std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

} // namespace

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring toWide(std::string_view utf8)
{
    return multiByteToWide(CP_UTF8, utf8);
}

std::string ansiToUtf8(std::string_view ansi)
{
    return toUtf8(multiByteToWide(CP_ACP, ansi));
}

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(toWide(utf8));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    return toUtf8(path.native());
}

} // namespace quillcast
