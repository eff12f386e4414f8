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

// The table behind lookupLanguageImage: the host's language type wins, the extension
// decides only for types the table does not know.
LanguageImage languageImageFor(int languageType, const std::string& extension);

} // namespace quillcast
