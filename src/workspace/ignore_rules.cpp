/*
 * Parses ignore files into flat token tables and decides from them whether a path is ignored. The
 * IgnoreFile constructor splits the bytes into lines, and addPattern, addComponents and addByteSet
 * turn each usable line into a Pattern, which refers by index to ranges of components and tokens
 * shared by the whole file. isIgnored splits the path into names and walks sources and patterns
 * from last to first, using IgnoreMatch to find the levels each pattern hits. The first hit
 * settles a level, and an excluded parent directory outweighs whatever was decided for the file.
 */
#include "workspace/ignore_rules.h"

#include "util/ascii.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillcast {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Drops the trailing spaces that no backslash protects.
std::string_view withoutTrailingSpaces(std::string_view line)
{
    // kept is the end of the text so far that must stay; plain spaces move i but not kept. For
    // "foo\" followed by two spaces, the escaped pair sets kept to 5, and the second space is cut.
    // A tab counts as text and stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            i += 2;
            kept = i;
        } else if (line[i] == ' ') {
            ++i;
        } else {
            kept = ++i;
        }
    }
    return line.substr(0, kept);
}

// The POSIX classes of a bracket expression, in the C locale.
bool addNamedClass(std::string_view name, std::bitset<256>& set)
{
    using Test = bool (*)(unsigned char);
    // The letter tests rely on asciiLower and asciiUpper differing for letters alone, so bytes
    // from 0x80 up belong to none of these classes.
    static constexpr std::array<std::pair<std::string_view, Test>, 12> classes = {{
        {"alnum", [](unsigned char c) { return (c >= '0' && c <= '9') || asciiLower(c) != asciiUpper(c); }},
        {"alpha", [](unsigned char c) { return asciiLower(c) != asciiUpper(c); }},
        {"blank", [](unsigned char c) { return c == ' ' || c == '\t'; }},
        {"cntrl", [](unsigned char c) { return c < 0x20 || c == 0x7F; }},
        {"digit", [](unsigned char c) { return c >= '0' && c <= '9'; }},
        {"graph", [](unsigned char c) { return c > 0x20 && c < 0x7F; }},
        {"lower", [](unsigned char c) { return c >= 'a' && c <= 'z'; }},
        {"print", [](unsigned char c) { return c >= 0x20 && c < 0x7F; }},
        {"punct",
         [](unsigned char c) {
             return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && asciiLower(c) == asciiUpper(c);
         }},
        {"space", [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
        {"upper", [](unsigned char c) { return c >= 'A' && c <= 'Z'; }},
        {"xdigit",
         [](unsigned char c) {
             return (c >= '0' && c <= '9') || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f');
         }},
    }};
    for (const auto& [className, test] : classes) {
        if (className != name)
            continue;
        // Bits are added and none cleared, so "[[:digit:]a-f]" collects both parts in one set. The
        // counter is wider than a byte because it has to reach 256 to end the loop.
        for (unsigned c = 0; c < 256; ++c) {
            if (test(static_cast<unsigned char>(c)))
                set.set(c);
        }
        return true;
    }
    return false;
}

// The path's names, without empty ones.
std::vector<std::string_view> componentsOf(std::string_view path)
{
    // The names are views into path, which must outlive them. "a//b/" gives "a" and "b".
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty())
            components.push_back(name);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

// Lowering ASCII letters keeps the length, so names of different sizes can be told apart at once.
// Other bytes must be equal even when ignoreCase is set.
bool sameName(std::string_view a, std::string_view b, bool ignoreCase) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y && !(ignoreCase && asciiLower(x) == asciiLower(y)))
            return false;
    }
    return true;
}

} // namespace

