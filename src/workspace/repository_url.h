#pragma once

#include <string>

namespace quillcast {

// Reads the "origin" URL of a git config file (UTF-8 path) and converts it with toHttpsUrl.
void readOriginUrl(const std::string& configPath, std::string& url);

// A browser-openable form of a remote URL, without any user information.
std::string toHttpsUrl(const std::string& remote);

} // namespace quillcast
