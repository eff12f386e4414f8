/*
 * Checks how languageImageFor picks a name, picture key and article from a language type, an
 * extension and a file name, and that the table behind it keeps its own rules. The
 * LanguageImageFor tests compare fixed inputs with fixed answers. The LanguageTable tests walk
 * languageTable() instead, so a new row is checked without a new test, and they feed each row's
 * entries back through languageImageFor to see that the row can be reached.
 */
#include "editor/language_image.h"

#include "util/ascii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quillcast {
namespace {

// The types are plain numbers here, not the L_ constants, so the test also notices when a constant
// is given another number.
struct TypeRow {
    int languageType;
    const char* name;
    const char* imageKey;
};

// Rows for a call without a file name, where the extension alone has to lead to the language.
struct ExtensionRow {
    const char* extension;
    const char* name;
    const char* imageKey;
};

// One call of languageImageFor with all three of its inputs, and the name and key it must give.
// The article is left out here and has a test of its own.
struct FileCase {
    int languageType;
    const char* extension;
    const char* fileName;
    const char* name;
    const char* imageKey;
};

// The message carries all three inputs, since the failing line is the same for each case.
void expectLanguages(std::span<const FileCase> cases)
{
    for (const FileCase& c : cases)
        EXPECT_EQ(languageImageFor(c.languageType, c.extension, c.fileName),
                  (LanguageImage{c.name, c.imageKey}))
            << c.languageType << " " << c.extension << " " << c.fileName;
}

// Users' own Discord applications hold pictures under these keys: they stay as they are.
TEST(LanguageImageFor, TheOriginalRowsKeepTheirNamesAndKeys)
{
    // Several types may share a row: 12 and 26 both give BATCH, 19 and 58 both give JAVASCRIPT.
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

    const ExtensionRow extensionRows[] = {
        {".gitignore", "GIT", "git"},          {".md", "MARKDOWN", "markdown"},
        {".markdown", "MARKDOWN", "markdown"}, {".ts", "TYPESCRIPT", "typescript"},
        {".tsx", "TYPESCRIPT", "typescript"},
    };
    // Type 0 names no language of its own, so the extension is looked up; the same .md that lost
    // to the types above now gives MARKDOWN.
    for (const ExtensionRow& row : extensionRows)
        EXPECT_EQ(languageImageFor(0, row.extension), (LanguageImage{row.name, row.imageKey}))
            << row.extension;
}

TEST(LanguageImageFor, TheTypeDecidesFirstThenTheFileNameThenTheExtension)
{
    // The order shows where two inputs disagree: CMakeLists.txt is CMAKE by its whole name
    // although .txt is its extension, and a Dockerfile of type L_PYTHON stays PYTHON.
    // Dockerfile.dev is TEXT because a file name has to match from end to end. The ".kt .kts" case
    // guards against searching the space-separated lists for a substring, which would find it in a
    // list holding both.
    const FileCase cases[] = {
        // The editor's own languages beyond the original table.
        {L_GOLANG, ".go", "main.go", "GO", "go"},
        {L_POWERSHELL, ".ps1", "build.ps1", "POWERSHELL", "powershell"},
        {L_TOML, ".toml", "Cargo.toml", "TOML", "toml"},
        {L_INI, ".ini", "setup.ini", "INI", "ini"},
        {L_DIFF, ".patch", "fix.patch", "DIFF", "diff"},
        {L_LATEX, ".tex", "paper.tex", "LATEX", "latex"},
        {L_PASCAL, ".pas", "unit1.pas", "PASCAL", "pascal"},
        {L_FORTRAN_77, ".f", "old.f", "FORTRAN", "fortran"},
        // Languages the editor shows as plain text or with a user-defined language.
        {L_TEXT, ".kt", "Main.kt", "KOTLIN", "kotlin"},
        {L_TEXT, ".dart", "app.dart", "DART", "dart"},
        {L_TEXT, ".tf", "main.tf", "TERRAFORM", "terraform"},
        {L_USER, ".scss", "site.scss", "SCSS", "scss"},
        {L_USER, ".md", "README.md", "MARKDOWN", "markdown"},
        {L_USER, ".xyz", "data.xyz", "TEXT", "favicon"},
        // Whole file names, with or without an extension of their own.
        {L_TEXT, "", "Dockerfile", "DOCKERFILE", "dockerfile"},
        {L_TEXT, "", "Makefile", "MAKEFILE", "makefile"},
        {L_TEXT, ".txt", "CMakeLists.txt", "CMAKE", "cmake"},
        {L_TEXT, ".gitattributes", ".gitattributes", "GIT", "git"},
        {L_TEXT, ".editorconfig", ".editorconfig", "EDITORCONFIG", "editorconfig"},
        {L_TEXT, "", "LICENSE", "TEXT", "favicon"},
        {L_TEXT, ".dev", "Dockerfile.dev", "TEXT", "favicon"},
        // A shebang script: the editor tells its language from the first line.
        {L_BASH, "", "deploy", "BATCH", "cmd"},
        // Case does not count, as in Windows file names.
        {L_TEXT, ".MD", "README.MD", "MARKDOWN", "markdown"},
        {L_TEXT, ".Kt", "Main.Kt", "KOTLIN", "kotlin"},
        {L_TEXT, "", "DOCKERFILE", "DOCKERFILE", "dockerfile"},
        {L_TEXT, "", "makefile", "MAKEFILE", "makefile"},
        {L_TEXT, ".TXT", "cmakelists.TXT", "CMAKE", "cmake"},
        // The type wins over the name and the extension.
        {L_PYTHON, "", "Dockerfile", "PYTHON", "python"},
        {L_CMAKE, ".kt", "x.kt", "CMAKE", "cmake"},
        // Types the table does not know fall through.
        {L_SEARCHRESULT, ".ts", "x.ts", "TYPESCRIPT", "typescript"},
        {L_EXTERNAL, ".tsx", "x.tsx", "TYPESCRIPT", "typescript"},
        {-1, ".c", "x.c", "TEXT", "favicon"},
        // Only whole entries of the lists match.
        {L_TEXT, "md", "md", "TEXT", "favicon"},
        {L_TEXT, ".k", "x.k", "TEXT", "favicon"},
        {L_TEXT, ".kt .kts", "", "TEXT", "favicon"},
        {L_TEXT, "", "", "TEXT", "favicon"},
    };
    expectLanguages(cases);
}

TEST(LanguageImageFor, AFileOfAMorePreciseFormOfTheHostsLanguageIsNamedByTheFile)
{
    // A type normally wins, but a row can name types it refines, and for these the file wins. So
    // .vue gives VUE under L_HTML and L_JAVASCRIPT, yet PHP under L_PHP. When adding a row, the
    // last group shows what must stay unchanged: a file's extension alone doesn't overrule an
    // unrelated type.
    const FileCase cases[] = {
        // Components and JavaScript with markup, lexed as the script or the page.
        {L_JAVASCRIPT, ".vue", "App.vue", "VUE", "vue"},
        {L_JS, ".vue", "App.vue", "VUE", "vue"},
        {L_HTML, ".vue", "App.vue", "VUE", "vue"},
        {L_HTML, ".VUE", "APP.VUE", "VUE", "vue"},
        {L_HTML, ".svelte", "App.svelte", "SVELTE", "svelte"},
        {L_JAVASCRIPT, ".jsx", "App.jsx", "JSX", "jsx"},
        {L_JAVASCRIPT, ".tsx", "App.tsx", "TYPESCRIPT", "typescript"},
        {L_JS, ".ts", "index.ts", "TYPESCRIPT", "typescript"},
        {L_JAVASCRIPT, ".js", "index.js", "JAVASCRIPT", "javascript"},
        {L_JAVASCRIPT, ".mjs", "index.mjs", "JAVASCRIPT", "javascript"},
        // Style sheets in a language that compiles to CSS.
        {L_CSS, ".scss", "site.scss", "SCSS", "scss"},
        {L_CSS, ".sass", "site.sass", "SASS", "sass"},
        {L_CSS, ".less", "site.less", "LESS", "less"},
        {L_CSS, ".css", "site.css", "CSS", "css"},
        // Templates lexed as the page they make.
        {L_HTML, ".cshtml", "Index.cshtml", "RAZOR", "razor"},
        {L_HTML, ".twig", "base.twig", "TWIG", "twig"},
        {L_HTML, ".html", "index.html", "HTML", "html"},
        // A header belongs to C and C++ alike: the host's choice stands.
        {L_CPP, ".h", "io.h", "C++", "cpp"},
        {L_C, ".h", "io.h", "C", "c"},
        // Dialects lexed as the language they come from, by extension or by whole name.
        {L_CPP, ".ino", "blink.ino", "ARDUINO", "arduino"},
        {L_C, ".cu", "kernel.cu", "CUDA", "cuda"},
        {L_LISP, ".clj", "core.clj", "CLOJURE", "clojure"},
        {L_PYTHON, ".pyx", "fast.pyx", "CYTHON", "cython"},
        {L_BASH, ".zsh", "setup.zsh", "ZSH", "zsh"},
        {L_BASH, ".zshrc", ".zshrc", "ZSH", "zsh"},
        {L_INI, ".editorconfig", ".editorconfig", "EDITORCONFIG", "editorconfig"},
        // A lexer of another family keeps its language.
        {L_PHP, ".vue", "App.vue", "PHP", "php"},
        {L_JAVASCRIPT, ".scss", "site.scss", "JAVASCRIPT", "javascript"},
        {L_TYPESCRIPT, ".jsx", "App.jsx", "TYPESCRIPT", "typescript"},
        {L_PYTHON, ".clj", "core.clj", "PYTHON", "python"},
        {L_JAVASCRIPT, ".md", "README.md", "JAVASCRIPT", "javascript"},
    };
    expectLanguages(cases);
}

// Search results, the error list and escape sequences are the editor's own views, not languages.
bool isDeliberatelyText(int languageType)
{
    // L_USER is here because a user-defined language doesn't say which language it is; the file
    // name and extension have to tell.
    return languageType == L_USER || languageType == L_SEARCHRESULT || languageType == L_ERRORLIST ||
           languageType == L_ESCSEQ;
}

TEST(LanguageTable, EveryLanguageTypeOfTheEditorHasOneRowOrIsDeliberatelyText)
{
    // L_TEXT is left out of the range because it is the type under which the file decides, not a
    // language with a row. The last type, L_ESCSEQ, is included and expected to have no row.
    for (int type = L_TEXT + 1; type <= L_ESCSEQ; ++type) {
        // Counts rows rather than entries: a type repeated within one row counts once, while a
        // type in two rows gives 2 and fails.
        const auto rows = std::ranges::count_if(languageTable(), [type](const Language& language) {
            return std::ranges::count(language.languageTypes, type) > 0;
        });
        EXPECT_EQ(rows, isDeliberatelyText(type) ? 0 : 1) << type;
    }
    // The loop above can't see a type outside its range, so the entries themselves are checked
    // too. L_TEXT is allowed in a row's list.
    for (const Language& language : languageTable())
        for (const LangType type : language.languageTypes)
            EXPECT_TRUE(type >= L_TEXT && type < L_ESCSEQ) << language.name;
}

// The empty check is needed because all_of is true for an empty text.
bool isName(std::string_view name)
{
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        // Besides letters and digits only the signs of names such as C++, F#, ASN.1 and
        // OBJECTIVE-C are allowed. Changing case leaves them as they are.
        return (c >= 'A' && c <= 'Z') || isAsciiDigit(c) ||
               std::string_view("+#.-").find(c) != std::string_view::npos;
    });
}

