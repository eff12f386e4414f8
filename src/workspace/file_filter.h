#pragma once

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace quillcast {

// The patterns of one .gitignore and the directory they are relative to.
class FileFilter {
public:
    virtual ~FileFilter() = default;

    void loadFromFile(const std::string& path);
    bool matches(const std::string& pattern, const std::string& filePath) const;

    // filePath relative to baseDirectory as matches sees it: canonical as far as the
    // paths exist, "/" between the steps.
    std::string relativePathOf(const std::string& filePath) const;
    bool matchesRelativePath(const std::string& pattern, const std::string& relativePath) const;
    // Whether a pattern, tried in file order, matches filePath; the relative path is made once.
    bool matchesAny(const std::string& filePath) const;

    std::vector<std::string> patterns;
    std::string baseDirectory;

private:
    class Matcher;
    const Matcher& matcherFor(const std::string& pattern) const;

    // Compiled patterns by their text, kept across reloads of an unchanged file.
    mutable std::map<std::string, std::shared_ptr<const Matcher>> matchers_;
};

// The regular-expression text of a pattern: "**" becomes ".*", "*" "[^/]*", "?" "[^/]",
// a backslash "/", one leading "/" is dropped, and everything else keeps its meaning.
std::string patternToRegexText(const std::string& pattern);

// Throws std::regex_error when the converted text is not a valid expression.
std::regex patternToRegex(const std::string& pattern);

// Whether a parenthesised group that holds a quantifier is itself quantified, as in
// "(a+)+", or a quantifier directly follows another, as in "c++" (which ECMAScript rejects
// and some libraries read as "(c+)+"): the search backtracks exponentially, so such a
// pattern is matched as a glob.
bool hasNestedQuantifier(std::string_view regexText);

// The pattern as a plain glob searched for anywhere in text: the same three wildcards,
// every other character literal. Linear in the text, whatever the pattern.
bool globSearch(const std::string& pattern, std::string_view text);

} // namespace quillcast
