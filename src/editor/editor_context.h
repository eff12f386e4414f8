#pragma once

#include "editor/format_variables.h"
#include "editor/language_image.h"
#include "workspace/file_filter.h"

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
    FileFilter fileFilter;
    bool unchanged = false;
    std::int64_t documentSize = 0;
};

void refreshEditorContext(EditorContext& context);
bool isPrivateFile(const EditorContext& context);

} // namespace quillcast
