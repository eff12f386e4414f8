#pragma once

#include "editor/format_variables.h"
#include "editor/language_image.h"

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

} // namespace quillcast
