/*
 * Checks how variables such as %(file) become text in three separate steps: the table of names,
 * the replacement done by expandFormat, and the six language spellings written by
 * setLanguageVariables. The expansion tests fill the slots by hand, so they don't depend on the
 * language code, while the language tests read the slots without expanding a format. Both reach a
 * slot through slotIndex, which ties a row of the table to its place in FormatVariables.
 */
#include "editor/format_variables.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <set>
#include <string_view>

namespace quillcast {
namespace {

// Google Test builds a new fixture and runs SetUp for each test, so a value one test changes
// doesn't reach the next.
class ExpandFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names go in first because set finds a slot by its name; before this loop it would match
        // nothing.
        for (const FormatVariableName& variable : formatVariableTable)
            slots[slotIndex(variable.slot)].name = variable.name;
        set("%(file)", "main.py");
        set("%(extension)", ".py");
        set("%(line)", "12");
        set("%(column)", "5");
        set("%(size)", "1.20 KB");
        set("%(line_count)", "340");
        set("%(lang)", "python");
        set("%(Lang)", "Python");
        set("%(LANG)", "PYTHON");
        set("%(a_lang)", "a python");
        set("%(a_Lang)", "a Python");
        set("%(a_LANG)", "a PYTHON");
        set("%(position)", "4711");
        set("%(workspace)", "app");
    }

    // A name that no slot carries is ignored without a failure, so a misspelt name shows up only
    // as a wrong expansion.
    void set(const std::string& name, const std::string& value)
    {
        for (FormatVariable& slot : slots) {
            if (slot.name == name)
                slot.value = value;
        }
    }

    std::string expand(const std::string& format)
    {
        // Text already in the output shows that expandFormat replaces it instead of appending to
        // it.
        std::string out = "previous text";
        expandFormat(slots, out, format.c_str());
        return out;
    }

    FormatVariables slots;
};

// The dialog's list sorts the names, so only which names there are matters.
TEST(FormatVariableTable, HoldsTheNineteenNamesEachWithASlotOfItsOwn)
{
    const std::set<std::string_view> expected = {
        "%(file)",   "%(line)", "%(column)", "%(size)",   "%(line_count)", "%(extension)", "%(lang)",
        "%(Lang)",   "%(LANG)", "%(a_lang)", "%(a_Lang)", "%(a_LANG)",     "%(position)",  "%(workspace)",
        "%(branch)", "%(repo)", "%(owner)",  "%(path)",   "%(folder)"};
    std::set<std::string_view> names;
    std::set<std::size_t> slots;
    for (const FormatVariableName& variable : formatVariableTable) {
        names.insert(variable.name);
        // Two rows sharing a slot would insert the same index twice and leave the set smaller than
        // formatVariableCount.
        slots.insert(slotIndex(variable.slot));
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(slots.size(), formatVariableCount);
}

TEST_F(ExpandFormat, ReplacesEachVariableByItsValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Editing: %(file)", "Editing: main.py"},
        {"%(LANG)%(Lang)%(lang)", "PYTHONPythonpython"},
        {"Editing %(a_lang), %(a_Lang) or %(a_LANG) file", "Editing a python, a Python or a PYTHON file"},
        {"%(a_LANG)%(LANG)", "a PYTHONPYTHON"},
        {"%(line_count)", "340"},
        {"Line %(line):%(column) of %(line_count)", "Line 12:5 of 340"},
        {"%(extension) %(size) @%(position) in %(workspace)", ".py 1.20 KB @4711 in app"},
        {"%(file)%(file)", "main.pymain.py"},
        {"", ""},
        {"no variables", "no variables"},
    };
    for (const auto& [format, expanded] : cases)
        EXPECT_EQ(expand(format), expanded) << format;
}

TEST_F(ExpandFormat, CopiesWhatIsNotAVariableLiterally)
{
    const char* const formats[] = {"%(FILE)",  "%(File)",  "%(nope)",   "%(line",     "%(",
                                   "%",        "100%",     "%%(file",   "(file)",     "%(lang )",
                                   "% (file)", "%(a_lang", "%(A_LANG)", "%(an_lang)", "%(a lang)"};
    for (const char* format : formats)
        EXPECT_EQ(expand(format), format);
    // The first percent sign has no bracket after it and is copied; the second one then starts
    // %(file). Doubling the sign is therefore no escape.
    EXPECT_EQ(expand("%%(file)"), "%main.py");
}

