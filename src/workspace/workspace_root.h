#pragma once

#include <filesystem>
#include <string>

namespace quillcast {

// Walks up from startDirectory to the nearest directory holding ".gitignore" or ".git".
// The outputs are UTF-8 and written only when a root is found.
bool findWorkspaceRoot(std::filesystem::path startDirectory, std::string& name, std::string& rootPath,
                       std::string& repositoryUrl);

std::string lastPathComponent(const std::string& text);

} // namespace quillcast
