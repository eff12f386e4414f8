/*
 * Parses the bytes of a git config file into a flat list of entries in file order and answers
 * lookups from it. The constructor runs the parser once; Reader feeds it characters with line ends
 * already unified, and each entry carries a copy of the section and subsection in force where it
 * stood. A syntax error anywhere discards the whole list, so lookups then behave as on an empty
 * file. Of repeated keys, firstValue takes the earliest and boolean the latest.
 */
#include "workspace/git_config.h"

#include "util/ascii.h"

namespace quillcast {
namespace {

bool isBlank(char c) noexcept
{
    // LF is left out because it ends an entry. A CR gets here only when no LF follows it, as
    // Reader merges the pair.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The bytes of a config file one by one, with CR LF read as LF.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const noexcept { return at_ >= bytes_.size(); }
    // Needs atEnd() to be false, as does next(): neither checks the position itself.
    char peek() const noexcept
    {
        if (bytes_[at_] == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n')
            return '\n';
        return bytes_[at_];
    }
    char next() noexcept
    {
        const char c = peek();
        // peek() reports LF for a CR LF pair while at_ still stands on the CR; stepping by 2 then
        // passes both bytes.
        at_ += c == '\n' && bytes_[at_] == '\r' ? 2 : 1;
        return c;
    }
    void skipLine() noexcept
    {
        while (!atEnd() && next() != '\n') {
        }
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A key written without "=" has no value and counts as true. Text that is neither a known word nor
// a whole number gives nullopt, which leaves the choice to the caller.
std::optional<bool> booleanOf(const std::optional<std::string>& value)
{
    if (!value)
        return true;
    for (const char* text : {"true", "yes", "on"}) {
        if (equalsIgnoringAsciiCase(*value, text))
            return true;
    }
    for (const char* text : {"false", "no", "off", ""}) {
        if (equalsIgnoringAsciiCase(*value, text))
            return false;
    }
    std::string_view digits = *value;
    if (digits.starts_with('-') || digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    // Looks only for a digit other than 0 and never computes the number, so length cannot overflow
    // it: "-00" is false, "10" true, "1k" nullopt.
    bool zero = true;
    for (const char c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        zero = zero && c == '0';
    }
    return !zero;
}

} // namespace

GitConfig::GitConfig(std::string_view bytes)
{
    // Entries read before the error are dropped too, so no lookup answers from half a file.
    if (!parse(bytes))
        entries_.clear();
}

bool GitConfig::parse(std::string_view bytes)
{
    Reader in(bytes);
    std::string section;
    std::string subsection;
    while (!in.atEnd()) {
        const char c = in.next();
        if (c == '\n' || isBlank(c))
            continue;
        if (c == '#' || c == ';') {
            in.skipLine();
            continue;
        }
        if (c == '[') {
            section.clear();
            subsection.clear();
            while (!in.atEnd() && (isAsciiLetter(in.peek()) || isAsciiDigit(in.peek()) || in.peek() == '-' ||
                                   in.peek() == '.'))
                section += asciiLower(in.next());
            if (in.atEnd() || section.empty())
                return false;
            if (in.peek() == ']') {
                in.next();
                // The old "[section.subsection]" form names the subsection without its case.
                if (const std::size_t dot = section.find('.'); dot != std::string::npos) {
                    // Copied before section is cut: "[Branch.Main]" gives section "branch" and
                    // subsection "main", whereas "[branch "Main"]" keeps the capital.
                    subsection = section.substr(dot + 1);
                    section.resize(dot);
                }
            } else {
                if (section.find('.') != std::string::npos)
                    return false;
                while (!in.atEnd() && isBlank(in.peek()))
                    in.next();
                if (in.atEnd() || in.next() != '"')
                    return false;
                for (;;) {
                    if (in.atEnd() || in.peek() == '\n')
                        return false;
                    char byte = in.next();
                    if (byte == '"')
                        break;
                    // In a subsection a backslash just makes the next byte literal, so "\t" yields
                    // "t"; the escapes of values don't apply here.
                    if (byte == '\\') {
                        if (in.atEnd() || in.peek() == '\n')
                            return false;
                        byte = in.next();
                    }
                    subsection += byte;
                }
                if (in.atEnd() || in.next() != ']')
                    return false;
            }
            // No line end is required after "]", so "[core] bare = true" on one line yields an
            // entry.
            continue;
        }
        if (!isAsciiLetter(c))
            return false;

        Entry entry{section, subsection, std::string(1, asciiLower(c)), std::nullopt};
        while (!in.atEnd() && (isAsciiLetter(in.peek()) || isAsciiDigit(in.peek()) || in.peek() == '-'))
            entry.key += asciiLower(in.next());
        while (!in.atEnd() && isBlank(in.peek()))
            in.next();
        // A key alone on its line keeps nullopt as its value, which differs from "key =" with an
        // empty string.
        if (in.atEnd() || in.peek() == '\n') {
            entries_.push_back(std::move(entry));
            continue;
        }
        if (in.peek() == '#' || in.peek() == ';') {
            in.skipLine();
            entries_.push_back(std::move(entry));
            continue;
        }
        if (in.next() != '=')
            return false;

        std::string value;
        std::string blanks;
        bool quoted = false;
        for (;;) {
            if (in.atEnd()) {
                if (quoted)
                    return false;
                break;
            }
            char byte = in.next();
            if (byte == '\n') {
                if (quoted)
                    return false;
                break;
            }
            // Blanks wait in their own buffer until another byte proves them to be inside the
            // value: "x  y  # note" gives "x  y", and the two before "#" are never added.
            if (!quoted && isBlank(byte)) {
                // Blanks count only between other bytes: leading and trailing ones are dropped.
                if (!value.empty())
                    blanks += byte;
                continue;
            }
            if (!quoted && (byte == '#' || byte == ';')) {
                // Takes the line end along, so the outer loop resumes on the next line. Inside
                // quotes "#" and ";" are ordinary bytes.
                in.skipLine();
                break;
            }
            value += blanks;
            blanks.clear();
            if (byte == '"') {
                // Quotes only switch the mode and are not stored, so one value may mix both kinds:
                // "a "b;c" d" reads as a b;c d.
                quoted = !quoted;
                continue;
            }
            if (byte == '\\') {
                if (in.atEnd())
                    return false;
                switch (in.next()) {
                case '\n':
                    // A backslash at the end of a line joins the next one to the value, inside
                    // quotes as well; this continues the value loop, and neither byte is stored.
                    continue;
                case 'n':
                    byte = '\n';
                    break;
                case 't':
                    byte = '\t';
                    break;
                case 'b':
                    byte = '\b';
                    break;
                case '\\':
                    byte = '\\';
                    break;
                case '"':
                    byte = '"';
                    break;
                default:
                    return false;
                }
            }
            value += byte;
        }
        entry.value = std::move(value);
        entries_.push_back(std::move(entry));
    }
    return true;
}

// The first match ends the search even when it has no value, so nullopt means either that or no
// such key. Subsections are compared with their case, sections and keys without.
std::optional<std::string> GitConfig::firstValue(std::string_view section, std::string_view subsection,
                                                 std::string_view key) const
{
    for (const Entry& entry : entries_) {
        if (equalsIgnoringAsciiCase(entry.section, section) && entry.subsection == subsection &&
            equalsIgnoringAsciiCase(entry.key, key))
            return entry.value;
    }
    return std::nullopt;
}

bool GitConfig::boolean(std::string_view section, std::string_view subsection, std::string_view key,
                        bool fallback) const
{
    // Searched from the back so that a later setting overrides an earlier one. If that last value
    // is unreadable the result is fallback; with "true" followed by "maybe", the earlier "true" is
    // not consulted.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (equalsIgnoringAsciiCase(entry->section, section) && entry->subsection == subsection &&
            equalsIgnoringAsciiCase(entry->key, key))
            return booleanOf(entry->value).value_or(fallback);
    }
    return fallback;
}

} // namespace quillcast
