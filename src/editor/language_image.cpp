#include "editor/language_image.h"

#include "host/host.h"
#include "util/ascii.h"

#include <algorithm>

namespace quillcast {
namespace {

// scripts/build-discord-assets.mjs draws a picture for every key it reads here: each row
// starts with its name and key.
constexpr Language languages[] = {
    {"PHP", "php", {L_PHP}, "", ""},
    {"C", "c", {L_C}, "", ""},
    {"C++", "cpp", {L_CPP}, "", ""},
    {"C#", "csharp", {L_CS}, "", ""},
    {"OBJECTIVE-C", "objectivec", {L_OBJC}, "", ""},
    {"JAVA", "java", {L_JAVA}, "", ""},
    {"RESOURCE", "favicon", {L_RC}, "", ""},
    {"HTML", "html", {L_HTML}, "", ""},
    {"XML", "xml", {L_XML}, "", ""},
    {"BATCH", "cmd", {L_BATCH, L_BASH}, "", ""},
    {"SQL", "sql", {L_SQL}, "", ""},
    {"VISUALBASIC", "visualbasic", {L_VB}, "", ""},
    {"JAVASCRIPT", "javascript", {L_JS, L_JAVASCRIPT}, "", ""},
    {"CSS", "css", {L_CSS}, "", ""},
    {"PERL", "perl", {L_PERL}, "", ""},
    {"PYTHON", "python", {L_PYTHON}, "", ""},
    {"LUA", "lua", {L_LUA}, "", ""},
    {"FORTRAN", "fortran", {L_FORTRAN, L_FORTRAN_77}, "", ""},
    {"LISP", "lisp", {L_LISP}, "", ""},
    {"ASSEMBLY", "assembly", {L_ASM}, "", ""},
    {"PROPERTIES", "properties", {L_PROPS}, "", ""},
    {"RUBY", "ruby", {L_RUBY}, "", "Gemfile Rakefile Podfile Brewfile Vagrantfile"},
    {"MATLAB", "matlab", {L_MATLAB}, "", ""},
    {"HASKELL", "haskell", {L_HASKELL}, "", ""},
    {"CMAKE", "cmake", {L_CMAKE}, "", "CMakeLists.txt"},
    {"YAML", "yaml", {L_YAML}, "", ".clang-format .clang-tidy"},
    {"R", "r", {L_R}, "", ""},
    {"COFFEESCRIPT", "coffeescript", {L_COFFEESCRIPT}, "", ""},
    {"JSON", "json", {L_JSON}, ".jsonc .jsonl .geojson", ""},
    {"SWIFT", "swift", {L_SWIFT}, "", ""},
    {"ERLANG", "erlang", {L_ERLANG}, "", ""},
    {"RUST", "rust", {L_RUST}, "", ""},
    {"GIT", "git", {}, ".gitignore", ".gitattributes .gitmodules .gitconfig"},
    {"MARKDOWN", "markdown", {}, ".md .markdown", ""},
    {"TYPESCRIPT", "typescript", {L_TYPESCRIPT}, ".ts .tsx", ""},

    // The rest of the editor's own languages.
    {"MAKEFILE", "makefile", {L_MAKEFILE}, ".mk .mak", "Makefile GNUmakefile"},
    {"PASCAL", "pascal", {L_PASCAL}, "", ""},
    {"INI", "ini", {L_INI}, "", ""},
    {"NFO", "nfo", {L_ASCII}, "", ""},
    {"ASP", "asp", {L_ASP}, "", ""},
    {"TEX", "tex", {L_TEX}, "", ""},
    {"ACTIONSCRIPT", "actionscript", {L_FLASH}, "", ""},
    {"NSIS", "nsis", {L_NSIS}, "", ""},
    {"TCL", "tcl", {L_TCL}, "", ""},
    {"SCHEME", "scheme", {L_SCHEME}, "", ""},
    {"DIFF", "diff", {L_DIFF}, "", ""},
    {"POSTSCRIPT", "postscript", {L_PS}, "", ""},
    {"SMALLTALK", "smalltalk", {L_SMALLTALK}, "", ""},
    {"VHDL", "vhdl", {L_VHDL}, "", ""},
    {"KIXTART", "kixtart", {L_KIX}, "", ""},
    {"AUTOIT", "autoit", {L_AU3}, "", ""},
    {"OCAML", "ocaml", {L_CAML}, "", ""},
    {"ADA", "ada", {L_ADA}, "", ""},
    {"VERILOG", "verilog", {L_VERILOG}, "", ""},
    {"INNOSETUP", "innosetup", {L_INNO}, "", ""},
    {"COBOL", "cobol", {L_COBOL}, "", ""},
    {"GUI4CLI", "gui4cli", {L_GUI4CLI}, "", ""},
    {"D", "d", {L_D}, "", ""},
    {"POWERSHELL", "powershell", {L_POWERSHELL}, "", ""},
    {"JSP", "jsp", {L_JSP}, "", ""},
    {"BAANC", "baanc", {L_BAANC}, "", ""},
    {"S-RECORD", "srecord", {L_SREC}, "", ""},
    {"INTELHEX", "intelhex", {L_IHEX}, "", ""},
    {"TEKTRONIXHEX", "tektronixhex", {L_TEHEX}, "", ""},
    {"ASN.1", "asn1", {L_ASN1}, "", ""},
    {"AVISYNTH", "avisynth", {L_AVS}, "", ""},
    {"BLITZBASIC", "blitzbasic", {L_BLITZBASIC}, "", ""},
    {"PUREBASIC", "purebasic", {L_PUREBASIC}, "", ""},
    {"FREEBASIC", "freebasic", {L_FREEBASIC}, "", ""},
    {"CSOUND", "csound", {L_CSOUND}, "", ""},
    {"ESCRIPT", "escript", {L_ESCRIPT}, "", ""},
    {"FORTH", "forth", {L_FORTH}, "", ""},
    {"LATEX", "latex", {L_LATEX}, "", ""},
    {"MMIXAL", "mmixal", {L_MMIXAL}, "", ""},
    {"NIM", "nim", {L_NIM}, "", ""},
    {"NNCRONTAB", "nncrontab", {L_NNCRONTAB}, "", ""},
    {"OSCRIPT", "oscript", {L_OSCRIPT}, "", ""},
    {"REBOL", "rebol", {L_REBOL}, "", ""},
    {"REGISTRY", "registry", {L_REGISTRY}, "", ""},
    {"SPICE", "spice", {L_SPICE}, "", ""},
    {"TXT2TAGS", "txt2tags", {L_TXT2TAGS}, "", ""},
    {"VISUALPROLOG", "visualprolog", {L_VISUALPROLOG}, "", ""},
    {"JSON5", "json5", {L_JSON5}, "", ""},
    {"MSSQL", "mssql", {L_MSSQL}, "", ""},
    {"GDSCRIPT", "gdscript", {L_GDSCRIPT}, "", ""},
    {"HOLLYWOOD", "hollywood", {L_HOLLYWOOD}, "", ""},
    {"GO", "go", {L_GOLANG}, "", "go.mod"},
    {"RAKU", "raku", {L_RAKU}, "", ""},
    {"TOML", "toml", {L_TOML}, "", "Pipfile"},
    {"SAS", "sas", {L_SAS}, "", ""},

    // Languages the editor has no lexer for: it shows them as plain text or with a
    // user-defined language, and the file tells.
    {"KOTLIN", "kotlin", {}, ".kt .kts", ""},
    {"DART", "dart", {}, ".dart", ""},
    {"SCALA", "scala", {}, ".scala .sc", ""},
    {"VUE", "vue", {}, ".vue", ""},
    {"SVELTE", "svelte", {}, ".svelte", ""},
    {"ZIG", "zig", {}, ".zig .zon", ""},
    {"ELIXIR", "elixir", {}, ".ex .exs", ""},
    {"CLOJURE", "clojure", {}, ".clj .cljc .edn", ""},
    {"CLOJURESCRIPT", "clojurescript", {}, ".cljs", ""},
    {"F#", "fsharp", {}, ".fs .fsi .fsx", ""},
    {"JULIA", "julia", {}, ".jl", ""},
    {"DOCKERFILE", "dockerfile", {}, ".dockerfile", "Dockerfile Containerfile"},
    {"TERRAFORM", "terraform", {}, ".tf .tfvars", ""},
    {"HCL", "hcl", {}, ".hcl", ""},
    {"BICEP", "bicep", {}, ".bicep", ""},
    {"GRAPHQL", "graphql", {}, ".graphql .gql", ""},
    {"PROTOBUF", "protobuf", {}, ".proto", ""},
    {"SCSS", "scss", {}, ".scss", ""},
    {"SASS", "sass", {}, ".sass", ""},
    {"LESS", "less", {}, ".less", ""},
    {"STYLUS", "stylus", {}, ".styl", ""},
    {"POSTCSS", "postcss", {}, ".pcss .postcss", ""},
    {"JSX", "jsx", {}, ".jsx", ""},
    {"GRADLE", "gradle", {}, ".gradle", ""},
    {"GROOVY", "groovy", {}, ".groovy .gvy", ""},
    {"JENKINS", "jenkins", {}, ".jenkinsfile", "Jenkinsfile"},
    {"NIX", "nix", {}, ".nix", ""},
    {"SOLIDITY", "solidity", {}, ".sol", ""},
    {"ELM", "elm", {}, ".elm", ""},
    {"CRYSTAL", "crystal", {}, ".cr", ""},
    {"PURESCRIPT", "purescript", {}, ".purs", ""},
    {"RACKET", "racket", {}, ".rkt", ""},
    {"REASON", "reason", {}, ".re .rei", ""},
    {"HANDLEBARS", "handlebars", {}, ".hbs .handlebars", ""},
    {"MUSTACHE", "mustache", {}, ".mustache", ""},
    {"PUG", "pug", {}, ".pug .jade", ""},
    {"LIQUID", "liquid", {}, ".liquid", ""},
    {"TWIG", "twig", {}, ".twig", ""},
    {"JINJA", "jinja", {}, ".j2 .jinja .jinja2", ""},
    {"HAML", "haml", {}, ".haml", ""},
    {"RAZOR", "razor", {}, ".cshtml .razor", ""},
    {"ASTRO", "astro", {}, ".astro", ""},
    {"MDX", "mdx", {}, ".mdx", ""},
    {"RESTRUCTUREDTEXT", "restructuredtext", {}, ".rst", ""},
    {"ASCIIDOC", "asciidoc", {}, ".adoc .asciidoc", ""},
    {"CSV", "csv", {}, ".csv", ""},
    {"BIBTEX", "bibtex", {}, ".bib", ""},
    {"TYPST", "typst", {}, ".typ", ""},
    {"CUDA", "cuda", {}, ".cu .cuh", ""},
    {"GLSL", "glsl", {}, ".glsl .vert .frag", ""},
    {"HLSL", "hlsl", {}, ".hlsl .hlsli", ""},
    {"WGSL", "wgsl", {}, ".wgsl", ""},
    {"ARDUINO", "arduino", {}, ".ino", ""},
    {"PROCESSING", "processing", {}, ".pde", ""},
    {"WEBASSEMBLY", "webassembly", {}, ".wat .wast", ""},
    {"LLVM", "llvm", {}, ".ll", ""},
    {"GLEAM", "gleam", {}, ".gleam", ""},
    {"VIM", "vim", {}, ".vim", ".vimrc _vimrc .gvimrc _gvimrc"},
    {"APACHE", "apache", {}, "", ".htaccess httpd.conf"},
    {"NGINX", "nginx", {}, "", "nginx.conf"},
    {"DOTENV", "dotenv", {}, ".env", ""},
    {"EDITORCONFIG", "editorconfig", {}, "", ".editorconfig"},
    {"BAZEL", "bazel", {}, ".bzl .bazel", ""},
    {"AWK", "awk", {}, ".awk", ""},
    {"FISH", "fish", {}, ".fish", ""},
    {"ZSH", "zsh", {}, ".zsh", ".zshrc .zprofile .zshenv"},
    {"HAXE", "haxe", {}, ".hx", ""},
    {"VALA", "vala", {}, ".vala .vapi", ""},
    {"PRISMA", "prisma", {}, ".prisma", ""},
    {"JUPYTER", "jupyter", {}, ".ipynb", ""},
    {"GHERKIN", "gherkin", {}, ".feature", ""},
    {"PLANTUML", "plantuml", {}, ".puml .plantuml", ""},
    {"MERMAID", "mermaid", {}, ".mmd .mermaid", ""},
    {"GRAPHVIZ", "graphviz", {}, ".dot .gv", ""},
    {"WOLFRAM", "wolfram", {}, ".wl .wls .nb", ""},
    {"QML", "qml", {}, ".qml", ""},
    {"AUTOHOTKEY", "autohotkey", {}, ".ahk", ""},
    {"APPLESCRIPT", "applescript", {}, ".applescript", ""},
    {"EMACSLISP", "emacslisp", {}, ".el", ""},
    {"MESON", "meson", {}, "", "meson.build meson_options.txt"},
    {"NINJA", "ninja", {}, ".ninja", ""},
    {"CYTHON", "cython", {}, ".pyx .pxd", ""},
};

bool listHolds(std::string_view list, std::string_view item) noexcept
{
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(' '), list.size());
        if (equalsIgnoringAsciiCase(list.substr(0, end), item))
            return true;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

template <typename Test> const Language* findLanguage(Test test) noexcept
{
    const auto found = std::ranges::find_if(languages, test);
    return found == std::ranges::end(languages) ? nullptr : &*found;
}

} // namespace

std::span<const Language> languageTable() noexcept
{
    return languages;
}

LanguageImage languageImageFor(int languageType, std::string_view extension, std::string_view fileName)
{
    const Language* found = findLanguage([languageType](const Language& language) {
        return languageType != L_TEXT && std::ranges::count(language.languageTypes, languageType) > 0;
    });
    if (found == nullptr)
        found = findLanguage(
            [fileName](const Language& language) { return listHolds(language.fileNames, fileName); });
    if (found == nullptr)
        found = findLanguage(
            [extension](const Language& language) { return listHolds(language.extensions, extension); });
    if (found == nullptr)
        return {"TEXT", "favicon"};
    return {std::string(found->name), std::string(found->imageKey)};
}

LanguageImage lookupLanguageImage(std::string_view extension, std::string_view fileName)
{
    int languageType = L_TEXT;
    NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLangType, 0,
                   reinterpret_cast<LPARAM>(&languageType));
    return languageImageFor(languageType, extension, fileName);
}

} // namespace quillcast