IgnoreFile::IgnoreFile(std::string_view bytes)
{
    // Left in place, the mark would become part of the first pattern, or hide the "#" of a
    // comment.
    if (bytes.starts_with(byteOrderMark))
        bytes.remove_prefix(byteOrderMark.size());
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // Without a final newline, end is npos and end + 1 would wrap to 0, so nothing would be
        // removed and the loop would not end.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // git holds each line as C text: a NUL byte ends it.
        line = line.substr(0, line.find('\0'));
        // This looks at the raw first byte, so "\#" starts a pattern. A line of spaces gets past
        // it, is trimmed to nothing, and is then refused by addPattern.
        if (line.empty() || line.front() == '#')
            continue;
        line = withoutTrailingSpaces(line);
        if (line.size() > maxIgnoreLineBytes) {
            readInFull_ = false;
            continue;
        }
        // The three tables grow while a line is parsed, before it is known to be valid. A refused
        // line is undone by cutting them back to these sizes; patterns_ needs no undoing, as
        // addPattern appends to it last.
        const std::size_t tokenCount = tokens_.size();
        const std::size_t componentCount = components_.size();
        const std::size_t setCount = sets_.size();
        if (!addPattern(line)) {
            tokens_.resize(tokenCount);
            components_.resize(componentCount);
            sets_.resize(setCount);
        }
    }
}

// text: a line that is no comment, without its trailing spaces. False when it holds no
// pattern, or one that can never match (an unclosed bracket, a trailing backslash, an
// unknown class name): git never matches those either.
bool IgnoreFile::addPattern(std::string_view text)
{
    Pattern pattern;
    if (text.starts_with('!')) {
        pattern.negated = true;
        text.remove_prefix(1);
    }
    // The final slash goes before the search for another one, so "foo/" stays unanchored and
    // matches a directory at any depth, while "/foo/" is anchored.
    if (text.ends_with('/')) {
        pattern.directoryOnly = true;
        text.remove_suffix(1);
    }
    pattern.anchored = text.find('/') != std::string_view::npos;
    // The leading slash has done its work by anchoring the pattern. Kept, it would open an empty
    // component, which no name can match.
    if (pattern.anchored && text.starts_with('/'))
        text.remove_prefix(1);
    if (text.empty())
        return false;

    // The pattern owns the half-open range from firstComponent to endComponent. Indices stay valid
    // when components_ grows, as pointers would not.
    pattern.firstComponent = static_cast<std::uint32_t>(components_.size());
    if (!addComponents(text, pattern.anchored))
        return false;
    pattern.endComponent = static_cast<std::uint32_t>(components_.size());
    patterns_.push_back(pattern);
    return true;
}

// Splits text into components and appends their tokens. Unanchored text holds no "/", so it always
// gives a single component, which forEachMatch relies on.
bool IgnoreFile::addComponents(std::string_view text, bool anchored)
{
    const auto startComponent = [this] {
        // A component starts with an empty token range. In "a//b" the middle one stays empty, and
        // the pattern matches nothing because componentsOf yields no empty names.
        const auto first = static_cast<std::uint32_t>(tokens_.size());
        components_.push_back({first, first, false});
    };
    const auto pushToken = [this](Token token) {
        tokens_.push_back(token);
        components_.back().endToken = static_cast<std::uint32_t>(tokens_.size());
    };
    const auto slashAt = [&](std::size_t at) {
        return at < text.size() &&
               (text[at] == '/' || (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '/'));
    };

    startComponent();
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        // Tested before the backslash branch, so that "\/" separates components just as "/" does
        // and does not become a literal slash, which no name contains.
        if (anchored && slashAt(at)) {
            at += c == '/' ? 1 : 2;
            startComponent();
        } else if (c == '\\') {
            if (at + 1 == text.size())
                return false;
            pushToken({Token::Kind::literal, static_cast<unsigned char>(text[at + 1])});
            at += 2;
        } else if (c == '*') {
            const std::size_t runEnd = text.find_first_not_of('*', at);
            const std::size_t end = runEnd == std::string_view::npos ? text.size() : runEnd;
            Component& component = components_.back();
            // "**" is special only as a whole component; elsewhere it is one "*".
            if (anchored && end - at >= 2 && component.firstToken == component.endToken &&
                (end == text.size() || slashAt(end))) {
                component.anyDirectories = true;
            } else if (tokens_.size() == component.firstToken || tokens_.back().kind != Token::Kind::anyRun) {
                // The size check comes first because, in a component still empty, back() would be
                // a token of an earlier component or would not exist.
                pushToken({Token::Kind::anyRun});
            }
            at = end;
        } else if (c == '?') {
            pushToken({Token::Kind::anyByte});
            ++at;
        } else if (c == '[') {
            // On success addByteSet has pushed its own token and moved at past the "]", so only
            // the component's end is left to update.
            if (!addByteSet(text, at))
                return false;
            components_.back().endToken = static_cast<std::uint32_t>(tokens_.size());
        } else {
            pushToken({Token::Kind::literal, static_cast<unsigned char>(c)});
            ++at;
        }
    }
    return true;
}

