#pragma once

#include "workspace/file_system.h"

#include <string>
#include <string_view>

namespace quillcast {

// What HEAD says is checked out.
struct CurrentBranch {
    // The branch ("feature/x" for refs/heads/feature/x), or the first 7 hex digits of a
    // detached HEAD's commit; empty when unknown.
    std::string name;
    bool detached = false;

    friend bool operator==(const CurrentBranch&, const CurrentBranch&) = default;
};

// The branch HEAD names in the git directory (where HEAD lives: .git, or
// .git\worktrees\<name> for a linked worktree).
CurrentBranch currentBranchOf(const FileSystem& fileSystem, const std::string& gitDirectory);

// Whether origin has the branch as a remote-tracking ref, loose or packed, in the common
// directory (where refs and packed-refs live). False when it cannot tell.
bool originHasBranch(const FileSystem& fileSystem, const std::string& commonDirectory,
                     std::string_view branch);

// A branch name git would take (git check-ref-format --branch), in UTF-8. Such a name can
// never lead a path out of refs.
bool isValidBranchName(std::string_view name) noexcept;

} // namespace quillcast