// Stricter than isName: no signs and no capitals, so C++ has the key cpp and C# has csharp. The
// key is also the picture's file name in the asset pack, without its ending.
bool isKey(std::string_view key)
{
    return !key.empty() &&
           std::ranges::all_of(key, [](char c) { return (c >= 'a' && c <= 'z') || isAsciiDigit(c); });
}

TEST(LanguageTable, NamesAndKeysAreWellFormedAndEachLanguageHasItsOwn)
{
    std::set<std::string_view> names, keys;
    for (const Language& language : languageTable()) {
        // Upper-case ASCII, so that %(lang), %(Lang) and %(LANG) are made by changing case.
        EXPECT_TRUE(isName(language.name)) << language.name;
        EXPECT_TRUE(isKey(language.imageKey)) << language.imageKey;
        // insert reports false in second when the value was there already, which makes a shared
        // name or key fail at the later of the two rows.
        EXPECT_TRUE(names.insert(language.name).second) << language.name;
        EXPECT_TRUE(keys.insert(language.imageKey).second) << language.imageKey;
    }
    // A row called TEXT couldn't be told from the answer for an unknown file. The key favicon
    // isn't barred in the same way, because the RESOURCE row uses it as well.
    EXPECT_FALSE(names.contains("TEXT")) << "TEXT is what no row names";
    EXPECT_FALSE(keys.contains("idle")) << "the idle status has its own picture";
}

