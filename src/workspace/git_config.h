#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillcast {

// A git config file read as git reads one (git-config(1)): section and key names without
// their case, a quoted subsection name as written, blanks around "=" optional, quoted values
// unquoted with their escapes, "#" and ";" comments outside quotes, CR LF line ends. A file
// git would refuse holds no entries at all.
class GitConfig {
public:
    GitConfig() = default;
    // bytes: the whole file as stored.
    explicit GitConfig(std::string_view bytes);

    // The first value of section.subsection.key (subsection empty for a plain section); a
    // key written without "=" has no value.
    std::optional<std::string> firstValue(std::string_view section, std::string_view subsection,
                                          std::string_view key) const;
    // The last setting of a boolean key, as git reads booleans; fallback when it is absent or
    // no boolean.
    bool boolean(std::string_view section, std::string_view subsection, std::string_view key,
                 bool fallback) const;

private:
    struct Entry {
        std::string section;
        std::string subsection;
        std::string key;
        std::optional<std::string> value;
    };
    bool parse(std::string_view bytes);

    std::vector<Entry> entries_;
};

} // namespace quillcast
