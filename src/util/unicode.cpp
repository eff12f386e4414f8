/*
 * Converts between UTF-8 and the wide text of Windows, and checks, repairs, measures and trims
 * UTF-8. The functions that check, repair, measure and trim walk the text with utf8StepAt and
 * advance by the length it reports, so they agree on where a character or an ill-formed part ends.
 * utf8Prefix looks only at the bytes around its cut. trimBlanks and utf8Prefix return views into
 * the caller's text, which must outlive them.
 */
#include "util/unicode.h"

#include <windows.h>

namespace quillcast {
namespace {

std::wstring multiByteToWide(UINT codePage, std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second fills the buffer. Without the strict flag,
    // ill-formed input is replaced instead of failing the call.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

// One character of UTF-8, or one maximal ill-formed part: the bytes that start a sequence
// but cannot end it, which a decoder replaces with a single U+FFFD (as the JSON writer does).
struct Utf8Step {
    // The defaults describe a single byte that cannot start a sequence. The length must never be
    // 0, or the loops over a text would not move on.
    std::size_t length = 1;
    bool valid = false;
    char32_t codePoint = 0;
};

Utf8Step utf8StepAt(std::string_view text, std::size_t at) noexcept
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {1, true, lead};
    // The range of the first continuation byte is what rules out overlong forms, surrogates
    // and code points beyond U+10FFFF.
    std::size_t continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {};
    }
    // length counts the bytes accepted so far. E2 82 AC gives 2, then 2 * 64 + 2 = 130, then 130 *
    // 64 + 44 = 8364, which is U+20AC. E2 82 at the end of the text is one ill-formed part of
    // length 2; E0 80 stops at length 1, and 80 is then read as a part of its own.
    std::size_t length = 1;
    for (; length <= continuations; ++length) {
        if (at + length >= text.size())
            return {length, false, 0};
        const auto next = static_cast<unsigned char>(text[at + length]);
        if (next < low || next > high)
            return {length, false, 0};
        codePoint = (codePoint << 6) | (next & 0x3F);
        // Only the first continuation byte has a narrowed range; later ones take the full one.
        low = 0x80;
        high = 0xBF;
    }
    return {length, true, codePoint};
}

// White space as JavaScript's trim and Unicode's White_Space property know it, and the
// zero-width characters that show nothing either.
bool isBlank(char32_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    // A surrogate without its partner comes out as U+FFFD.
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
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8StepAt(text, at);
        if (!step.valid)
            return false;
        at += step.length;
    }
    return true;
}

std::string toValidUtf8(std::string_view text)
{
    std::string result;
    // Only a first estimate: one bad byte grows to three, so "a", FF, "b" becomes five bytes.
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8StepAt(text, at);
        if (step.valid)
            result.append(text.substr(at, step.length));
        else
            result += replacementCharacter;
        at += step.length;
    }
    return result;
}

std::size_t utf16Length(std::string_view text) noexcept
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8StepAt(text, at);
        // Code points above U+FFFF take a surrogate pair in UTF-16.
        units += step.valid && step.codePoint > 0xFFFF ? 2 : 1;
        at += step.length;
    }
    return units;
}

std::string_view trimBlanks(std::string_view text) noexcept
{
    std::size_t begin = 0;
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8StepAt(text, at);
        at += step.length;
        if (!step.valid || !isBlank(step.codePoint)) {
            // end is 0 only until the first visible character, since at has already moved past it.
            // For " a " begin becomes 1 and end 2; a text of blanks alone leaves both at 0 and
            // gives an empty view. Ill-formed parts count as visible.
            if (end == 0)
                begin = at - step.length;
            end = at;
        }
    }
    return text.substr(begin, end - begin);
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) noexcept
{
    if (text.size() <= maxBytes)
        return text;
    // text[cut] is the first byte left out; while it is a continuation byte, the cut would split a
    // character. For 61 C3 A9 and a limit of 2, the cut moves from A9 back to C3 and leaves "a".
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    // A path built from narrow text would be read in the system's code page on Windows, not as
    // UTF-8.
    return std::filesystem::path(toWide(utf8));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    return toUtf8(path.native());
}

} // namespace quillcast
