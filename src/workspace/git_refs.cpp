/*
 * Answers two questions about a checkout by reading git's ref files through FileSystem.
 * currentBranchOf turns the text of HEAD into a branch name or a shortened commit, while
 * originHasBranch looks for a remote-tracking ref, first as a loose file and then as a line of
 * packed-refs. Both put the name through isValidBranchName, before it is returned or becomes part
 * of a path. Nothing is kept between calls, and a read that does not succeed counts as unknown or
 * absent.
 */
#include "workspace/git_refs.h"

#include "util/ascii.h"
#include "util/unicode.h"

#include <algorithm>
#include <array>

namespace quillcast {
namespace {

using ReadStatus = FileSystem::FileRead::Status;

// HEAD and a loose ref hold one line.
constexpr std::size_t maxRefFileBytes = 4 << 10;
constexpr std::size_t maxPackedRefsBytes = 1 << 20;
constexpr std::size_t shortCommitLength = 7;

bool isHexDigit(char c) noexcept
{
    return isAsciiDigit(c) || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f');
}

// A SHA-1 or SHA-256 object name.
bool isObjectId(std::string_view text) noexcept
{
    // An abbreviated id fails here, so short hex text in HEAD or in a ref file is not taken for a
    // commit.
    if (text.size() != 40 && text.size() != 64)
        return false;
    for (const char c : text) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

// The result is a view into the caller's buffer, so that buffer must outlive it.
std::string_view withoutTrailingWhitespace(std::string_view text) noexcept
{
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool isValidComponent(std::string_view component) noexcept
{
    // An empty component comes from "a//b" or from a slash at either end of the name.
    if (component.empty() || component.starts_with('.') || component.ends_with(".lock"))
        return false;
    for (std::size_t at = 0; at < component.size(); ++at) {
        const auto byte = static_cast<unsigned char>(component[at]);
        // The comparison needs the unsigned byte: as a signed char, the UTF-8 bytes from 0x80 up
        // would be negative and be refused as control characters.
        if (byte <= 0x20 || byte == 0x7F ||
            std::string_view("~^:?*[\\").find(component[at]) != std::string_view::npos)
            return false;
        const std::string_view rest = component.substr(at);
        if (rest.starts_with("..") || rest.starts_with("@{"))
            return false;
    }
    return true;
}

// Win32 opens a device for CON, COM1 and the like in any directory, and reading one may
// never end; it also drops a trailing dot, which would name another ref. (A branch holds no
// blanks, which Win32 would drop too.)
bool isPlainWindowsName(std::string_view component) noexcept
{
    if (component.ends_with('.'))
        return false;
    // A device keeps its meaning with an extension, so "nul.txt" is judged by "nul".
    const std::string_view base = component.substr(0, component.find('.'));
    constexpr std::array devices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices) {
        if (equalsIgnoringAsciiCase(base, device))
            return false;
    }
    // A port name is three letters and a one- or two-byte number. "COM1" is caught, while "COM10"
    // passes: it has five bytes, but "10" is none of the numbers accepted below.
    if (base.size() < 4 || base.size() > 5)
        return true;
    const std::string_view stem = base.substr(0, 3);
    const std::string_view number = base.substr(3);
    const bool digit = (number.size() == 1 && isAsciiDigit(number[0])) || number == "\xC2\xB9" ||
                       number == "\xC2\xB2" || number == "\xC2\xB3";
    return !digit || !(equalsIgnoringAsciiCase(stem, "COM") || equalsIgnoringAsciiCase(stem, "LPT"));
}

// Whether each of the names between the "/" of a ref name, empty ones included, passes.
bool allComponents(std::string_view refName, bool (*passes)(std::string_view) noexcept) noexcept
{
    // The bound is "<=" so that the empty component after a final "/" is tested too: for "a/", at
    // becomes 2, the size of the name, and the empty rest is passed on.
    for (std::size_t at = 0; at <= refName.size();) {
        const std::size_t end = std::min(refName.find('/', at), refName.size());
        if (!passes(refName.substr(at, end - at)))
            return false;
        at = end + 1;
    }
    return true;
}

// refName becomes part of a path, so the caller must have checked its components first. A file
// that holds anything but a full object id, such as a symbolic ref, does not count.
bool hasLooseRef(const FileSystem& fileSystem, const std::string& commonDirectory, std::string_view refName)
{
    std::string relative(refName);
    for (char& c : relative) {
        if (c == '/')
            c = '\\';
    }
    const FileSystem::FileRead file =
        fileSystem.readFile(joinedPath(commonDirectory, relative), maxRefFileBytes);
    return file.status == ReadStatus::read && isObjectId(withoutTrailingWhitespace(file.bytes));
}

// A line of packed-refs is "<object id> <ref name>"; "#" opens the header and "^" the
// object a tag above peels to.
bool hasPackedRef(const FileSystem& fileSystem, const std::string& commonDirectory, std::string_view refName)
{
    const FileSystem::FileRead file =
        fileSystem.readFile(joinedPath(commonDirectory, "packed-refs"), maxPackedRefsBytes);
    if (file.status != ReadStatus::read)
        return false;
    const std::string_view bytes = file.bytes;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The first blank splits the line. A "^" line has none, and a "#" line fails the object id
        // test.
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos && line.substr(blank + 1) == refName &&
            isObjectId(line.substr(0, blank)))
            return true;
    }
    return false;
}

} // namespace

