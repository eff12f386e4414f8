/*
 * Decides which language name, picture key and article stand for the current buffer.
 * lookupLanguageImage asks the host for its language type and hands it on to languageImageFor,
 * which searches one constant table up to three times: by type, by whole file name and by
 * extension. The type's row normally wins; the file's row wins if the type has no row or is among
 * the types that the file's row refines. Rows without a language type can be reached only through
 * the file. The searches share no changing state, so for the same three inputs the answer is the
 * same.
 */
#include "editor/language_image.h"

#include "host/host.h"
#include "util/ascii.h"

#include <algorithm>

namespace quillcast {
namespace {

// scripts/build-discord-assets.mjs draws a picture for every key it reads here: each row
// starts with its name and key.
constexpr Language languages[] = {
    {"PHP", "php", "a", {L_PHP}, "", ""},
    {"C", "c", "a", {L_C}, "", ""},
    {"C++", "cpp", "a", {L_CPP}, "", ""},
    {"C#", "csharp", "a", {L_CS}, "", ""},
    {"OBJECTIVE-C", "objectivec", "an", {L_OBJC}, "", ""},
    {"JAVA", "java", "a", {L_JAVA}, "", ""},
    {"RESOURCE", "favicon", "a", {L_RC}, "", ""},
    {"HTML", "html", "an", {L_HTML}, "", ""},
    {"XML", "xml", "an", {L_XML}, "", ""},
    {"BATCH", "cmd", "a", {L_BATCH, L_BASH}, "", ""},
    {"SQL", "sql", "an", {L_SQL}, "", ""},
    {"VISUALBASIC", "visualbasic", "a", {L_VB}, "", ""},
    {"JAVASCRIPT", "javascript", "a", {L_JS, L_JAVASCRIPT}, "", ""},
    {"CSS", "css", "a", {L_CSS}, "", ""},
    {"PERL", "perl", "a", {L_PERL}, "", ""},
    {"PYTHON", "python", "a", {L_PYTHON}, "", ""},
    {"LUA", "lua", "a", {L_LUA}, "", ""},
    {"FORTRAN", "fortran", "a", {L_FORTRAN, L_FORTRAN_77}, "", ""},
    {"LISP", "lisp", "a", {L_LISP}, "", ""},
    {"ASSEMBLY", "assembly", "an", {L_ASM}, "", ""},
    {"PROPERTIES", "properties", "a", {L_PROPS}, "", ""},
    {"RUBY", "ruby", "a", {L_RUBY}, "", "Gemfile Rakefile Podfile Brewfile Vagrantfile"},
    {"MATLAB", "matlab", "a", {L_MATLAB}, "", ""},
    {"HASKELL", "haskell", "a", {L_HASKELL}, "", ""},
    {"CMAKE", "cmake", "a", {L_CMAKE}, "", "CMakeLists.txt"},
    {"YAML", "yaml", "a", {L_YAML}, "", ".clang-format .clang-tidy"},
    {"R", "r", "an", {L_R}, "", ""},
    {"COFFEESCRIPT", "coffeescript", "a", {L_COFFEESCRIPT}, "", ""},
    {"JSON", "json", "a", {L_JSON}, ".jsonc .jsonl .geojson", ""},
    {"SWIFT", "swift", "a", {L_SWIFT}, "", ""},
    {"ERLANG", "erlang", "an", {L_ERLANG}, "", ""},
    {"RUST", "rust", "a", {L_RUST}, "", ""},
    {"GIT", "git", "a", {}, ".gitignore", ".gitattributes .gitmodules .gitconfig"},
    {"MARKDOWN", "markdown", "a", {}, ".md .markdown", ""},
    {"TYPESCRIPT", "typescript", "a", {L_TYPESCRIPT}, ".ts .tsx", "", {L_JS, L_JAVASCRIPT}},

    // The rest of the editor's own languages.
    {"MAKEFILE", "makefile", "a", {L_MAKEFILE}, ".mk .mak", "Makefile GNUmakefile"},
    {"PASCAL", "pascal", "a", {L_PASCAL}, "", ""},
    {"INI", "ini", "an", {L_INI}, "", ""},
    {"NFO", "nfo", "an", {L_ASCII}, "", ""},
    {"ASP", "asp", "an", {L_ASP}, "", ""},
    {"TEX", "tex", "a", {L_TEX}, "", ""},
    {"ACTIONSCRIPT", "actionscript", "an", {L_FLASH}, "", ""},
    {"NSIS", "nsis", "an", {L_NSIS}, "", ""},
    {"TCL", "tcl", "a", {L_TCL}, "", ""},
    {"SCHEME", "scheme", "a", {L_SCHEME}, "", ""},
    {"DIFF", "diff", "a", {L_DIFF}, "", ""},
    {"POSTSCRIPT", "postscript", "a", {L_PS}, "", ""},
    {"SMALLTALK", "smalltalk", "a", {L_SMALLTALK}, "", ""},
    {"VHDL", "vhdl", "a", {L_VHDL}, "", ""},
    {"KIXTART", "kixtart", "a", {L_KIX}, "", ""},
    {"AUTOIT", "autoit", "an", {L_AU3}, "", ""},
    {"OCAML", "ocaml", "an", {L_CAML}, "", ""},
    {"ADA", "ada", "an", {L_ADA}, "", ""},
    {"VERILOG", "verilog", "a", {L_VERILOG}, "", ""},
    {"INNOSETUP", "innosetup", "an", {L_INNO}, "", ""},
    {"COBOL", "cobol", "a", {L_COBOL}, "", ""},
    {"GUI4CLI", "gui4cli", "a", {L_GUI4CLI}, "", ""},
    {"D", "d", "a", {L_D}, "", ""},
    {"POWERSHELL", "powershell", "a", {L_POWERSHELL}, "", ""},
    {"JSP", "jsp", "a", {L_JSP}, "", ""},
    {"BAANC", "baanc", "a", {L_BAANC}, "", ""},
    {"S-RECORD", "srecord", "an", {L_SREC}, "", ""},
    {"INTELHEX", "intelhex", "an", {L_IHEX}, "", ""},
    {"TEKTRONIXHEX", "tektronixhex", "a", {L_TEHEX}, "", ""},
    {"ASN.1", "asn1", "an", {L_ASN1}, "", ""},
    {"AVISYNTH", "avisynth", "an", {L_AVS}, "", ""},
    {"BLITZBASIC", "blitzbasic", "a", {L_BLITZBASIC}, "", ""},
    {"PUREBASIC", "purebasic", "a", {L_PUREBASIC}, "", ""},
    {"FREEBASIC", "freebasic", "a", {L_FREEBASIC}, "", ""},
    {"CSOUND", "csound", "a", {L_CSOUND}, "", ""},
    {"ESCRIPT", "escript", "an", {L_ESCRIPT}, "", ""},
    {"FORTH", "forth", "a", {L_FORTH}, "", ""},
    {"LATEX", "latex", "a", {L_LATEX}, "", ""},
    {"MMIXAL", "mmixal", "an", {L_MMIXAL}, "", ""},
    {"NIM", "nim", "a", {L_NIM}, "", ""},
    {"NNCRONTAB", "nncrontab", "an", {L_NNCRONTAB}, "", ""},
    {"OSCRIPT", "oscript", "an", {L_OSCRIPT}, "", ""},
    {"REBOL", "rebol", "a", {L_REBOL}, "", ""},
    {"REGISTRY", "registry", "a", {L_REGISTRY}, "", ""},
    {"SPICE", "spice", "a", {L_SPICE}, "", ""},
    {"TXT2TAGS", "txt2tags", "a", {L_TXT2TAGS}, "", ""},
    {"VISUALPROLOG", "visualprolog", "a", {L_VISUALPROLOG}, "", ""},
    {"JSON5", "json5", "a", {L_JSON5}, "", ""},
    {"MSSQL", "mssql", "an", {L_MSSQL}, "", ""},
    {"GDSCRIPT", "gdscript", "a", {L_GDSCRIPT}, "", ""},
    {"HOLLYWOOD", "hollywood", "a", {L_HOLLYWOOD}, "", ""},
    {"GO", "go", "a", {L_GOLANG}, "", "go.mod"},
    {"RAKU", "raku", "a", {L_RAKU}, "", ""},
    {"TOML", "toml", "a", {L_TOML}, "", "Pipfile"},
    {"SAS", "sas", "a", {L_SAS}, "", ""},

    // Languages the editor has no lexer for: it shows them as plain text or with a
    // user-defined language, and the file tells.
    {"KOTLIN", "kotlin", "a", {}, ".kt .kts", ""},
    {"DART", "dart", "a", {}, ".dart", ""},
    {"SCALA", "scala", "a", {}, ".scala .sc", ""},
    {"VUE", "vue", "a", {}, ".vue", "", {L_HTML, L_JS, L_JAVASCRIPT}},
    {"SVELTE", "svelte", "a", {}, ".svelte", "", {L_HTML, L_JS, L_JAVASCRIPT}},
    {"ZIG", "zig", "a", {}, ".zig .zon", ""},
    {"ELIXIR", "elixir", "an", {}, ".ex .exs", ""},
    {"CLOJURE", "clojure", "a", {}, ".clj .cljc .edn", "", {L_LISP}},
    {"CLOJURESCRIPT", "clojurescript", "a", {}, ".cljs", "", {L_LISP}},
    {"F#", "fsharp", "an", {}, ".fs .fsi .fsx", ""},
    {"JULIA", "julia", "a", {}, ".jl", ""},
    {"DOCKERFILE", "dockerfile", "a", {}, ".dockerfile", "Dockerfile Containerfile"},
    {"TERRAFORM", "terraform", "a", {}, ".tf .tfvars", ""},
    {"HCL", "hcl", "an", {}, ".hcl", ""},
    {"BICEP", "bicep", "a", {}, ".bicep", ""},
    {"GRAPHQL", "graphql", "a", {}, ".graphql .gql", ""},
    {"PROTOBUF", "protobuf", "a", {}, ".proto", ""},
    {"SCSS", "scss", "an", {}, ".scss", "", {L_CSS}},
    {"SASS", "sass", "a", {}, ".sass", "", {L_CSS}},
    {"LESS", "less", "a", {}, ".less", "", {L_CSS}},
    {"STYLUS", "stylus", "a", {}, ".styl", "", {L_CSS}},
    {"POSTCSS", "postcss", "a", {}, ".pcss .postcss", "", {L_CSS}},
    {"JSX", "jsx", "a", {}, ".jsx", "", {L_JS, L_JAVASCRIPT}},
    {"GRADLE", "gradle", "a", {}, ".gradle", ""},
    {"GROOVY", "groovy", "a", {}, ".groovy .gvy", ""},
    {"JENKINS", "jenkins", "a", {}, ".jenkinsfile", "Jenkinsfile"},
    {"NIX", "nix", "a", {}, ".nix", ""},
    {"SOLIDITY", "solidity", "a", {}, ".sol", ""},
    {"ELM", "elm", "an", {}, ".elm", ""},
    {"CRYSTAL", "crystal", "a", {}, ".cr", ""},
    {"PURESCRIPT", "purescript", "a", {}, ".purs", ""},
    {"RACKET", "racket", "a", {}, ".rkt", "", {L_SCHEME, L_LISP}},
    {"REASON", "reason", "a", {}, ".re .rei", "", {L_CAML}},
    {"HANDLEBARS", "handlebars", "a", {}, ".hbs .handlebars", "", {L_HTML}},
    {"MUSTACHE", "mustache", "a", {}, ".mustache", "", {L_HTML}},
    {"PUG", "pug", "a", {}, ".pug .jade", ""},
    {"LIQUID", "liquid", "a", {}, ".liquid", "", {L_HTML}},
    {"TWIG", "twig", "a", {}, ".twig", "", {L_HTML}},
    {"JINJA", "jinja", "a", {}, ".j2 .jinja .jinja2", "", {L_HTML}},
    {"HAML", "haml", "a", {}, ".haml", ""},
    {"RAZOR", "razor", "a", {}, ".cshtml .razor", "", {L_HTML}},
    {"ASTRO", "astro", "an", {}, ".astro", "", {L_HTML, L_JS, L_JAVASCRIPT}},
    {"MDX", "mdx", "an", {}, ".mdx", ""},
    {"RESTRUCTUREDTEXT", "restructuredtext", "a", {}, ".rst", ""},
    {"ASCIIDOC", "asciidoc", "an", {}, ".adoc .asciidoc", ""},
    {"CSV", "csv", "a", {}, ".csv", ""},
    {"BIBTEX", "bibtex", "a", {}, ".bib", ""},
    {"TYPST", "typst", "a", {}, ".typ", ""},
    {"CUDA", "cuda", "a", {}, ".cu .cuh", "", {L_C, L_CPP}},
    {"GLSL", "glsl", "a", {}, ".glsl .vert .frag", ""},
    {"HLSL", "hlsl", "an", {}, ".hlsl .hlsli", ""},
    {"WGSL", "wgsl", "a", {}, ".wgsl", ""},
    {"ARDUINO", "arduino", "an", {}, ".ino", "", {L_C, L_CPP}},
    {"PROCESSING", "processing", "a", {}, ".pde", ""},
    {"WEBASSEMBLY", "webassembly", "a", {}, ".wat .wast", ""},
    {"LLVM", "llvm", "an", {}, ".ll", ""},
    {"GLEAM", "gleam", "a", {}, ".gleam", ""},
    {"VIM", "vim", "a", {}, ".vim", ".vimrc _vimrc .gvimrc _gvimrc"},
    {"APACHE", "apache", "an", {}, "", ".htaccess httpd.conf"},
    {"NGINX", "nginx", "an", {}, "", "nginx.conf"},
    {"DOTENV", "dotenv", "a", {}, ".env", ""},
    {"EDITORCONFIG", "editorconfig", "an", {}, "", ".editorconfig", {L_INI}},
    {"BAZEL", "bazel", "a", {}, ".bzl .bazel", "", {L_PYTHON}},
    {"AWK", "awk", "an", {}, ".awk", ""},
    {"FISH", "fish", "a", {}, ".fish", ""},
    {"ZSH", "zsh", "a", {}, ".zsh", ".zshrc .zprofile .zshenv", {L_BASH}},
    {"HAXE", "haxe", "a", {}, ".hx", ""},
    {"VALA", "vala", "a", {}, ".vala .vapi", ""},
    {"PRISMA", "prisma", "a", {}, ".prisma", ""},
    {"JUPYTER", "jupyter", "a", {}, ".ipynb", "", {L_JSON}},
    {"GHERKIN", "gherkin", "a", {}, ".feature", ""},
    {"PLANTUML", "plantuml", "a", {}, ".puml .plantuml", ""},
    {"MERMAID", "mermaid", "a", {}, ".mmd .mermaid", ""},
    {"GRAPHVIZ", "graphviz", "a", {}, ".dot .gv", ""},
    {"WOLFRAM", "wolfram", "a", {}, ".wl .wls .nb", ""},
    {"QML", "qml", "a", {}, ".qml", ""},
    {"AUTOHOTKEY", "autohotkey", "an", {}, ".ahk", ""},
    {"APPLESCRIPT", "applescript", "an", {}, ".applescript", ""},
    {"EMACSLISP", "emacslisp", "an", {}, ".el", "", {L_LISP}},
    {"MESON", "meson", "a", {}, "", "meson.build meson_options.txt"},
    {"NINJA", "ninja", "a", {}, ".ninja", ""},
    {"CYTHON", "cython", "a", {}, ".pyx .pxd", "", {L_PYTHON}},
};

// Tells whether item is one of the words in a space-separated list. Whole words are compared, so
// ".kt" does not match ".kts". An empty list holds nothing, not even an empty item, and an item
// with a space in it can never match, since the words are split at spaces.
bool listHolds(std::string_view list, std::string_view item) noexcept
{
    while (!list.empty()) {
        // The last word has no space after it: find then gives npos, which min turns into the end
        // of the list. For ".kt .kts" and the item ".kts", end is 3 and ".kt" fails; the remaining
        // ".kts" gives end 4 and matches.
        const std::size_t end = std::min(list.find(' '), list.size());
        if (equalsIgnoringAsciiCase(list.substr(0, end), item))
            return true;
        // Drops the word and its space. After the last word end + 1 lies one past the size, and
        // remove_prefix is undefined beyond the size, hence the min; the list is then empty and
        // the loop ends.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// Gives the first row that passes the test, or null. If two rows list the same type, name or
// extension, the earlier one wins, so a new row's place in the table can matter. The pointer
// refers to the constant table and stays valid for the whole run. As the function is noexcept, a
// test that throws would end the program.
template <typename Test> const Language* findLanguage(Test test) noexcept
{
    const auto found = std::ranges::find_if(languages, test);
    return found == std::ranges::end(languages) ? nullptr : &*found;
}

} // namespace

// The span views the table itself, in the order it is searched, and needs no lifetime care from
// the caller.
std::span<const Language> languageTable() noexcept
{
    return languages;
}

LanguageImage languageImageFor(int languageType, std::string_view extension, std::string_view fileName)
{
    // L_TEXT has to be ruled out before counting, because it also fills the unused places of
    // languageTypes and refinedTypes. The PHP row holds L_PHP and then L_TEXT; without this check
    // each plain text file would count as PHP and its name and extension would lose their say.
    const auto holdsType = [languageType](std::span<const LangType> types) {
        return languageType != L_TEXT && std::ranges::count(types, languageType) > 0;
    };
    // Null for plain text, for L_USER, which is in no row, and for the numbers of plug-in lexers
    // from L_EXTERNAL on. In these cases the file alone decides.
    const Language* byType =
        findLanguage([&holdsType](const Language& language) { return holdsType(language.languageTypes); });
    // The whole name is tried before the extension because it is the more exact sign:
    // "CMakeLists.txt" gives CMAKE, though its ".txt" is in no row. The default empty fileName
    // matches nothing, so the search goes on to the extension.
    const Language* byFile = findLanguage(
        [fileName](const Language& language) { return listHolds(language.fileNames, fileName); });
    // Reached only without a match by name. A row found by name is kept even if its refined types
    // then fail to match; the extension gets no second chance.
    if (byFile == nullptr)
        byFile = findLanguage(
            [extension](const Language& language) { return listHolds(language.extensions, extension); });

    // A type chosen by the host or the user stands unless the file's row names it as less precise.
    // A ".jsx" file typed L_JS gives JAVASCRIPT by type and JSX by file; JSX refines L_JS, so JSX
    // wins. The same file typed L_PYTHON stays PYTHON, as JSX does not refine that type.
    const Language* found = byType;
    // With no row by type, byFile is taken even when it is null, which the next check handles. In
    // the other branch byFile must be tested before its refinedTypes are read.
    if (byType == nullptr || (byFile != nullptr && holdsType(byFile->refinedTypes)))
        found = byFile;
    // Neither type nor file has a row. The article is set here too, since setLanguageVariables
    // puts it before the name: "a text".
    if (found == nullptr)
        return {"TEXT", "favicon", "a"};
    // The strings are copied, so the caller owns its result and may change it apart from the
    // table.
    return {std::string(found->name), std::string(found->imageKey), std::string(found->article)};
}

// Throws a UserFacingError through NppSendMessage if called off the thread that owns the host's
// window. Both arguments describe the file of the current buffer, the one whose type the host
// reports; those of another file would mix two files in one answer.
LanguageImage lookupLanguageImage(std::string_view extension, std::string_view fileName)
{
    // Starts as plain text, so if the host writes nothing, the file's name and extension decide.
    int languageType = L_TEXT;
    // The host writes the type through the pointer in lParam, not into the reply. The address of a
    // local is enough because the message is answered before the call returns.
    NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLangType, 0,
                   reinterpret_cast<LPARAM>(&languageType));
    return languageImageFor(languageType, extension, fileName);
}

} // namespace quillcast
