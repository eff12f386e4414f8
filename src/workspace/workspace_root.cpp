/*
 * Climbs from a starting directory towards the drive root until one directory holds a marker
 * entry, then reports that directory as text, its last component as the name and, where .git
 * exists, what readOriginUrl takes from the config below it.
 */
#include "workspace/workspace_root.h"

#include "util/unicode.h"
#include "workspace/file_system.h"
#include "workspace/repository_url.h"

namespace quillcast {

bool findWorkspaceRoot(std::filesystem::path startDirectory, std::string& name, std::string& rootPath,
                       std::string& repositoryUrl)
{
    std::filesystem::path dir = std::move(startDirectory);
    while (!dir.empty()) {
        // Both markers are looked at in every directory: .git decides the repository URL.
        const bool hasGitignore = entryExists(dir / L".gitignore");
        const bool hasGit = entryExists(dir / L".git");
        if (hasGitignore || hasGit) {
            rootPath = pathToUtf8(dir);
            name = lastPathComponent(rootPath);
            if (hasGit)
                readOriginUrl(pathToUtf8(dir / L".git" / L"config"), repositoryUrl);
            return true;
        }
        std::filesystem::path parent = dir.parent_path();
        if (parent == dir)
            return false;
        dir = std::move(parent);
    }
    return false;
}

std::string lastPathComponent(const std::string& text)
{
    // Without a backslash "a/b" comes back whole, while "C:\a/b" gives "b" and "C:\" gives an
    // empty name.
    if (text.find('\\') == std::string::npos)
        return text;
    return text.substr(text.find_last_of("\\/") + 1);
}

} // namespace quillcast
