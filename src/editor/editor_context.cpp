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

enum Slot : std::size_t {
    fileSlot,
    extensionSlot,
    lineSlot,
    columnSlot,
    sizeSlot,
    lineCountSlot,
    langSlot,
    capitalisedLangSlot,
    upperLangSlot,
    positionSlot,
    workspaceSlot,
};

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
    for (std::size_t slot = 0; slot < formatVariableCount; ++slot)
        variables[slot].name = formatVariableNames[slot];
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

    const std::int64_t previousLine = leadingNumber(context.variables[lineSlot].value);
    const std::int64_t previousColumn = leadingNumber(context.variables[columnSlot].value);
    const std::int64_t previousSize = context.documentSize;

    context.variables[fileSlot].value = context.fileName;
    context.variables[extensionSlot].value = context.extension;
    const std::int64_t line = countedFromOne(NppSendMessage(host, msg::getCurrentLine));
    const std::int64_t column = countedFromOne(NppSendMessage(host, msg::getCurrentColumn));
    context.variables[lineSlot].value = std::to_string(line);
    context.variables[columnSlot].value = std::to_string(column);

    context.documentSize = NppSendMessage(view, msg::sciGetLength);
    context.variables[sizeSlot].value = sizeText(context.documentSize);
    context.variables[lineCountSlot].value = std::to_string(NppSendMessage(view, msg::sciGetLineCount));

    const std::string lowerName = toAsciiLower(context.language.name);
    std::string capitalisedName = lowerName;
    if (!capitalisedName.empty())
        capitalisedName.front() = asciiUpper(capitalisedName.front());
    context.variables[langSlot].value = lowerName;
    context.variables[capitalisedLangSlot].value = std::move(capitalisedName);
    context.variables[upperLangSlot].value = toAsciiUpper(lowerName);

    context.variables[positionSlot].value =
        std::to_string(countedFromOne(NppSendMessage(view, msg::sciGetCurrentPos)));

    const std::string directory = getHostPathText(msg::getCurrentDirectory);
    context.fileLookup = lookUpFile(systemFileSystem(), directory, context.fileName, true, true);
    context.variables[workspaceSlot].value = context.fileLookup.workspaceName;
    context.repositoryUrl = context.fileLookup.repositoryUrl;

    context.unchanged =
        line == previousLine && column == previousColumn && context.documentSize == previousSize;
}

bool isPrivateFile(const EditorContext& context)
{
    return context.fileLookup.privateFile || context.fileLookup.privateTestFailed;
}

} // namespace quillcast