// A bracket expression starting at text[at]: "!" or "^" first negates, a "]" first is
// literal, "a-z" is a range, "[:name:]" a class, a backslash escapes the next byte.
bool IgnoreFile::addByteSet(std::string_view text, std::size_t& at)
{
    std::size_t i = at + 1;
    Token token{Token::Kind::byteSet};
    if (i < text.size() && (text[i] == '!' || text[i] == '^')) {
        token.negated = true;
        ++i;
    }
    std::bitset<256> set;
    const auto takeByte = [&](unsigned char& byte) {
        if (text[i] == '\\') {
            if (i + 1 == text.size())
                return false;
            ++i;
        }
        byte = static_cast<unsigned char>(text[i++]);
        return true;
    };
    for (bool first = true;; first = false) {
        if (i >= text.size())
            return false;
        // first is still true after a leading "!" or "^", so in "[!]a]" the first "]" joins the
        // set and the second closes it.
        if (text[i] == ']' && !first) {
            ++i;
            break;
        }
        if (text[i] == '[' && i + 1 < text.size() && text[i + 1] == ':') {
            const std::size_t close = text.find(']', i + 2);
            if (close == std::string_view::npos)
                return false;
            // In "[[:digit:]]", i is 1 and close is 9, so the name is the five bytes from index 3,
            // and i moves to 10, the closing bracket. Requiring i + 3 keeps the single colon of
            // "[:]" from serving as both ends. When the test fails, "[" is taken as an ordinary
            // byte.
            if (close >= i + 3 && text[close - 1] == ':') {
                if (!addNamedClass(text.substr(i + 2, close - 1 - (i + 2)), set))
                    return false;
                i = close + 1;
                continue;
            }
        }
        unsigned char low = 0;
        if (!takeByte(low))
            return false;
        unsigned char high = low;
        // A "-" right before "]" is no range: "[a-]" holds "a" and "-". Either end of a range may
        // be escaped.
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
            ++i;
            if (!takeByte(high))
                return false;
        }
        // A reversed range such as "z-a" adds nothing. The counter is wider than a byte, so the
        // loop also ends when high is 255.
        for (unsigned byte = low; byte <= high; ++byte)
            set.set(byte);
    }
    token.set = static_cast<std::uint32_t>(sets_.size());
    sets_.push_back(set);
    tokens_.push_back(token);
    // The caller's position moves only on success; after a failure the whole line is dropped.
    at = i;
    return true;
}

// The matching side of IgnoreFile, over one path.
class IgnoreMatch {
public:
    // names is viewed, not copied, and must outlive this object.
    IgnoreMatch(std::span<const std::string_view> names, bool ignoreCase)
        : names_(names), ignoreCase_(ignoreCase)
    {
    }

    // Calls found(level) for each level of the path that the pattern matches and wanted(level)
    // asks about: level i is the path's first i + 1 names. depth: the names of the pattern
    // file's own directory.
    template <typename Wanted, typename Found>
    void forEachMatch(const IgnoreFile& file, const IgnoreFile::Pattern& pattern, std::size_t depth,
                      Wanted&& wanted, Found&& found) const
    {
        const std::size_t count = names_.size();
        const auto asked = [&](std::size_t level) {
            // The last level is the file itself, so a pattern ending in "/" cannot match there.
            // wanted lets the caller skip levels already settled before the costlier comparison.
            return !(pattern.directoryOnly && level + 1 == count) && wanted(level);
        };
        if (!pattern.anchored) {
            const IgnoreFile::Component& name = file.components_[pattern.firstComponent];
            // Starting at depth leaves out the directories above the pattern file: with depth 1,
            // "src/build/x" is tested at "build" and "x" but not at "src".
            for (std::size_t level = depth; level < count; ++level) {
                if (asked(level) && matchesName(file, name, names_[level]))
                    found(level);
            }
            return;
        }
        // The anchored matcher counts names below the file's directory, so a length becomes level
        // depth + length - 1; with depth 1, length 2 is level 2. It reports no length of 0, which
        // keeps this from wrapping.
        forEachAnchoredMatch(
            file, pattern, names_.subspan(depth),
            [&](std::size_t length) { return asked(depth + length - 1); },
            [&](std::size_t length) { found(depth + length - 1); });
    }

private:
    // Components of a pattern against names, one for one.
    bool matchesRun(const IgnoreFile& file, std::size_t firstComponent, std::size_t count,
                    std::span<const std::string_view> names) const
    {
        // The caller must pass at least count names, as their number is not checked here.
        for (std::size_t i = 0; i < count; ++i) {
            if (!matchesName(file, file.components_[firstComponent + i], names[i]))
                return false;
        }
        return true;
    }