// Splits a list at single spaces and keeps empty entries on purpose: a doubled or trailing space
// yields an empty view, which the checks on the entries then report. The views point into the
// list's own storage.
std::vector<std::string_view> entries(std::string_view list)
{
    std::vector<std::string_view> result;
    // An empty list has to be stopped here, or start 0 <= size 0 would yield one empty entry. For
    // ".c .h" the starts are 0 and 3; the second find reaches the end, min turns npos into 5, and
    // start becomes 6, past the size.
    for (std::size_t start = 0; start <= list.size() && !list.empty();) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        result.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Matching ignores ASCII case, so two entries that differ only in case are one entry for the
// ownership check.
std::string lowered(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), asciiLower<char>);
    return result;
}

TEST(LanguageTable, EveryExtensionAndFileNameLeadsToItsOwnLanguageAndToNoOther)
{
    // Extensions and file names share this map, so an entry such as .zshrc may stand in one of the
    // two lists but not in both, not even within one language.
    std::map<std::string, std::string_view> owners;
    const auto claim = [&owners](std::string_view entry, const Language& language) {
        // emplace leaves an existing owner in place, so on a clash owner still points to the first
        // language and the message can name both.
        const auto [owner, fresh] = owners.emplace(lowered(entry), language.name);
        EXPECT_TRUE(fresh) << entry << " is " << owner->second << " and " << language.name;
    };
    for (const Language& language : languageTable()) {
        const LanguageImage own{std::string(language.name), std::string(language.imageKey)};
        for (const std::string_view extension : entries(language.extensions)) {
            // A lone dot or a missing dot fails here, as does an empty entry left by a stray
            // space.
            EXPECT_TRUE(extension.size() > 1 && extension.front() == '.')
                << language.name << ": " << extension;
            // L_TEXT leaves the choice to the file, and the file name is looked up before the
            // extension; x is there as a name that no row should list.
            EXPECT_EQ(languageImageFor(L_TEXT, extension, "x"), own) << extension;
            claim(extension, language);
        }
        for (const std::string_view fileName : entries(language.fileNames)) {
            EXPECT_FALSE(fileName.empty()) << language.name;
            // L_USER here and L_TEXT above, so both types that leave the choice to the file are
            // used. The empty extension makes the name decide alone.
            EXPECT_EQ(languageImageFor(L_USER, "", fileName), own) << fileName;
            claim(fileName, language);
        }
    }
}

