#include "editor/language_image.h"

#include <gtest/gtest.h>

namespace quillcast {
namespace {

struct TypeRow {
    int languageType;
    const char* name;
    const char* imageKey;
};

TEST(LanguageImageFor, KnowsEveryLanguageTypeOfTheTable)
{
    const TypeRow rows[] = {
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
    };
    for (const TypeRow& row : rows) {
        // The language type wins over any extension.
        EXPECT_EQ(languageImageFor(row.languageType, ".md"), (LanguageImage{row.name, row.imageKey}))
            << row.languageType;
    }
}

TEST(LanguageImageFor, UnknownTypesFallThroughToTheExtension)
{
    struct Case {
        int languageType;
        const char* extension;
        const char* name;
        const char* imageKey;
    };
    const Case cases[] = {
        {0, ".gitignore", "GIT", "git"},
        {0, ".md", "MARKDOWN", "markdown"},
        {15, ".md", "MARKDOWN", "markdown"},
        {0, ".markdown", "MARKDOWN", "markdown"},
        {0, ".ts", "TYPESCRIPT", "typescript"},
        {90, ".tsx", "TYPESCRIPT", "typescript"},
        {0, ".MD", "TEXT", "favicon"},
        {0, ".txt", "TEXT", "favicon"},
        {0, "", "TEXT", "favicon"},
        {10, ".py", "TEXT", "favicon"},
        {82, ".rs", "TEXT", "favicon"},
        {-1, ".c", "TEXT", "favicon"},
        {0, "md", "TEXT", "favicon"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageImageFor(c.languageType, c.extension), (LanguageImage{c.name, c.imageKey}))
            << c.languageType << " " << c.extension;
}

} // namespace
} // namespace quillcast
