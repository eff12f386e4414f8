#pragma once

#include "editor/format_variables.h"
#include "editor/language_image.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quillcast {

// What the editor tells of the document being edited, from host messages alone: reading it
// touches no file, so that typing never waits for a disk or a share.
struct EditorSnapshot {
    EditorSnapshot();

    std::string fileName;
    std::string extension;
    std::string directory; // the file's directory, without a trailing backslash; empty when unsaved
    LanguageImage language;
    std::int64_t line = 0;   // from 1
    std::int64_t column = 0; // from 1
    std::int64_t documentSize = 0;
    // Every variable but those of the workspace (%(workspace), %(branch), %(repo), %(owner),
    // %(path)), which the composition fills in from the lookup.
    FormatVariables variables;

    friend bool operator==(const EditorSnapshot&, const EditorSnapshot&) = default;
};

// Host main thread only; none when the editor names no current view.
std::optional<EditorSnapshot> readEditorSnapshot();

// What a notification can have changed of the snapshot. A content change can move the caret
// too (text inserted above it); everything is also the answer when in doubt.
enum class EditorChange { nothing, caret, content, everything };

// What an SCN_UPDATEUI with these flags can have changed: a scroll alone changes nothing
// shown; a record without flags is not one Scintilla filled, so it tells nothing.
EditorChange changeOfUpdateUi(int updated) noexcept;

// The snapshot kept between notifications: the file's name, extension, folder and language
// come from the last full read, the caret and the document's size from what the editor says
// has changed since. Each variable's text is rebuilt only when its value changed.
class EditorReader {
public:
    // Host main thread. sender: the window the notification came from; a view other than the
    // two the host named, or none, takes everything.
    void read(EditorChange change, HWND sender = nullptr);
    // The next read takes everything: the editor went on without being followed.
    void forget() noexcept { view_ = nullptr; }
    [[nodiscard]] const EditorSnapshot& snapshot() const noexcept { return snapshot_; }

private:
    friend std::optional<EditorSnapshot> readEditorSnapshot();

    // False, keeping the snapshot, when the editor names no current view.
    bool readEverything();
    void readCaret(bool rewrite);
    void readContent(HWND view, bool rewrite);

    EditorSnapshot snapshot_;
    HWND view_ = nullptr; // the view of the last full read; none before it
    std::int64_t position_ = 0;
    std::int64_t lineCount_ = 1;
};

} // namespace quillcast
