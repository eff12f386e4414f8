#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// The few file-system questions the workspace pieces ask, answered through Win32 so that
// links and junctions are followed and names come back as the disk stores them.
namespace quillcast {

// True when an entry of any kind is there; a link counts only when its target is. Every
// failure, "not there" or any other (access refused, device not ready), answers false.
bool entryExists(const std::filesystem::path& path);

// The longest leading part of path that exists in its canonical form (absolute, links
// followed, stored letter case), the rest appended with "." and ".." resolved. Empty when
// a test fails with an error other than a missing entry.
std::optional<std::filesystem::path> canonicalAsFarAsExists(const std::filesystem::path& path);

// A file opened for reading in text mode: a CR before an LF is dropped.
class TextFile {
public:
    explicit TextFile(const std::filesystem::path& path);

    bool isOpen() const noexcept { return file_ != nullptr; }

    // The next piece of at most capacity - 1 bytes, up to and including an LF; false at
    // the end of the file or on a read error.
    bool readPiece(char* buffer, int capacity);

    // The next line without its LF; false when nothing more could be read.
    bool readLine(std::string& line);

private:
    struct Closer {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

} // namespace quillcast
