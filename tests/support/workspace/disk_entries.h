#pragma once

#include <filesystem>
#include <string>

// Entries on disk that the workspace tests need and that Windows makes in more than one way.
namespace quillcast::testing {

// The 8.3 spelling of an existing path as Windows gives it; empty when the volume gives
// none different from the path (short names turned off).
std::string shortPathOf(const std::filesystem::path& path);

// A symbolic link at link to target, for the test's lifetime. Where Windows cannot make it
// (Wine's CreateSymbolicLinkW does nothing), under Wine it is a Unix link, which Wine follows
// as Windows follows a symbolic link, and shows as a reparse point when it leads to a
// directory. The link goes with the object, its target stays.
class SymbolicLink {
public:
    SymbolicLink(std::filesystem::path link, const std::filesystem::path& target);
    ~SymbolicLink();
    SymbolicLink(const SymbolicLink&) = delete;
    SymbolicLink& operator=(const SymbolicLink&) = delete;

    // False when neither way could make it.
    explicit operator bool() const noexcept { return madeBy_ != MadeBy::none; }

private:
    enum class MadeBy { none, windows, unix };
    std::filesystem::path link_;
    std::string unixLink_;
    MadeBy madeBy_ = MadeBy::none;
};

} // namespace quillcast::testing
