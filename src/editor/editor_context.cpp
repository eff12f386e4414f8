#include "editor/editor_context.h"

#include "host/host.h"
#include "util/unicode.h"
#include "workspace/file_system.h"
#include "workspace/workspace_lookup.h"

#include <algorithm>
#include <cstdint>
#include <shlwapi.h>
#include <windows.h>

namespace quillcast {
namespace {

std::string& slotValue(EditorContext& context, FormatSlot slot)
{
    return context.variables[slotIndex(slot)].value;
}

char asciiLower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiUpper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string toAsciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), asciiLower);
    return text;
}

std::string toAsciiUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), asciiUpper);
    return text;
}

std::int64_t leadingNumber(const std::string& text)
{
    std::int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Line, column and position come back as 32-bit numbers counted from 0.
std::int64_t countedFromOne(LRESULT result) noexcept
{
    return static_cast<std::int64_t>(static_cast<int>(result)) + 1;
}

std::string sizeText(std::int64_t size)
{
    char buffer[48] = {};
    StrFormatByteSize64A(size, buffer, sizeof buffer);
    return ansiToUtf8(buffer);
}

} // namespace

EditorContext::EditorContext()
{
    for (const FormatVariableName& variable : formatVariableTable)
        variables[slotIndex(variable.slot)].name = variable.name;
}

void refreshEditorContext(EditorContext& context)
{
    const HWND host = hostBinding.npp.nppHandle;
    int currentView = -1;
    NppSendMessage(host, msg::getCurrentScintilla, 0, reinterpret_cast<LPARAM>(&currentView));
    if (currentView == -1)
        return;
    const HWND view =
        currentView == 0 ? hostBinding.npp.scintillaMainHandle : hostBinding.npp.scintillaSecondHandle;
    if (view == nullptr)
        return;

    context.fileName = getHostPathText(msg::getFileName);
    context.extension = getHostPathText(msg::getExtPart);
    context.language = lookupLanguageImage(toAsciiLower(context.extension));

    const std::int64_t previousLine = leadingNumber(slotValue(context, FormatSlot::line));
    const std::int64_t previousColumn = leadingNumber(slotValue(context, FormatSlot::column));
    const std::int64_t previousSize = context.documentSize;

    slotValue(context, FormatSlot::file) = context.fileName;
    slotValue(context, FormatSlot::extension) = context.extension;
    const std::int64_t line = countedFromOne(NppSendMessage(host, msg::getCurrentLine));
    const std::int64_t column = countedFromOne(NppSendMessage(host, msg::getCurrentColumn));
    slotValue(context, FormatSlot::line) = std::to_string(line);
    slotValue(context, FormatSlot::column) = std::to_string(column);

    context.documentSize = NppSendMessage(view, msg::sciGetLength);
    slotValue(context, FormatSlot::size) = sizeText(context.documentSize);
    slotValue(context, FormatSlot::lineCount) = std::to_string(NppSendMessage(view, msg::sciGetLineCount));

    const std::string lowerName = toAsciiLower(context.language.name);
    std::string capitalisedName = lowerName;
    if (!capitalisedName.empty())
        capitalisedName.front() = asciiUpper(capitalisedName.front());
    slotValue(context, FormatSlot::lang) = lowerName;
    slotValue(context, FormatSlot::capitalisedLang) = std::move(capitalisedName);
    slotValue(context, FormatSlot::upperLang) = toAsciiUpper(lowerName);

    slotValue(context, FormatSlot::position) =
        std::to_string(countedFromOne(NppSendMessage(view, msg::sciGetCurrentPos)));

    const std::string directory = getHostPathText(msg::getCurrentDirectory);
    context.fileLookup = lookUpFile(systemFileSystem(), directory, context.fileName, true, true);
    slotValue(context, FormatSlot::workspace) = context.fileLookup.workspaceName;
    context.repositoryUrl = context.fileLookup.repositoryUrl;

    context.unchanged =
        line == previousLine && column == previousColumn && context.documentSize == previousSize;
}

bool isPrivateFile(const EditorContext& context)
{
    return context.fileLookup.privateFile || context.fileLookup.privateTestFailed;
}

} // namespace quillcast
