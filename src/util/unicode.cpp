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

bool isValidUtf8(std::string_view text) noexcept
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The range of the first continuation byte is what rules out overlong forms,
        // surrogates and code points beyond U+10FFFF.
        std::size_t continuations = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - at - 1 < continuations)
            return false;
        for (std::size_t index = 1; index <= continuations; ++index) {
            const auto next = static_cast<unsigned char>(text[at + index]);
            if (next < low || next > high)
                return false;
            low = 0x80;
            high = 0xBF;
        }
        at += continuations + 1;
    }
    return true;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) noexcept
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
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