    // The pattern against the first names below its file's directory, for every length at
    // once. "**" components split it into a head that must match at the start, middles
    // placed as early as they fit (the earliest places leave the most room), and a tail that
    // must end at the level; each pair of a component and a name is compared at most once
    // per part.
    template <typename Wanted, typename Found>
    void forEachAnchoredMatch(const IgnoreFile& file, const IgnoreFile::Pattern& pattern,
                              std::span<const std::string_view> names, Wanted&& wanted, Found&& found) const
    {
        const std::size_t first = pattern.firstComponent;
        const std::size_t end = pattern.endComponent;
        std::size_t headEnd = first;
        while (headEnd < end && !file.components_[headEnd].anyDirectories)
            ++headEnd;
        // The length is 0 when the pattern starts with "**"; the head then matches trivially.
        const std::size_t headLength = headEnd - first;
        if (headLength > names.size() || !matchesRun(file, first, headLength, names))
            return;
        // Without "**" a single length can match: "a/b" hits the level of "b" and none below it.
        // Files inside are covered by the parent check in isIgnored.
        if (headEnd == end) {
            if (wanted(headLength))
                found(headLength);
            return;
        }

        // Needs no lower bound, because the component at headEnd is known to be a "**".
        std::size_t lastStars = end - 1;
        while (!file.components_[lastStars].anyDirectories)
            --lastStars;
        std::size_t placed = headLength;
        for (std::size_t middle = headEnd + 1; middle < lastStars;) {
            std::size_t middleEnd = middle;
            while (!file.components_[middleEnd].anyDirectories)
                ++middleEnd;
            const std::size_t length = middleEnd - middle;
            std::size_t start = placed;
            while (start + length <= names.size() &&
                   !matchesRun(file, middle, length, names.subspan(start, length)))
                ++start;
            if (start + length > names.size())
                return;
            placed = start + length;
            middle = middleEnd + 1;
        }

        const std::size_t tailLength = end - (lastStars + 1);
        // A trailing "**" stands for at least one name: "x/**" is what is inside x.
        const std::size_t shortest = placed + (tailLength == 0 ? 1 : tailLength);
        for (std::size_t length = shortest; length <= names.size(); ++length) {
            if (wanted(length) &&
                matchesRun(file, lastStars + 1, tailLength, names.subspan(length - tailLength, tailLength)))
                found(length);
        }
    }

    bool matchesByte(const IgnoreFile& file, const IgnoreFile::Token& token, unsigned char byte) const
    {
        switch (token.kind) {
        case IgnoreFile::Token::Kind::literal:
            return byte == token.byte || (ignoreCase_ && asciiLower(byte) == asciiLower(token.byte));
        case IgnoreFile::Token::Kind::anyByte:
            return true;
        case IgnoreFile::Token::Kind::byteSet: {
            const std::bitset<256>& set = file.sets_[token.set];
            // Case is settled before negation is applied, so with ignoreCase "[!a]" refuses "A" as
            // well as "a".
            const bool inSet =
                set.test(byte) || (ignoreCase_ && (set.test(asciiLower(byte)) || set.test(asciiUpper(byte))));
            return inSet != token.negated;
        }
        case IgnoreFile::Token::Kind::anyRun:
            // A "*" takes a varying number of bytes and is handled by matchesName, not byte by
            // byte.
            break;
        }
        return false;
    }

