#include "editor/editor_snapshot.h"

#include "host/host.h"
#include "util/unicode.h"

#include <shlwapi.h>
#include <string_view>
#include <windows.h>

namespace quillcast {
namespace {

std::string& slotValue(EditorSnapshot& snapshot, FormatSlot slot)
{
    return snapshot.variables[slotIndex(slot)].value;
}

// The last name of the directory, as text: a root ("C:") is its own name.
std::string folderNameOf(std::string_view directory)
{
    const std::size_t cut = directory.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? directory : directory.substr(cut + 1);
    return std::string(name.empty() ? directory : name);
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

EditorSnapshot::EditorSnapshot()
{
    for (const FormatVariableName& variable : formatVariableTable)
        variables[slotIndex(variable.slot)].name = variable.name;
}

std::optional<EditorSnapshot> readEditorSnapshot()
{
    const HWND host = hostBinding.npp.nppHandle;
    int currentView = -1;
    NppSendMessage(host, msg::getCurrentScintilla, 0, reinterpret_cast<LPARAM>(&currentView));
    if (currentView == -1)
        return std::nullopt;
    const HWND view =
        currentView == 0 ? hostBinding.npp.scintillaMainHandle : hostBinding.npp.scintillaSecondHandle;
    if (view == nullptr)
        return std::nullopt;

    EditorSnapshot snapshot;
    snapshot.fileName = getHostPathText(msg::getFileName);
    snapshot.extension = getHostPathText(msg::getExtPart);
    snapshot.language = lookupLanguageImage(snapshot.extension, snapshot.fileName);
    slotValue(snapshot, FormatSlot::file) = snapshot.fileName;
    slotValue(snapshot, FormatSlot::extension) = snapshot.extension;

    snapshot.line = countedFromOne(NppSendMessage(host, msg::getCurrentLine));
    snapshot.column = countedFromOne(NppSendMessage(host, msg::getCurrentColumn));
    slotValue(snapshot, FormatSlot::line) = std::to_string(snapshot.line);
    slotValue(snapshot, FormatSlot::column) = std::to_string(snapshot.column);

    snapshot.documentSize = NppSendMessage(view, msg::sciGetLength);
    slotValue(snapshot, FormatSlot::size) = sizeText(snapshot.documentSize);
    slotValue(snapshot, FormatSlot::lineCount) = std::to_string(NppSendMessage(view, msg::sciGetLineCount));

    setLanguageVariables(snapshot.variables, snapshot.language);

    slotValue(snapshot, FormatSlot::position) =
        std::to_string(countedFromOne(NppSendMessage(view, msg::sciGetCurrentPos)));

    snapshot.directory = getHostPathText(msg::getCurrentDirectory);
    if (!snapshot.directory.empty())
        slotValue(snapshot, FormatSlot::folder) = folderNameOf(snapshot.directory);
    return snapshot;
}

} // namespace quillcast