TEST(LanguageTable, EveryNameTakesTheArticleItIsSpokenWith)
{
    // The sound counts, not the letter: SQL and SCSS are spelt out and begin with a vowel sound,
    // CSS doesn't, and LATEX is spoken as a word.
    const std::pair<std::string_view, std::string_view> tricky[] = {
        {"HTML", "an"},        {"PYTHON", "a"},    {"SQL", "an"},       {"MSSQL", "an"},
        {"XML", "an"},         {"YAML", "a"},      {"R", "an"},         {"C", "a"},
        {"C++", "a"},          {"F#", "an"},       {"CSS", "a"},        {"SCSS", "an"},
        {"OBJECTIVE-C", "an"}, {"S-RECORD", "an"}, {"ASN.1", "an"},     {"NFO", "an"},
        {"INI", "an"},         {"HCL", "an"},      {"HLSL", "an"},      {"GLSL", "a"},
        {"LLVM", "an"},        {"MDX", "an"},      {"NGINX", "an"},     {"JSON", "a"},
        {"JSX", "a"},          {"VUE", "a"},       {"ZSH", "a"},        {"LATEX", "a"},
        {"OCAML", "an"},       {"ERLANG", "an"},   {"NNCRONTAB", "an"}, {"EDITORCONFIG", "an"},

    };
    std::map<std::string_view, std::string_view> articles;
    for (const Language& language : languageTable()) {
        EXPECT_TRUE(language.article == "a" || language.article == "an") << language.name;
        // Collected by name first, so that the list above can be checked in its own order.
        articles[language.name] = language.article;
    }
    // operator[] adds an empty article for a name the table lacks, so a renamed or removed
    // language fails here too instead of being passed over.
    for (const auto& [name, article] : tricky)
        EXPECT_EQ(articles[name], article) << name;

    // These go through languageImageFor, to show that the article travels with the name: the type
    // decides in the first, the extension in the second, the whole file name in the third, and the
    // last falls back to TEXT.
    EXPECT_EQ(languageImageFor(L_HTML, ".md").article, "an");
    EXPECT_EQ(languageImageFor(L_TEXT, ".fs").article, "an");
    EXPECT_EQ(languageImageFor(L_USER, "", "Dockerfile").article, "a");
    EXPECT_EQ(languageImageFor(L_TEXT, ".xyz").article, "a") << "a TEXT";
}

