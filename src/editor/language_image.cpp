#include "editor/language_image.h"

#include "host/host.h"

#include <array>
#include <string_view>

namespace quillcast {
namespace {

struct LanguageRow {
    int languageType;
    const char* name;
    const char* imageKey;
};

constexpr std::array<LanguageRow, 34> languageRows = {{
    {1, "PHP", "php"},
    {2, "C", "c"},
    {3, "C++", "cpp"},
    {4, "C#", "csharp"},
    {5, "OBJECTIVE-C", "objectivec"},
    {6, "JAVA", "java"},
    {7, "RESOURCE", "favicon"},
    {8, "HTML", "html"},
    {9, "XML", "xml"},
    {12, "BATCH", "cmd"},
    {17, "SQL", "sql"},
    {18, "VISUALBASIC", "visualbasic"},
    {19, "JAVASCRIPT", "javascript"},
    {20, "CSS", "css"},
    {21, "PERL", "perl"},
    {22, "PYTHON", "python"},
    {23, "LUA", "lua"},
    {25, "FORTRAN", "fortran"},
    {26, "BATCH", "cmd"},
    {30, "LISP", "lisp"},
    {32, "ASSEMBLY", "assembly"},
    {34, "PROPERTIES", "properties"},
    {36, "RUBY", "ruby"},
    {44, "MATLAB", "matlab"},
    {45, "HASKELL", "haskell"},
    {48, "CMAKE", "cmake"},
    {49, "YAML", "yaml"},
    {54, "R", "r"},
    {56, "COFFEESCRIPT", "coffeescript"},
    {57, "JSON", "json"},
    {58, "JAVASCRIPT", "javascript"},
    {64, "SWIFT", "swift"},
    {71, "ERLANG", "erlang"},
    {81, "RUST", "rust"},
}};

struct ExtensionRow {
    std::string_view extension;
    const char* name;
    const char* imageKey;
};

constexpr std::array<ExtensionRow, 5> extensionRows = {{
    {".gitignore", "GIT", "git"},
    {".md", "MARKDOWN", "markdown"},
    {".markdown", "MARKDOWN", "markdown"},
    {".ts", "TYPESCRIPT", "typescript"},
    {".tsx", "TYPESCRIPT", "typescript"},
}};

} // namespace

LanguageImage languageImageFor(int languageType, const std::string& extension)
{
    for (const LanguageRow& row : languageRows) {
        if (row.languageType == languageType)
            return {row.name, row.imageKey};
    }
    for (const ExtensionRow& row : extensionRows) {
        if (row.extension == extension)
            return {row.name, row.imageKey};
    }
    return {"TEXT", "favicon"};
}

LanguageImage lookupLanguageImage(const std::string& extension)
{
    if (extension.empty())
        return {"TEXT", "favicon"};
    int languageType = 0;
    NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLangType, 0,
                   reinterpret_cast<LPARAM>(&languageType));
    return languageImageFor(languageType, extension);
}

} // namespace quillcast