CurrentBranch currentBranchOf(const FileSystem& fileSystem, const std::string& gitDirectory)
{
    const FileSystem::FileRead head = fileSystem.readFile(joinedPath(gitDirectory, "HEAD"), maxRefFileBytes);
    if (head.status != ReadStatus::read)
        return {};
    std::string_view text = withoutTrailingWhitespace(head.bytes);
    // Tested before "ref:", since a detached HEAD holds the bare id. The name is cut to seven
    // digits and lowered, so "ABCDEF12..." gives "abcdef1".
    if (isObjectId(text)) {
        CurrentBranch detached{std::string(text.substr(0, shortCommitLength)), true};
        for (char& c : detached.name)
            c = asciiLower(c);
        return detached;
    }
    constexpr std::string_view symbolic = "ref:";
    constexpr std::string_view branches = "refs/heads/";
    if (!text.starts_with(symbolic))
        return {};
    text.remove_prefix(symbolic.size());
    while (text.starts_with(' ') || text.starts_with('\t'))
        text.remove_prefix(1);
    // "ref: refs/heads/feature/x" gives "feature/x"; a HEAD pointing outside refs/heads gives the
    // empty result. Whether the branch has a commit yet is not looked at.
    if (!text.starts_with(branches) || !isValidBranchName(text.substr(branches.size())))
        return {};
    return {std::string(text.substr(branches.size())), false};
}

bool originHasBranch(const FileSystem& fileSystem, const std::string& commonDirectory,
                     std::string_view branch)
{
    if (!isValidBranchName(branch))
        return false;
    const std::string refName = "refs/remotes/origin/" + std::string(branch);
    // A branch named "aux" is valid to git but must not be opened as a file, so it is looked up in
    // packed-refs alone. For other names a loose ref found first saves reading packed-refs.
    return (allComponents(branch, isPlainWindowsName) && hasLooseRef(fileSystem, commonDirectory, refName)) ||
           hasPackedRef(fileSystem, commonDirectory, refName);
}

// The final dot is refused for the whole name only: "a./b" passes here, and isPlainWindowsName
// then keeps it from being opened as a loose ref.
bool isValidBranchName(std::string_view name) noexcept
{
    return !name.empty() && !name.starts_with('-') && name != "HEAD" && name != "@" && !name.ends_with('.') &&
           isValidUtf8(name) && allComponents(name, isValidComponent);
}

} // namespace quillcast
