#pragma once

#include "editor/format_variables.h"
#include "editor/language_image.h"
#include "workspace/workspace_lookup.h"

#include <cstdint>
#include <string>

namespace quillcast {

// Snapshot of the document being edited; host main thread only.
struct EditorContext {
    EditorContext();

    std::string repositoryUrl;
    FormatVariables variables;
    std::string fileName;
    std::string extension;
    LanguageImage language;
    FileLookup fileLookup;
    bool unchanged = false;
    std::int64_t documentSize = 0;
};

void refreshEditorContext(EditorContext& context);
bool isPrivateFile(const EditorContext& context);

} // namespace quillcast
