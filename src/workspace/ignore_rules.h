#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// git's ignore rules (gitignore(5)), matched by our own wildmatch: no regular expressions, no
// recursion on the input, and time bounded by pattern length times path length.
namespace quillcast {

// A longer line, its trailing spaces removed, is no rule: the file is then not read in full.
inline constexpr std::size_t maxIgnoreLineBytes = 4096;

struct IgnoreSource;

// The patterns of one ignore file (a .gitignore or info/exclude), parsed as git reads it.
class IgnoreFile {
public:
    IgnoreFile() = default;
    // bytes: the whole file as stored.
    explicit IgnoreFile(std::string_view bytes);

    std::size_t patternCount() const noexcept { return patterns_.size(); }
    // False when a line was too long to be taken as a rule, so the file may hide more than
    // its patterns say.
    bool readInFull() const noexcept { return readInFull_; }

private:
    friend class IgnoreMatch;
    friend bool isIgnored(std::span<const IgnoreSource> sources, std::string_view relativePath,
                          bool ignoreCase);

    struct Token {
        enum class Kind : std::uint8_t { literal, anyByte, anyRun, byteSet };
        Kind kind = Kind::literal;
        unsigned char byte = 0;
        bool negated = false;
        std::uint32_t set = 0;
    };
    // One "/"-separated piece of a pattern; "**" alone stands for any number of directories.
    struct Component {
        std::uint32_t firstToken = 0;
        std::uint32_t endToken = 0;
        bool anyDirectories = false;
    };
    struct Pattern {
        std::uint32_t firstComponent = 0;
        std::uint32_t endComponent = 0;
        bool negated = false;
        bool directoryOnly = false;
        // With a "/" at the start or in the middle: matched against the whole path below the
        // file's directory; otherwise against each name.
        bool anchored = false;
    };

    bool addPattern(std::string_view text);
    bool addComponents(std::string_view text, bool anchored);
    bool addByteSet(std::string_view text, std::size_t& at);

    std::vector<Pattern> patterns_;
    std::vector<Component> components_;
    std::vector<Token> tokens_;
    std::vector<std::bitset<256>> sets_;
    bool readInFull_ = true;
};

struct IgnoreSource {
    // The directory the file's patterns are relative to, below the root: "/" between the
    // names, empty for the root itself.
    std::string directory;
    IgnoreFile file;
};

// Whether git ignores the file at relativePath ("/" between the names; the last name is the
// file, the others its parent directories). sources come lowest precedence first; the last
// matching line wins, and nothing below an ignored directory can be re-included. ignoreCase
// compares ASCII letters without their case, as core.ignoreCase does.
bool isIgnored(std::span<const IgnoreSource> sources, std::string_view relativePath, bool ignoreCase);

} // namespace quillcast