TEST_F(ExpandFormat, InsertsValuesWithoutScanningThemAgain)
{
    set("%(file)", "%(line).txt");
    // The %(line) that came in with the value stays as text, while the one written in the format
    // becomes 12.
    EXPECT_EQ(expand("%(file) %(line)"), "%(line).txt 12");
    set("%(workspace)", "");
    EXPECT_EQ(expand("[%(workspace)]"), "[]");
}

TEST(SetLanguageVariables, SpellsTheNameThreeWaysEachAlsoAfterItsArticleInSmallLetters)
{
    struct Case {
        LanguageImage language;
        std::array<const char*, 6> values; // lang, Lang, LANG, a_lang, a_Lang, a_LANG
    };
    // Only the first letter of the whole name is raised for Lang, so the c after the hyphen stays
    // small in Objective-c.
    const Case cases[] = {
        {{"HTML", "html", "an"}, {"html", "Html", "HTML", "an html", "an Html", "an HTML"}},
        {{"PYTHON", "python", "a"}, {"python", "Python", "PYTHON", "a python", "a Python", "a PYTHON"}},
        {{"C++", "cpp", "a"}, {"c++", "C++", "C++", "a c++", "a C++", "a C++"}},
        {{"OBJECTIVE-C", "objectivec", "an"},
         {"objective-c", "Objective-c", "OBJECTIVE-C", "an objective-c", "an Objective-c", "an OBJECTIVE-C"}},
        {{"R", "r", "an"}, {"r", "R", "R", "an r", "an R", "an R"}},
    };
    // In the order of Case::values, since one index walks both arrays.
    constexpr FormatSlot slots[] = {
        FormatSlot::lang,        FormatSlot::capitalisedLang,        FormatSlot::upperLang,
        FormatSlot::articleLang, FormatSlot::articleCapitalisedLang, FormatSlot::articleUpperLang};
    for (const Case& c : cases) {
        FormatVariables variables;
        // A value outside the six language slots, to show below that it is left alone.
        variables[slotIndex(FormatSlot::file)].value = "main.py";
        setLanguageVariables(variables, c.language);
        for (std::size_t i = 0; i < std::size(slots); ++i)
            EXPECT_EQ(variables[slotIndex(slots[i])].value, c.values[i]) << c.language.name << " " << i;
        EXPECT_EQ(variables[slotIndex(FormatSlot::file)].value, "main.py") << "only the language's slots";
    }

    // The article comes from the table through the language the file is.
    FormatVariables variables;
    setLanguageVariables(variables, languageImageFor(L_SQL, ".sql"));
    EXPECT_EQ(variables[slotIndex(FormatSlot::articleUpperLang)].value, "an SQL");
    setLanguageVariables(variables, languageImageFor(L_TEXT, ".xyz"));
    EXPECT_EQ(variables[slotIndex(FormatSlot::articleCapitalisedLang)].value, "a Text");
}

TEST_F(ExpandFormat, CutsAt126BytesOnWholeCharacters)
{
    const std::string format127(127, 'x');
    EXPECT_EQ(expand(format127), std::string(126, 'x'));

    // 9 bytes of text, then two-byte characters: the 59th would end at byte 127.
    std::string longName;
    for (int i = 0; i < 70; ++i)
        longName += "\xC3\xA9";
    set("%(file)", longName);
    std::string expected = "Editing: ";
    for (int i = 0; i < 58; ++i)
        expected += "\xC3\xA9";
    // 9 + 58 * 2 makes 125 bytes. The exclamation mark would still fit as byte 126, but it comes
    // after a character that was left out.
    EXPECT_EQ(expand("Editing: %(file)!"), expected);

    // Once a character has been left out nothing more is added, not even a short one.
    set("%(file)", std::string(124, 'a'));
    EXPECT_EQ(expand("%(file)\xF0\x9F\x98\x80z"), std::string(124, 'a'));
    EXPECT_EQ(expand("%(file)\xC3\xA9z"), std::string(124, 'a') + "\xC3\xA9");
}

} // namespace
} // namespace quillcast
