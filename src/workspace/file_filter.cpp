#include "workspace/file_filter.h"

#include "util/unicode.h"
#include "workspace/file_system.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quillcast {
namespace {

enum class TokenKind { literal, oneByteInComponent, runInComponent, runAcrossComponents };

struct Token {
    TokenKind kind;
    char byte = '\0';
};

std::vector<Token> tokenize(const std::string& pattern)
{
    std::string text = pattern;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.starts_with('/'))
        text.erase(0, 1);

    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            tokens.push_back({TokenKind::runAcrossComponents});
            ++i;
        } else if (text[i] == '*') {
            tokens.push_back({TokenKind::runInComponent});
        } else if (text[i] == '?') {
            tokens.push_back({TokenKind::oneByteInComponent});
        } else {
            tokens.push_back({TokenKind::literal, text[i]});
        }
    }
    return tokens;
}

std::string regexTextOf(const std::vector<Token>& tokens)
{
    std::string text;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case TokenKind::literal:
            text += token.byte;
            break;
        case TokenKind::oneByteInComponent:
            text += "[^/]";
            break;
        case TokenKind::runInComponent:
            text += "[^/]*";
            break;
        case TokenKind::runAcrossComponents:
            text += ".*";
            break;
        }
    }
    return text;
}

// How a literal "." of a pattern is read by the token search.
enum class Dot { literal, anyByte };

bool matchesToken(const Token& token, char byte, Dot dot) noexcept
{
    switch (token.kind) {
    case TokenKind::literal:
        // As in the expression grammar, "." and ".*" stop at line terminators.
        if (token.byte == '.' && dot == Dot::anyByte)
            return byte != '\n' && byte != '\r';
        return byte == token.byte;
    case TokenKind::oneByteInComponent:
    case TokenKind::runInComponent:
        return byte != '/';
    case TokenKind::runAcrossComponents:
        return byte != '\n' && byte != '\r';
    }
    return false;
}

bool isRun(const Token& token) noexcept
{
    return token.kind == TokenKind::runInComponent || token.kind == TokenKind::runAcrossComponents;
}

// Simulates all positions in the token list at once, so no input makes it backtrack.
bool searchTokens(const std::vector<Token>& tokens, std::string_view text, Dot dot)
{
    const std::size_t count = tokens.size();
    std::vector<char> current(count + 1, 0);
    std::vector<char> next(count + 1, 0);
    const auto skipEmptyRuns = [&](std::vector<char>& states) {
        for (std::size_t i = 0; i < count; ++i) {
            if (states[i] && isRun(tokens[i]))
                states[i + 1] = 1;
        }
    };

    current[0] = 1;
    skipEmptyRuns(current);
    if (current[count])
        return true;
    for (const char byte : text) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t i = 0; i < count; ++i) {
            if (current[i] && matchesToken(tokens[i], byte, dot))
                next[isRun(tokens[i]) ? i : i + 1] = 1;
        }
        // The search is not anchored: a match may also begin after this byte.
        next[0] = 1;
        skipEmptyRuns(next);
        if (next[count])
            return true;
        current.swap(next);
    }
    return false;
}

// The longest run of bytes that any match must contain, for a quick "no" before searching.
std::string requiredText(const std::vector<Token>& tokens, Dot dot)
{
    std::string longest;
    std::string run;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::literal && !(token.byte == '.' && dot == Dot::anyByte)) {
            run += token.byte;
            continue;
        }
        if (run.size() > longest.size())
            longest = run;
        run.clear();
    }
    return run.size() > longest.size() ? run : longest;
}

// Whether the pattern needs the expression library: a literal with an operator meaning
// other than ".", which the token search reads as the grammar does.
bool needsExpression(const std::vector<Token>& tokens)
{
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& token) {
        return token.kind == TokenKind::literal &&
               std::string_view("^$+()[]{}|").find(token.byte) != std::string_view::npos;
    });
}

bool isQuantifier(char c) noexcept
{
    return c == '*' || c == '+' || c == '?' || c == '{';
}

} // namespace

// One pattern, compiled once. Wildcards, literals and "." alone are searched for without
// the expression library, with the same meaning; other lines are a regular expression,
// or a plain glob where the expression is not valid or could backtrack without end.
class FileFilter::Matcher {
public:
    explicit Matcher(const std::string& pattern) : tokens_(tokenize(pattern))
    {
        if (!needsExpression(tokens_))
            dot_ = Dot::anyByte;
        else if (const std::string text = regexTextOf(tokens_); !hasNestedQuantifier(text))
            compile(text);
        required_ = requiredText(tokens_, dot_);
    }

