#include "editor/editor_snapshot.h"

#include "host/host.h"
#include "util/unicode.h"

#include <shlwapi.h>

#include <charconv>
#include <iterator>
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

// Keeps value and its text together; the text is written again only when the value changed, in
// place, so that a caret move allocates nothing.
void setCount(std::int64_t& stored, std::int64_t value, std::string& text, bool rewrite)
{
    if (!rewrite && value == stored)
        return;
    stored = value;
    char digits[24];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), value);
    text.assign(digits, written.ptr);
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
    EditorReader reader;
    if (!reader.readEverything())
        return std::nullopt;
    return reader.snapshot();
}

EditorChange changeOfUpdateUi(int updated) noexcept
{
    if (updated == 0)
        return EditorChange::everything;
    if ((updated & updateFlag::content) != 0)
        return EditorChange::content;
    if ((updated & updateFlag::selection) != 0)
        return EditorChange::caret;
    return EditorChange::nothing;
}

void EditorReader::read(EditorChange change, HWND sender)
{
    const HWND mainView = hostBinding.npp.scintillaMainHandle;
    const HWND secondView = hostBinding.npp.scintillaSecondHandle;
    const bool fromView = sender != nullptr && (sender == mainView || sender == secondView);
    if (change == EditorChange::everything || view_ == nullptr || !fromView) {
        if (change != EditorChange::nothing || view_ == nullptr)
            readEverything();
        return;
    }
    // The other view shows the same document when it is a clone: its edits change the size,
    // but its caret is not the one shown.
    const bool ownView = sender == view_;
    if (change == EditorChange::content)
        readContent(view_, false);
    if (ownView && change != EditorChange::nothing)
        readCaret(false);
}

bool EditorReader::readEverything()
{
    const HWND host = hostBinding.npp.nppHandle;
    int currentView = -1;
    NppSendMessage(host, msg::getCurrentScintilla, 0, reinterpret_cast<LPARAM>(&currentView));
    const HWND view = currentView == 0   ? hostBinding.npp.scintillaMainHandle
                      : currentView == 1 ? hostBinding.npp.scintillaSecondHandle
                                         : nullptr;
    view_ = view;
    if (view == nullptr)
        return false;

    snapshot_.fileName = getHostPathText(msg::getFileName);
    snapshot_.extension = getHostPathText(msg::getExtPart);
    snapshot_.language = lookupLanguageImage(snapshot_.extension, snapshot_.fileName);
    slotValue(snapshot_, FormatSlot::file) = snapshot_.fileName;
    slotValue(snapshot_, FormatSlot::extension) = snapshot_.extension;
    setLanguageVariables(snapshot_.variables, snapshot_.language);

    readCaret(true);
    readContent(view, true);

    snapshot_.directory = getHostPathText(msg::getCurrentDirectory);
    slotValue(snapshot_, FormatSlot::folder) =
        snapshot_.directory.empty() ? std::string() : folderNameOf(snapshot_.directory);
    return true;
}

void EditorReader::readCaret(bool rewrite)
{
    const HWND host = hostBinding.npp.nppHandle;
    setCount(snapshot_.line, countedFromOne(NppSendMessage(host, msg::getCurrentLine)),
             slotValue(snapshot_, FormatSlot::line), rewrite);
    setCount(snapshot_.column, countedFromOne(NppSendMessage(host, msg::getCurrentColumn)),
             slotValue(snapshot_, FormatSlot::column), rewrite);
    setCount(position_, countedFromOne(NppSendMessage(view_, msg::sciGetCurrentPos)),
             slotValue(snapshot_, FormatSlot::position), rewrite);
}

void EditorReader::readContent(HWND view, bool rewrite)
{
    const std::int64_t size = NppSendMessage(view, msg::sciGetLength);
    if (rewrite || size != snapshot_.documentSize) {
        snapshot_.documentSize = size;
        slotValue(snapshot_, FormatSlot::size) = sizeText(size);
    }
    setCount(lineCount_, NppSendMessage(view, msg::sciGetLineCount),
             slotValue(snapshot_, FormatSlot::lineCount), rewrite);
}

} // namespace quillcast
