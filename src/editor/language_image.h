#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace quillcast {

struct LanguageImage {
    std::string name;
    std::string imageKey;
    std::string article = {}; // "a" or "an" before the name

    // The article goes with the name, so name and key tell two images apart.
    friend bool operator==(const LanguageImage& a, const LanguageImage& b)
    {
        return a.name == b.name && a.imageKey == b.imageKey;
    }
    // GoogleTest's printer, found by argument-dependent lookup: names instead of a byte dump.
    friend void PrintTo(const LanguageImage& image, std::ostream* out)
    {
        *out << "{name \"" << image.name << "\", imageKey \"" << image.imageKey << "\"}";
    }
};

// The buffer's language as Notepad++ 8.9 numbers it (NPPM_GETCURRENTLANGTYPE). Plug-in
// lexers are numbered from L_EXTERNAL on.
// clang-format off
enum LangType : int {
    L_TEXT, L_PHP, L_C, L_CPP, L_CS, L_OBJC, L_JAVA, L_RC, L_HTML, L_XML, L_MAKEFILE, L_PASCAL,
    L_BATCH, L_INI, L_ASCII, L_USER, L_ASP, L_SQL, L_VB, L_JS, L_CSS, L_PERL, L_PYTHON, L_LUA, L_TEX,
    L_FORTRAN, L_BASH, L_FLASH, L_NSIS, L_TCL, L_LISP, L_SCHEME, L_ASM, L_DIFF, L_PROPS, L_PS, L_RUBY,
    L_SMALLTALK, L_VHDL, L_KIX, L_AU3, L_CAML, L_ADA, L_VERILOG, L_MATLAB, L_HASKELL, L_INNO,
    L_SEARCHRESULT, L_CMAKE, L_YAML, L_COBOL, L_GUI4CLI, L_D, L_POWERSHELL, L_R, L_JSP, L_COFFEESCRIPT,
    L_JSON, L_JAVASCRIPT, L_FORTRAN_77, L_BAANC, L_SREC, L_IHEX, L_TEHEX, L_SWIFT, L_ASN1, L_AVS,
    L_BLITZBASIC, L_PUREBASIC, L_FREEBASIC, L_CSOUND, L_ERLANG, L_ESCRIPT, L_FORTH, L_LATEX, L_MMIXAL,
    L_NIM, L_NNCRONTAB, L_OSCRIPT, L_REBOL, L_REGISTRY, L_RUST, L_SPICE, L_TXT2TAGS, L_VISUALPROLOG,
    L_TYPESCRIPT, L_JSON5, L_MSSQL, L_GDSCRIPT, L_HOLLYWOOD, L_GOLANG, L_RAKU, L_TOML, L_SAS,
    L_ERRORLIST, L_ESCSEQ, L_EXTERNAL
};
// clang-format on

// One language: its display name, the key of its picture, the indefinite article the name
// takes as it is spoken ("an SQL", "a YAML"), the host's language types that are it, and for
// a file the host reports as plain text or a user-defined language, the extensions (with
// their dot) and whole file names that are it. The lists are separated by spaces and matched
// ignoring ASCII case, as Windows matches file names. A file of this language that the host
// lexes with one of the refined types, a related and less precise language, is this language.
struct Language {
    std::string_view name;
    std::string_view imageKey;
    std::string_view article;
    std::array<LangType, 2> languageTypes; // L_TEXT where unused: plain text is no language
    std::string_view extensions;
    std::string_view fileNames;
    std::array<LangType, 3> refinedTypes = {};
};

// Every language Quillcast names; a file that is none of them is TEXT with the editor's picture.
std::span<const Language> languageTable() noexcept;

// Asks the host for the buffer's language type (main thread only).
LanguageImage lookupLanguageImage(std::string_view extension, std::string_view fileName);

// The host's language type decides first, unless the language of the file (by its whole
// name, else by its extension) refines that type; then the file name, then the extension.
LanguageImage languageImageFor(int languageType, std::string_view extension, std::string_view fileName = {});

} // namespace quillcast