    bool search(std::string_view path) const
    {
        if (regex_) {
            try {
                return std::regex_search(path.begin(), path.end(), *regex_);
            } catch (const std::regex_error&) {
                // The library gave up on this path (complexity or stack): the glob answers.
            }
        }
        if (!required_.empty() && path.find(required_) == std::string_view::npos)
            return false;
        return searchTokens(tokens_, path, dot_);
    }

private:
    void compile(const std::string& text)
    {
        try {
            regex_.emplace(text, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            // Not a valid expression: regex_ stays empty and the glob decides.
        }
    }

    std::vector<Token> tokens_;
    Dot dot_ = Dot::literal;
    std::string required_;
    std::optional<std::regex> regex_;
};

void FileFilter::loadFromFile(const std::string& path)
{
    const std::filesystem::path file = pathFromUtf8(path);
    if (path.empty() || !entryExists(file)) {
        patterns.clear();
        baseDirectory.clear();
        matchers_.clear();
        return;
    }
    patterns.clear();
    TextFile text(file);
    if (!text.isOpen()) {
        baseDirectory.clear();
        matchers_.clear();
        return;
    }

    std::string line;
    while (text.readLine(line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::size_t last = line.find_last_not_of(" \t");
        patterns.push_back(line.substr(first, last + 1 - first));
    }
    baseDirectory = pathToUtf8(file.parent_path());

    std::map<std::string, std::shared_ptr<const Matcher>> kept;
    for (const std::string& pattern : patterns) {
        if (auto found = matchers_.find(pattern); found != matchers_.end())
            kept.insert(*found);
    }
    matchers_ = std::move(kept);
}

std::string FileFilter::relativePathOf(const std::string& filePath) const
{
    const std::filesystem::path file = pathFromUtf8(filePath);
    const std::optional<std::filesystem::path> canonicalFile = canonicalAsFarAsExists(file);
    const std::optional<std::filesystem::path> canonicalBase =
        canonicalAsFarAsExists(pathFromUtf8(baseDirectory));
    const std::filesystem::path relative =
        canonicalFile && canonicalBase ? canonicalFile->lexically_relative(*canonicalBase) : file.filename();
    std::string text = pathToUtf8(relative);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool FileFilter::matchesRelativePath(const std::string& pattern, const std::string& relativePath) const
{
    return matcherFor(pattern).search(relativePath);
}

bool FileFilter::matches(const std::string& pattern, const std::string& filePath) const
{
    return matchesRelativePath(pattern, relativePathOf(filePath));
}

bool FileFilter::matchesAny(const std::string& filePath) const
{
    if (patterns.empty())
        return false;
    const std::string relativePath = relativePathOf(filePath);
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        return matchesRelativePath(pattern, relativePath);
    });
}

const FileFilter::Matcher& FileFilter::matcherFor(const std::string& pattern) const
{
    auto found = matchers_.find(pattern);
    if (found == matchers_.end())
        found = matchers_.emplace(pattern, std::make_shared<const Matcher>(pattern)).first;
    return *found->second;
}

std::string patternToRegexText(const std::string& pattern)
{
    return regexTextOf(tokenize(pattern));
}

std::regex patternToRegex(const std::string& pattern)
{
    return std::regex(patternToRegexText(pattern), std::regex::ECMAScript);
}

bool hasNestedQuantifier(std::string_view regexText)
{
    // For each open group: whether a quantifier stands anywhere inside it.
    std::vector<bool> groups;
    bool afterQuantifier = false;
    for (std::size_t i = 0; i < regexText.size(); ++i) {
        const char c = regexText[i];
        if (isQuantifier(c) && afterQuantifier)
            return true;
        afterQuantifier = false;
        if (c == '[') {
            // A class ends at its first "]"; what it holds is no operator.
            const std::size_t end = regexText.find(']', i + 1);
            if (end == std::string_view::npos)
                return false;
            i = end;
        } else if (c == '(') {
            groups.push_back(false);
        } else if (c == ')' && !groups.empty()) {
            const bool quantifiedInside = groups.back();
            groups.pop_back();
            if (quantifiedInside && i + 1 < regexText.size() && isQuantifier(regexText[i + 1]))
                return true;
            if (quantifiedInside && !groups.empty())
                groups.back() = true;
        } else if (c == '|') {
            // Alternatives that can match the same text backtrack under a quantifier as
            // nested quantifiers do: (a|a)+ is as slow as (a+)+.
            if (!groups.empty())
                groups.back() = true;
        } else if (isQuantifier(c)) {
            if (!groups.empty())
                groups.back() = true;
            if (c == '{') {
                const std::size_t end = regexText.find('}', i + 1);
                if (end == std::string_view::npos)
                    return false;
                i = end;
            }
            afterQuantifier = true;
        }
    }
    return false;
}

bool globSearch(const std::string& pattern, std::string_view text)
{
    return searchTokens(tokenize(pattern), text, Dot::literal);
}

} // namespace quillcast