    // One component against one name: the iterative match that, on a mismatch, backtracks
    // only to the last "*", so its time is the product of the two lengths at most.
    bool matchesName(const IgnoreFile& file, const IgnoreFile::Component& component,
                     std::string_view name) const
    {
        if (component.anyDirectories)
            return true;
        // A last token other than "*" must take the last byte: most names fail here at once.
        if (component.endToken > component.firstToken) {
            const IgnoreFile::Token& last = file.tokens_[component.endToken - 1];
            if (last.kind != IgnoreFile::Token::Kind::anyRun &&
                (name.empty() || !matchesByte(file, last, static_cast<unsigned char>(name.back()))))
                return false;
        }
        std::size_t token = component.firstToken;
        std::size_t at = 0;
        std::size_t resumeToken = 0;
        std::size_t resumeAt = 0;
        bool afterRun = false;
        while (at < name.size()) {
            // The "*" is first taken as empty, and the place after it is remembered. For "a*bc" on
            // "abbc", "b" matches at 1 but "c" fails at 2; resumeAt moves to 2, and "bc" then fits
            // to the end.
            if (token < component.endToken && file.tokens_[token].kind == IgnoreFile::Token::Kind::anyRun) {
                resumeToken = ++token;
                resumeAt = at;
                afterRun = true;
            } else if (token < component.endToken &&
                       matchesByte(file, file.tokens_[token], static_cast<unsigned char>(name[at]))) {
                ++token;
                ++at;
            } else if (afterRun) {
                // Also reached when the tokens have run out before the name has. The last "*"
                // takes one more byte and matching restarts right after it.
                token = resumeToken;
                at = ++resumeAt;
            } else {
                return false;
            }
        }
        // Stars left over match nothing, so "foo*" accepts "foo".
        while (token < component.endToken && file.tokens_[token].kind == IgnoreFile::Token::Kind::anyRun)
            ++token;
        return token == component.endToken;
    }

    std::span<const std::string_view> names_;
    bool ignoreCase_;
};

bool isIgnored(std::span<const IgnoreSource> sources, std::string_view relativePath, bool ignoreCase)
{
    const std::vector<std::string_view> names = componentsOf(relativePath);
    if (names.empty())
        return false;

    enum class Decision : std::uint8_t { open, excluded, included };
    std::vector<Decision> decisions(names.size(), Decision::open);
    // Counts the undecided levels, so that both loops stop once later matches could change
    // nothing.
    std::size_t open = names.size();
    const IgnoreMatch match(names, ignoreCase);

    // Highest precedence first, so the first match found at a level is the one that counts.
    for (auto source = sources.rbegin(); source != sources.rend() && open > 0; ++source) {
        const std::vector<std::string_view> directory = componentsOf(source->directory);
        // A source has a say only when its directory is a proper parent of the file, compared name
        // by name, so "src" does not apply to "src2/x".
        if (directory.size() >= names.size() ||
            !std::equal(directory.begin(), directory.end(), names.begin(),
                        [&](std::string_view a, std::string_view b) { return sameName(a, b, ignoreCase); }))
            continue;
        const IgnoreFile& file = source->file;
        // Read backwards, so a later line wins. With "*.log" followed by "!keep.log", the second
        // settles keep.log as included and the first is not asked about it.
        for (auto pattern = file.patterns_.rbegin(); pattern != file.patterns_.rend() && open > 0;
             ++pattern) {
            match.forEachMatch(
                file, *pattern, directory.size(),
                [&](std::size_t level) { return decisions[level] == Decision::open; },
                [&](std::size_t level) {
                    // An included level is closed just like an excluded one. Only open levels are
                    // asked about, so each is counted down once.
                    decisions[level] = pattern->negated ? Decision::included : Decision::excluded;
                    --open;
                });
        }
    }

    // git does not look inside an ignored directory, so nothing in it comes back.
    for (std::size_t level = 0; level + 1 < names.size(); ++level) {
        // With "build/" and then "!build/keep.txt", the file's own level is included, but "build"
        // is excluded and the answer is true.
        if (decisions[level] == Decision::excluded)
            return true;
    }
    // A level that no pattern settled is still open, which counts as not ignored.
    return decisions.back() == Decision::excluded;
}

} // namespace quillcast
