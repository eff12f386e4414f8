#pragma once

#include <string>

namespace quillcast {

struct LanguageImage {
    std::string name;
    std::string imageKey;

    friend bool operator==(const LanguageImage&, const LanguageImage&) = default;
};

// Asks the host for the buffer's language type (main thread only); the extension is in
// small letters with its dot.
LanguageImage lookupLanguageImage(const std::string& extension);

} // namespace quillcast
