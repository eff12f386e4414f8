/*
 * Shows message boxes whose caption, buttons and icon follow from the kind of message, and puts
 * the last system error into words. The overloads of showMessageBox convert text on the heap;
 * showMessageBoxWithoutAllocating uses a fixed buffer instead, for use when memory has run out.
 * All end in showWide.
 */
#include "host/message_box.h"

#include "host/host.h"
#include "util/unicode.h"

#include <array>
#include <cstring>
#include <memory>

namespace quillcast {
namespace {

constexpr std::size_t fixedTextCapacity = 1024;

struct MessageBoxStyle {
    const wchar_t* caption;
    UINT type; // the MB_ flags
};

MessageBoxStyle messageBoxStyle(MessageBoxKind kind) noexcept
{
    switch (kind) {
    case MessageBoxKind::error:
        return {caption::plugin, MB_OK | MB_ICONERROR};
    case MessageBoxKind::postedError:
        return {caption::postedError, MB_OK | MB_ICONERROR | MB_SETFOREGROUND};
    case MessageBoxKind::information:
        return {caption::plugin, MB_OK | MB_ICONINFORMATION};
    case MessageBoxKind::warning:
        return {caption::none, MB_OK | MB_ICONWARNING};
    case MessageBoxKind::confirm:
        return {caption::none, MB_OKCANCEL | MB_ICONINFORMATION};
    }
    // Reached only by a value outside the enumeration, which is shown as an error.
    return {caption::plugin, MB_OK | MB_ICONERROR};
}

int showWide(MessageBoxKind kind, const wchar_t* text, HWND owner) noexcept
{
    const MessageBoxStyle style = messageBoxStyle(kind);
    // Without an owner the box belongs to the editor's main window.
    return MessageBoxW(owner != nullptr ? owner : hostBinding.npp.nppHandle, text, style.caption, style.type);
}

} // namespace

int showMessageBox(MessageBoxKind kind, std::string_view text, HWND owner)
{
    return showMessageBox(kind, toWide(text), owner);
}

int showMessageBox(MessageBoxKind kind, const std::wstring& text, HWND owner)
{
    return showWide(kind, text.c_str(), owner);
}

int showMessageBoxWithoutAllocating(MessageBoxKind kind, const char* text, HWND owner) noexcept
{
    // No UTF-8 byte gives more than one UTF-16 unit, so the cut text always fits.
    std::size_t length = strnlen(text, fixedTextCapacity);
    // 1023 bytes are shown whole; from 1024 on the text is cut, to leave room for the terminator.
    if (length == fixedTextCapacity) {
        length = fixedTextCapacity - 1;
        // Steps back to the start of the character at the cut, so that none is split. If one fills
        // bytes 1021 to 1023, length falls from 1023 to 1021.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    // The zeros end the string, as the conversion of a counted length writes no terminator.
    std::array<wchar_t, fixedTextCapacity> wide{};
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide.data(),
                            static_cast<int>(length));
    return showWide(kind, wide.data(), owner);
}

// Call it straight after the failure, before another system call can replace the error code.
std::wstring lastSystemErrorText()
{
    const DWORD code = GetLastError();
    if (code == 0)
        return {};
    wchar_t* systemText = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                        code, 0, reinterpret_cast<LPWSTR>(&systemText), 0, nullptr);
    // Takes over the system's buffer before the checks, so every way out frees it.
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(systemText, &LocalFree);
    if (length == 0 || !systemText)
        return {};
    std::wstring text(systemText, length);
    // System messages usually end in a line break, which would show in a longer sentence.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

} // namespace quillcast