TEST(LanguageTable, EachRefinedTypeIsAnotherLanguagesAndGivesWayToTheRowsFiles)
{
    for (const Language& language : languageTable()) {
        const LanguageImage own{std::string(language.name), std::string(language.imageKey)};
        for (const LangType type : language.refinedTypes) {
            // L_TEXT in this list refines nothing, since under it the file decides anyway.
            if (type == L_TEXT)
                continue;
            // A row that already owns the type would have nothing to give way to.
            EXPECT_EQ(std::ranges::count(language.languageTypes, type), 0) << language.name;
            // With an empty extension and no file name the type answers alone, so this shows that
            // another row does own it.
            EXPECT_NE(languageImageFor(type, "").name, "TEXT") << language.name << " refines " << type;
            // Refining works only through a file entry; without one the row could never win over
            // the type's owner.
            EXPECT_FALSE(language.extensions.empty() && language.fileNames.empty()) << language.name;
            // Each entry must win under each refined type: .vue, for instance, has to give VUE
            // under L_HTML just as it does under L_TEXT.
            for (const std::string_view extension : entries(language.extensions))
                EXPECT_EQ(languageImageFor(type, extension, "x"), own) << extension << " as " << type;
            for (const std::string_view fileName : entries(language.fileNames))
                EXPECT_EQ(languageImageFor(type, "", fileName), own) << fileName << " as " << type;
        }
    }
}

} // namespace
} // namespace quillcast
