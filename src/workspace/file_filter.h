#pragma once

#include <regex>
#include <string>
#include <vector>

namespace quillcast {

// The patterns of one .gitignore and the directory they are relative to.
class FileFilter {
public:
    virtual ~FileFilter() = default;

    void loadFromFile(const std::string& path);
    bool matches(const std::string& pattern, const std::string& filePath) const;

    std::vector<std::string> patterns;
    std::string baseDirectory;
};

std::regex patternToRegex(const std::string& pattern);

} // namespace quillcast
