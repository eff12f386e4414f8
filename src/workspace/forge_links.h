#pragma once

#include <string>
#include <string_view>

namespace quillcast {

struct RepositoryName {
    // "team", "group/subgroup" on GitLab, "org/project" on Azure DevOps.
    std::string owner;
    std::string name;

    friend bool operator==(const RepositoryName&, const RepositoryName&) = default;
};

// The owner and name of the repository at an https address as repositoryUrlOf gives it,
// percent escapes decoded and a trailing ".git" dropped; both empty when the address names
// no repository.
RepositoryName repositoryNameOf(std::string_view repositoryUrl);

// The address of a file's page on the branch, on GitHub, GitLab, Bitbucket, Codeberg or
// Azure DevOps: path is inside the repository, "/" between its names. Empty on any other
// host (its form of address would be a guess), for a branch git would refuse, or when the
// address would exceed what Discord takes for a link.
std::string forgeFileUrl(std::string_view repositoryUrl, std::string_view branch, std::string_view path);

} // namespace quillcast
