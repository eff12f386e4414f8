#include "editor/format_variables.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace quillcast {
namespace {

class ExpandFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        set("%(position)", "4711");
        set("%(workspace)", "app");
    }

    void set(const std::string& name, const std::string& value)
    {
        for (FormatVariable& slot : slots) {
            if (slot.name == name)
                slot.value = value;
        }
    }

    std::string expand(const std::string& format)
    {
        std::string out = "previous text";
        expandFormat(slots, out, format.c_str());
        return out;
    }

    FormatVariables slots;
};

// The dialog's list sorts the names, so only which names there are matters.
TEST(FormatVariableTable, HoldsTheElevenNamesEachWithASlotOfItsOwn)
{
    const std::set<std::string_view> expected = {"%(file)",       "%(line)",      "%(column)",   "%(size)",
                                                 "%(line_count)", "%(extension)", "%(lang)",     "%(Lang)",
                                                 "%(LANG)",       "%(position)",  "%(workspace)"};
    std::set<std::string_view> names;
    std::set<std::size_t> slots;
    for (const FormatVariableName& variable : formatVariableTable) {
        names.insert(variable.name);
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
    const char* const formats[] = {"%(FILE)", "%(File)", "%(nope)", "%(line",   "%(",      "%",
                                   "100%",    "%%(file", "(file)",  "%(lang )", "% (file)"};
    for (const char* format : formats)
        EXPECT_EQ(expand(format), format);
    EXPECT_EQ(expand("%%(file)"), "%main.py");
}

TEST_F(ExpandFormat, InsertsValuesWithoutScanningThemAgain)
{
    set("%(file)", "%(line).txt");
    EXPECT_EQ(expand("%(file) %(line)"), "%(line).txt 12");
    set("%(workspace)", "");
    EXPECT_EQ(expand("[%(workspace)]"), "[]");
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
    EXPECT_EQ(expand("Editing: %(file)!"), expected);

    // Once a character has been left out nothing more is added, not even a short one.
    set("%(file)", std::string(124, 'a'));
    EXPECT_EQ(expand("%(file)\xF0\x9F\x98\x80z"), std::string(124, 'a'));
    EXPECT_EQ(expand("%(file)\xC3\xA9z"), std::string(124, 'a') + "\xC3\xA9");
}

} // namespace
} // namespace quillcast
