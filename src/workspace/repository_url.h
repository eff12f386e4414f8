#pragma once

#include "workspace/git_config.h"

#include <string>

namespace quillcast {

// The "View Repository" address of a repository: the first url of its "origin" remote
// through toHttpsUrl; empty when there is none.
std::string repositoryUrlOf(const GitConfig& config);

// A browser-openable form of a remote address that never holds user information, a query
// or a fragment: "git@host:path" becomes "https://host/path" and "http://" "https://".
// Empty when the address cannot be cut safely.
std::string toHttpsUrl(const std::string& remote);

} // namespace quillcast
