#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh directory under the system's temporary directory for one test, removed with
// everything in it when the test ends. Paths are drive-letter paths, as the editor reports.
namespace quillcast::testing {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    // Makes the directory relative (UTF-8, "/" or "\" between names) and its parents.
    std::filesystem::path makeDirectory(std::string_view relative) const;
    // Writes the bytes as they stand (no line-end conversion), making the parents.
    std::filesystem::path writeFile(std::string_view relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// A path as UTF-8 text, the form the plug-in's operations take.
std::string utf8(const std::filesystem::path& path);

} // namespace quillcast::testing
