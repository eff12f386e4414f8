#include "config_file_fixture.h"

#include "build_config.h"
#include "util/messages.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace quillcast::testing {
namespace {

using Change = std::function<void(PluginConfig&)>;

// One row of the conversion table. The change is applied to a fresh copy of the defaults, so a row
// states just the differences, and a row whose change is {} expects the document to leave the
// defaults as they are.
struct LoadCase {
    const char* name;
    std::string document;
    Change change; // what the loaded record holds beyond the defaults
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LoadCase. Without it a failing row would be printed as the raw bytes of the object.
void PrintTo(const LoadCase& loadCase, std::ostream* out)
{
    *out << loadCase.name;
}

// A parameterised suite has one parameter type, so each table has a fixture class of its own.
// WithParamInterface adds GetParam to what ConfigFileTest offers.
class LoadConversions : public ConfigFileTest, public ::testing::WithParamInterface<LoadCase> {};

// Runs once for each row of loadCases. The comparison takes in a complete record, so a row also
// fails when its document changes a setting that the row does not name.
TEST_P(LoadConversions, FillTheRecordWithTheFallBacksAndRangeRules)
{
    writeConfigFile(GetParam().document);
    loadConfig();
    // The expected record starts from the defaults on each run, so rows cannot influence one
    // another. The change is tested before it is called because calling an empty std::function
    // throws std::bad_function_call.
    PluginConfig expected = defaults();
    if (GetParam().change)
        GetParam().change(expected);
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
}

// Builds texts of an exact length for the limit rows. For example, text(125) followed by the two
// bytes of U+00E9 fills 127 bytes exactly and is kept, while text(126) followed by the same
// character would be cut between its bytes and so keeps 126.
std::string text(std::size_t count, char c = 'a')
{
    return std::string(count, c);
}

// A document of exactly size bytes: start, then filler continuing the comment start opens.
std::string padded(const std::string& start, std::size_t size)
{
    // The start has to be no longer than size, because the subtraction is unsigned and would wrap
    // round. With the 16 bytes of "enable: false\n# " and a size of 1048576, 1048560 filler bytes
    // follow. They continue the comment, so the document still holds a single setting however long
    // it grows.
    return start + text(size - start.size(), 'x');
}

// Gives count different absolute paths, C:\w0, C:\w1 and so on. As the expected value for listOf
// with the same count, it also fixes their order.
std::vector<std::string> foldersUpTo(std::size_t count)
{
    std::vector<std::string> folders;
    for (std::size_t index = 0; index < count; ++index)
        folders.push_back("C:\\w" + std::to_string(index));
    return folders;
}

// Writes the folders of foldersUpTo as block list items, one on each line, to go below a key. Both
// sides of a row come from the same source, so they cannot drift apart. For a count of 2 the text
// is "  - C:\w0" and "  - C:\w1", each with a line end.
std::string listOf(std::size_t count)
{
    std::string list;
    for (const std::string& folder : foldersUpTo(count))
        list += "  - " + folder + "\n";
    return list;
}

// Limits are tested from both sides: a clientId of 9999999999999999 is replaced and
// 10000000000000000 stays, a refreshTime of 4294967295 stays and 4294967296 falls back. A number,
// flag, text or statusDisplay of the wrong kind gives the default without an error, unlike the
// documents in settingsErrors. The smallest idleTime is written as -2147483647 - 1 because
// 2147483648 does not fit an int, so its negation would not be an int either.
const LoadCase loadCases[] = {
    {"OnlyEnableFalse", "enable: false\n", [](PluginConfig& c) { c.enable = false; }},
    {"BooleanWordsInEveryCase",
     "hideDetails: yes\nelapsedTime: off\nenable: N\nlangImage: NO\nhideState: On\nbuttonRepository: TRUE\n"
     "hideIfPrivate: Y\nhideIdleStatus: True\nlinkFile: ON\n",
     [](PluginConfig& c) {
         // The row turns round each of the nine flags, those that start true as well as those that
         // start false, so a key that was skipped would show. The accepted words are lower case,
         // upper case or capitalised; the next row shows that a mixture such as tRUE is not a
         // boolean.
         c.hideDetails = true;
         c.elapsedTime = false;
         c.enable = false;
         c.langImage = false;
         c.hideState = true;
         c.buttonRepository = true;
         c.hideIfPrivate = true;
         c.hideIdleStatus = true;
         c.linkFile = true;
     }},
    {"BooleansThatAreNotWordsFallBack",
     "hideDetails: 1\nenable: 0\nlangImage: ~\nhideState: [true]\nelapsedTime: {a: b}\nbuttonRepository: "
     "maybe\n"
     "hideIfPrivate: tRUE\nhideIdleStatus:\nlinkFile: 1\n",
     {}},
    {"ClientIdBelowTheLowestIsReplaced", "clientId: 123\n", {}},
    {"ClientIdOneBelowTheLowestIsReplaced", "clientId: 9999999999999999\n", {}},
    {"ClientIdLowestStays", "clientId: 10000000000000000\n",
     [](PluginConfig& c) { c.clientId = 10000000000000000; }},
    {"ClientIdLargestStays", "clientId: 9223372036854775807\n",
     [](PluginConfig& c) { c.clientId = 9223372036854775807; }},
    {"ClientIdBeyondSigned64Bits", "clientId: 9223372036854775808\n", {}},
    {"ClientIdNegative", "clientId: -5\n", {}},
    {"ClientIdZero", "clientId: 0\n", {}},
    {"ClientIdWord", "clientId: discord\n", {}},
    {"RefreshTimeBelow15000BecomesTheDefault", "refreshTime: 14999\n", {}},
    {"RefreshTime15000Stays", "refreshTime: 15000\n", [](PluginConfig& c) { c.refreshTime = 15000; }},
    {"RefreshTimeLargestStays", "refreshTime: 4294967295\n",
     [](PluginConfig& c) { c.refreshTime = 4294967295u; }},
    {"RefreshTimeBeyondUnsigned32Bits", "refreshTime: 4294967296\n", {}},
    {"RefreshTimeNegativeIsRefused", "refreshTime: -5\n", {}},
    {"RefreshTimeWord", "refreshTime: soon\n", {}},
    {"IdleTimeNegativeStays", "idleTime: -1\n", [](PluginConfig& c) { c.idleTime = -1; }},
    {"IdleTimeZeroStays", "idleTime: 0\n", [](PluginConfig& c) { c.idleTime = 0; }},
    {"IdleTimeSmallestStays", "idleTime: -2147483648\n",
     [](PluginConfig& c) { c.idleTime = -2147483647 - 1; }},
    {"IdleTimeBeyondSigned32Bits", "idleTime: 2147483648\n", {}},
    {"IdleTimeWord", "idleTime: later\n", {}},
    {"NumbersWithLeadingZerosAreDecimal",
     "idleTime: 0300\nrefreshTime: 015000\nclientId: 010000000000000000\n",
     [](PluginConfig& c) {
         // A leading zero must not switch the number to octal. Read that way, 0300 would be 192,
         // 015000 would be 6656 and the client id would be 281474976710656.
         c.idleTime = 300;
         c.refreshTime = 15000;
         c.clientId = 10000000000000000;
     }},
    {"NegativeIdleTimeWithLeadingZeros", "idleTime: -0042\n", [](PluginConfig& c) { c.idleTime = -42; }},
    {"IdleTimeWithAPlusSignInQuotes", "idleTime: \"+60\"\n", [](PluginConfig& c) { c.idleTime = 60; }},
    {"HexadecimalNumbersAreOfTheWrongKind",
     "idleTime: 0x10\nrefreshTime: 0x4000\nclientId: 0x2386F26FC10000\n",
     {}},
    {"NumbersThatAreNotWholeDecimalsAreOfTheWrongKind",
     "idleTime: 1e3\nrefreshTime: 16000.0\nclientId: +-10000000000000000\n",
     {}},
    {"TextsExplicitNullAreTheWordNull", "detailsFormat:\nstateFormat: ~\nlargeTextFormat: null\n",
     [](PluginConfig& c) {
         // A missing value, ~ and null are three spellings of the YAML null. For the text keys
         // each loads as the four letters "null", neither as an empty text nor as the default.
         copyConfigText(c.detailsFormat, "null");
         copyConfigText(c.stateFormat, "null");
         copyConfigText(c.largeTextFormat, "null");
     }},
    {"TextsThatAreCollectionsFallBack", "detailsFormat: [a, b]\nstateFormat: {a: 1}\n", {}},
    {"TextsTakeTheScalarsText",
     "detailsFormat: 42\nstateFormat: ''\nlargeTextFormat: \"In \\u00E9 %(file): \\\"x\\\"\"\n",
     [](PluginConfig& c) {
         copyConfigText(c.detailsFormat, "42");
         copyConfigText(c.stateFormat, "");
         copyConfigText(c.largeTextFormat, "In \xC3\xA9 %(file): \"x\"");
     }},
    {"TextOf200BytesKeeps127", "detailsFormat: " + text(200) + "\n",
     [](PluginConfig& c) { copyConfigText(c.detailsFormat, text(127)); }},
    {"TextOf127BytesStaysWhole", "stateFormat: " + text(127, 'b') + "\n",
     [](PluginConfig& c) { copyConfigText(c.stateFormat, text(127, 'b')); }},
    {"CutInsideATwoByteCharacterStepsBack", "detailsFormat: " + text(126) + "\xC3\xA9z\n",
     [](PluginConfig& c) { copyConfigText(c.detailsFormat, text(126)); }},
    {"CutInsideAThreeByteCharacterStepsBack", "detailsFormat: " + text(125) + "\xE2\x82\xACz\n",
     [](PluginConfig& c) { copyConfigText(c.detailsFormat, text(125)); }},
    {"CutInsideAFourByteCharacterStepsBack", "detailsFormat: " + text(124) + "\xF0\x9F\x98\x80z\n",
     [](PluginConfig& c) { copyConfigText(c.detailsFormat, text(124)); }},
    {"CutAfterAWholeCharacterKeepsIt", "detailsFormat: " + text(125) + "\xC3\xA9z\n",
     [](PluginConfig& c) { copyConfigText(c.detailsFormat, text(125) + "\xC3\xA9"); }},
    {"RootSequenceGivesAllDefaults", "- enable: false\n- idleTime: 5\n", {}},
    {"HiddenWorkspacesBlockListOfEveryAbsoluteForm",
     "hiddenWorkspaces:\n  - C:\\work\\secret\n  - 'D:/client x/'\n  - \\\\server\\share\n  - //nas/notes\n"
     "  - '\\\\?\\C:\\long'\n  - z:\\\n  - \"C:\\\\escaped\\\\temp\"\n",
     [](PluginConfig& c) {
         // Paths are kept as written: the forward slashes, the trailing separator and the small
         // drive letter all survive. The last item is in double quotes, where YAML treats a
         // backslash as the start of an escape, so it has to be doubled there. A single one in
         // "C:\notes\temp" would make a line end and a tab, and settingsErrors expects such a path
         // to be refused.
         c.hiddenWorkspaces = {"C:\\work\\secret", "D:/client x/", "\\\\server\\share", "//nas/notes",
                               "\\\\?\\C:\\long",  "z:\\",         "C:\\escaped\\temp"};
     }},
    {"HiddenWorkspacesFlowList", "hiddenWorkspaces: [C:\\a, \"D:\\\\caf\\u00E9\"]\n",
     [](PluginConfig& c) {
         c.hiddenWorkspaces = {"C:\\a", "D:\\caf\xC3\xA9"};
     }},
    {"HiddenWorkspacesEmptyList", "hiddenWorkspaces: []\n", {}},
    {"HiddenWorkspacesASinglePathIsAListOfOne", "hiddenWorkspaces: C:\\notes\n",
     [](PluginConfig& c) { c.hiddenWorkspaces = {"C:\\notes"}; }},
    {"HiddenWorkspacesASingleQuotedPathKeepsItsBackslashes", "hiddenWorkspaces: 'C:\\notes\\temp'\n",
     [](PluginConfig& c) { c.hiddenWorkspaces = {"C:\\notes\\temp"}; }},
    {"HiddenWorkspacesNullGivesTheEmptyList", "hiddenWorkspaces:\n", {}},
    {"HiddenWorkspacesEmptyItemsNameNoFolder", "hiddenWorkspaces:\n  - ~\n  -\n  - C:\\kept\n  -\n",
     [](PluginConfig& c) { c.hiddenWorkspaces = {"C:\\kept"}; }},
    {"HiddenWorkspacesHold256", "hiddenWorkspaces:\n" + listOf(256),
     [](PluginConfig& c) { c.hiddenWorkspaces = foldersUpTo(256); }},
    {"HiddenWorkspacesHoldAPathOf4096Bytes", "hiddenWorkspaces:\n  - C:\\" + text(4093) + "\n",
     [](PluginConfig& c) { c.hiddenWorkspaces = {"C:\\" + text(4093)}; }},
    {"ImageBaseUrlEmptyInEitherQuotes", "imageBaseUrl: ''\n", [](PluginConfig& c) { c.imageBaseUrl = ""; }},
    {"ImageBaseUrlEmptyInDoubleQuotes", "imageBaseUrl: \"\"\n", [](PluginConfig& c) { c.imageBaseUrl = ""; }},
    {"ImageBaseUrlKeptAsWritten", "imageBaseUrl: https://cdn.example.com/q/%41 # mine\n",
     [](PluginConfig& c) { c.imageBaseUrl = "https://cdn.example.com/q/%41"; }},
    // Not an address it can use, but the file's own text: the note says so.
    {"ImageBaseUrlNotHttpsIsKept", "imageBaseUrl: http://example.com/\n",
     [](PluginConfig& c) { c.imageBaseUrl = "http://example.com/"; }},
    {"ImageBaseUrlExplicitNullIsTheWordNull", "imageBaseUrl:\n",
     [](PluginConfig& c) { c.imageBaseUrl = "null"; }},
    {"ImageBaseUrlACollectionFallsBack", "imageBaseUrl: [https://example.com/]\n", {}},
    {"ImageBaseUrlOf1024BytesStaysWhole", "imageBaseUrl: https://" + text(1016) + "\n",
     [](PluginConfig& c) { c.imageBaseUrl = "https://" + text(1016); }},
    {"ImageBaseUrlLongerIsCutAtAWholeCharacter", "imageBaseUrl: https://" + text(1015) + "\xC3\xA9\n",
     [](PluginConfig& c) { c.imageBaseUrl = "https://" + text(1015); }},
    {"StatusDisplayEachWord", "statusDisplay: details\n",
     [](PluginConfig& c) { c.statusDisplay = StatusDisplayChoice::details; }},
    {"StatusDisplayInAnyLetterCase", "statusDisplay: State\n",
     [](PluginConfig& c) { c.statusDisplay = StatusDisplayChoice::state; }},
    {"StatusDisplayNameInQuotes", "statusDisplay: 'NAME'\nhideState: true\n",
     [](PluginConfig& c) { c.hideState = true; }},
    {"StatusDisplayUnknownWordIsOfTheWrongKind", "statusDisplay: playing\n", {}},
    {"StatusDisplayNumberIsOfTheWrongKind", "statusDisplay: 2\n", {}},
    {"StatusDisplayListIsOfTheWrongKind", "statusDisplay: [state]\n", {}},
    {"StatusDisplayNullIsOfTheWrongKind", "statusDisplay:\n", {}},
    {"ButtonsBlockListOfBlockGroups",
     "buttons:\n  - label: \"Docs: %(file)\"\n    url: https://example.com/docs/%(file)\n"
     "  - url: 'https://example.com/#%(line)'\n    label: 42\n",
     [](PluginConfig& c) {
         // The second group has its url before its label and a number as its label. The order of
         // the keys does not matter, and 42 is taken as the text "42". The line of each button is
         // left out here and checked in KeepsTheLineOfEachButton.
         c.buttons = {{"Docs: %(file)", "https://example.com/docs/%(file)"},
                      {"42", "https://example.com/#%(line)"}};
     }},
    {"ButtonsFlowList", "buttons: [{label: A, url: b}]\n",
     [](PluginConfig& c) {
         // The short form needs no quotes, and the load takes "b" as a url without asking for an
         // address form.
         c.buttons = {{"A", "b"}};
     }},
    {"ButtonsEmptyTextsAreTheComposersToRefuse", "buttons:\n  - {label: '', url: \"\"}\n",
     [](PluginConfig& c) {
         // Empty texts written in quotes are kept as a button, whereas a url with no value at all
         // is refused in settingsErrors.
         c.buttons = {{"", ""}};
     }},
    {"ButtonsEmptyList", "buttons: []\n", {}},
    {"ButtonsNullGivesTheEmptyList", "buttons:\n", {}},
    {"ButtonsEmptyItemsNameNoButton",
     "buttons:\n  -\n  - ~\n  - {label: a, url: b}\n  -\n  - {label: c, url: d}\n",
     [](PluginConfig& c) {
         // Null items are dropped and the others close up in their order. The five items here
         // leave two buttons, which shows that empty items do not count towards the limit of two.
         c.buttons = {{"a", "b"}, {"c", "d"}};
     }},
    {"ButtonsHoldTextsAtTheirLimits",
     "buttons:\n  - label: " + text(128) + "\n    url: " + text(1024, 'u') + "\n",
     [](PluginConfig& c) {
         // The longest texts a button can hold. One byte more of either, 129 or 1025, is an error
         // and not a cut, unlike the long texts of detailsFormat and imageBaseUrl.
         c.buttons = {{text(128), text(1024, 'u')}};
     }},
    {"FileOfExactly1MB", padded("enable: false\n# ", 1024 * 1024), [](PluginConfig& c) { c.enable = false; }},
    {"AnyOrderOtherKeysCommentsAndCrLf",
     "# written by hand\r\nidleTime: 60\r\nunknown: [1, 2]\r\nclientId: 10000000000000001 # mine\r\n",
     [](PluginConfig& c) {
         // The unknown key is passed over together with its list. Neither the carriage returns nor
         // the trailing comment become part of the numbers, which would otherwise fall back.
         c.idleTime = 60;
         c.clientId = 10000000000000001;
     }},
};

// The row's name becomes the last part of the test's name. GoogleTest requires these names to be
// unique within the table and to hold just letters, digits and underscores, so a new row with a
// space or a repeated name stops the run.
INSTANTIATE_TEST_SUITE_P(Keys, LoadConversions, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same settings in every encoding Notepad++ saves. The characters are chosen for their
// UTF-16 bytes: Cyrillic Ka (U+041A) and the second of the Chinese pair (U+4E1A) hold 0x1A,
// which text mode reads as the end of the file, and U+0D0A is a CR LF pair in big-endian order.
const std::string encodedSettings = "detailsFormat: \xD0\x9A\xD0\xBE\xD0\xB4 %(file)\n"
                                    "stateFormat: \xE4\xBD\x9C\xE4\xB8\x9A\n"
                                    "largeTextFormat: \xE0\xB4\x8A %(LANG)\n"
                                    "idleTime: 60\n"
                                    "enable: false\n";

// The expected change shared by the rows that carry encodedSettings. Its texts are UTF-8 bytes
// whatever the encoding of the file, because the record holds UTF-8.
void encodedChange(PluginConfig& c)
{
    copyConfigText(c.detailsFormat, "\xD0\x9A\xD0\xBE\xD0\xB4 %(file)");
    copyConfigText(c.stateFormat, "\xE4\xBD\x9C\xE4\xB8\x9A");
    copyConfigText(c.largeTextFormat, "\xE0\xB4\x8A %(LANG)");
    c.idleTime = 60;
    c.enable = false;
}

// Replaces the line feeds of the text with the given ends in turn, starting again after the last.
// With CR LF, CR and LF, the five lines of encodedSettings end in CR LF, CR, LF, CR LF and CR. The
// list of ends must not be empty, since its size is the divisor, and the text should hold bare
// line feeds, as a CR already there would stay.
std::string withLineEnds(const std::string& text, const std::vector<std::string>& ends)
{
    std::string result;
    std::size_t line = 0;
    for (const char c : text) {
        // The counter moves on at line feeds alone, so it counts lines and not characters.
        if (c == '\n')
            result += ends[line++ % ends.size()];
        else
            result += c;
    }
    return result;
}

// Encodes UTF-8 text as the bytes of a UTF-16 file, with the byte order mark in front. On Windows
// a wchar_t is one UTF-16 unit, so a character beyond U+FFFF simply passes as its two surrogates.
std::string utf16(const std::string& utf8, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const wchar_t unit : toWide(utf8)) {
        // Each unit is split by hand, so the order of the bytes does not depend on the machine.
        // U+041A becomes 04 1A in big-endian order and 1A 04 in little-endian order. ASCII letters
        // give a zero byte, which std::string holds like any other.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// One file of the encoding table. The bytes are written as they stand, with their byte order mark
// and line ends, so nothing between the row and the loader may translate them.
struct EncodingCase {
    const char* name;
    std::string bytes;
    Change change;
    UINT ansiCodePage = 0; // the system code page the row assumes; 0 for any
};

// As for LoadCase, this keeps failure output to the row's name instead of the bytes of the object.
void PrintTo(const EncodingCase& encodingCase, std::ostream* out)
{
    *out << encodingCase.name;
}

// These rows are computed at start-up from encodedSettings. Objects in one source file are
// initialised in the order of their definitions, so encodedSettings has to stay above this table;
// below it, the rows would read a string that is not yet constructed.
const EncodingCase encodingCases[] = {
    {"Utf8", encodedSettings, encodedChange},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBF" + encodedSettings, encodedChange},
    {"Utf16LittleEndianWithByteOrderMark", utf16(withLineEnds(encodedSettings, {"\r\n"}), false),
     encodedChange},
    {"Utf16BigEndianWithByteOrderMark", utf16(withLineEnds(encodedSettings, {"\r\n"}), true), encodedChange},
    {"Utf16LittleEndianCrOnly", utf16(withLineEnds(encodedSettings, {"\r"}), false), encodedChange},
    {"AnsiWithEAcute", "detailsFormat: caf\xE9 %(file)\r\nidleTime: 60\r\n",
     [](PluginConfig& c) {
         // The byte E9 followed by a space is not valid UTF-8, since E9 would have to open a
         // character of three bytes. The text therefore has to be read in the system code page. In
         // code page 1252 the byte is U+00E9, stored as C3 A9, and under another code page it
         // could be a different character, hence the 1252 in this row.
         copyConfigText(c.detailsFormat, "caf\xC3\xA9 %(file)");
         c.idleTime = 60;
     },
     1252},
    {"CrOnly", withLineEnds(encodedSettings, {"\r"}), encodedChange},
    {"CrLf", withLineEnds(encodedSettings, {"\r\n"}), encodedChange},
    {"Mixed", withLineEnds(encodedSettings, {"\r\n", "\r", "\n"}), encodedChange},
    {"CrOnlyWithBlankLines", withLineEnds(encodedSettings, {"\r\r"}), encodedChange},
};

class LoadEncodings : public ConfigFileTest, public ::testing::WithParamInterface<EncodingCase> {};

// The skip comes first, so a row that depends on another code page leaves without writing or
// loading anything.
TEST_P(LoadEncodings, ReadTheSameSettings)
{
    // Wine takes the code page from the machine's locale.
    if (GetParam().ansiCodePage != 0 && GetACP() != GetParam().ansiCodePage)
        GTEST_SKIP() << "the system code page is " << GetACP();
    writeConfigFile(GetParam().bytes);
    loadConfig();
    PluginConfig expected = defaults();
    // Unlike the conversion test, this one calls the change without testing it, so a row added to
    // encodingCases has to supply one.
    GetParam().change(expected);
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
}

INSTANTIATE_TEST_SUITE_P(Files, LoadEncodings, ::testing::ValuesIn(encodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Works on the record alone. The fields are filled with AB first, so a byte that copyConfigText
// leaves untouched cannot pass for a zero.
TEST(ConfigText, CutKeepsTheFieldValidAndZeroFilled)
{
    PluginConfig config;
    std::fill(std::begin(config.detailsFormat), std::end(config.detailsFormat), '\xAB');
    std::fill(std::begin(config.stateFormat), std::end(config.stateFormat), '\xAB');
    // The text is 128 bytes long, and a field holds 127. Cutting at 127 would keep C3 without A9,
    // so the cut steps back to 126.
    copyConfigText(config.detailsFormat, std::string(126, 'x') + "\xC3\xA9");
    EXPECT_EQ(configText(config.detailsFormat), std::string(126, 'x'));
    // The rest of the field has to be zero up to its end, not just at the terminator.
    for (std::size_t i = 126; i < configTextSize; ++i)
        EXPECT_EQ(config.detailsFormat[i], '\0') << i;
    // The length of 5 is given because the constructor would otherwise stop at the zero inside the
    // literal. The copy must end at that zero: index 3 is where the c would lie, and it has to be
    // zero too.
    copyConfigText(config.stateFormat, std::string("ab\0cd", 5));
    EXPECT_EQ(configText(config.stateFormat), "ab");
    EXPECT_EQ(config.stateFormat[3], '\0');
}

// The record is filled with other values first, so setDefaultConfig has to overwrite what it
// finds, including the two lists and the old bytes of a text field.
TEST(ConfigDefaults, MatchTheBuiltInValues)
{
    PluginConfig config;
    std::fill(std::begin(config.largeTextFormat), std::end(config.largeTextFormat), '\xAB');
    config.hiddenWorkspaces = {"C:\\work"};
    config.idleTime = 7;
    config.imageBaseUrl = "https://example.com/";
    config.statusDisplay = StatusDisplayChoice::state;
    config.linkFile = true;
    config.buttons = {{"a", "b", 3}};
    setDefaultConfig(config);
    EXPECT_EQ(config.clientId, build::defaultClientId);
    EXPECT_EQ(config.refreshTime, 1000u);
    EXPECT_EQ(configText(config.detailsFormat), "Editing: %(file)");
    EXPECT_EQ(configText(config.stateFormat), "Size: %(size)");
    EXPECT_EQ(configText(config.largeTextFormat), "Editing a %(LANG) file");
    EXPECT_TRUE(config.enable);
    EXPECT_FALSE(config.hideState);
    EXPECT_TRUE(config.langImage);
    EXPECT_TRUE(config.elapsedTime);
    EXPECT_FALSE(config.hideDetails);
    EXPECT_FALSE(config.buttonRepository);
    EXPECT_FALSE(config.hideIfPrivate);
    EXPECT_FALSE(config.hideIdleStatus);
    EXPECT_EQ(config.idleTime, 300);
    EXPECT_TRUE(config.hiddenWorkspaces.empty());
    EXPECT_EQ(config.imageBaseUrl, build::defaultImageBaseUrl);
    EXPECT_EQ(config.statusDisplay, StatusDisplayChoice::name);
    EXPECT_FALSE(config.linkFile);
    EXPECT_TRUE(config.buttons.empty());
    // A second record, not altered beforehand, has to come out the same, so the result does not
    // depend on what the record held before.
    PluginConfig again;
    setDefaultConfig(again);
    EXPECT_TRUE(sameSettings(config, again));
}

// The pictures of a release lie at its tag in the project's repository, served directly.
TEST(ConfigDefaults, ThePicturesOfTheReleaseAreAtItsTag)
{
    // Ties the two build constants together. Raising the version without moving the picture
    // address to the matching tag, or the reverse, fails here.
    EXPECT_EQ(std::string(build::defaultImageBaseUrl),
              "https://raw.githubusercontent.com/quillcast/quillcast/v" + std::string(build::version) +
                  "/assets/discord/");
}

TEST(ReadConfigDocument, KeepsTheLineOfEachButton)
{
    const PluginConfig config = readConfigDocument(
        "enable: true\nbuttons:\n  # first\n  - label: a\n    url: b\n\n  -\n    label: c\n    url: d\n",
        "Quillcast.yaml");
    // An assertion and not an expectation, because the next lines index the list and would read
    // past its end if an entry were missing.
    ASSERT_EQ(config.buttons.size(), 2u);
    EXPECT_EQ(config.buttons[0].line, 4u);
    // An entry whose keys start below its "-" starts at its first key.
    EXPECT_EQ(config.buttons[1].line, 8u);
    EXPECT_EQ(readConfigDocument("buttons: [{label: a, url: b},\n  {label: c, url: d}]\n", "Quillcast.yaml")
                  .buttons[1]
                  .line,
              2u);
}

// Holds the checks shared by the loads that fail. SettingsErrors derives from it, so each row of
// that table goes through the same comparison of message, settings and lock.
class LoadConfig : public ConfigFileTest {
public:
    // loadConfig raises text, and leaves the settings in force and their lock alone.
    void expectLoadRaises(const std::string& text)
    {
        // The record put in force differs from the defaults in a number, a text and a list. A
        // failed load that reset the settings, or stored a part of them, would therefore show in
        // the comparison below.
        PluginConfig before = defaults();
        before.idleTime = 4242;
        copyConfigText(before.stateFormat, "before the load");
        before.hiddenWorkspaces = {"C:\\kept"};
        setCurrentConfig(before);
        try {
            loadConfig();
            // Recording the failure does not leave the function, so the settings and the lock are
            // still checked. An exception of another type is not caught here and fails the test on
            // its own.
            ADD_FAILURE() << "loadConfig did not raise";
        } catch (const UserFacingError& error) {
            EXPECT_EQ(error.what(), text);
        }
        EXPECT_TRUE(sameRecords(currentConfig(), before));
        EXPECT_TRUE(configLockFreeElsewhere());
    }

    // The text of a file that could not be read, for the reason given.
    std::string notRead(const std::string& reason) const
    {
        // Adds the opening that the messages about an unreadable file share, so the tests and
        // tables state just the reason. The path comes from the fixture, because it is known at
        // run time.
        return "Quillcast could not read its settings file \"" + configFileText() + "\": " + reason;
    }
};

// A missing file is not an error. The load is tried first without the folder and then with an
// empty one, since a loader that created the file might do so in just one of the two cases.
TEST_F(LoadConfig, WithoutAFileGivesTheDefaultsAndCreatesNothing)
{
    setCurrentConfig(PluginConfig{});
    loadConfig();
    EXPECT_TRUE(sameRecords(currentConfig(), defaults()));
    EXPECT_FALSE(std::filesystem::exists(configDirectory()));

    // With the folder in place a file could be created, which the first half could not show. It
    // has to stay empty.
    std::filesystem::create_directories(configDirectory());
    loadConfig();
    EXPECT_TRUE(configDirectoryEntries().empty());
}

TEST_F(LoadConfig, WithoutADirectoryFromTheHostRaisesThatTheFileCannotBeFound)
{
    // Leaves the host with no folder name to give. There is then no path to quote, so the message
    // has a wording of its own and does not go through notRead.
    host_.state().configDirectory.clear();
    expectLoadRaises("Quillcast could not find its settings file: Notepad++ did not name its plug-in "
                     "configuration folder.");
}

TEST_F(LoadConfig, ADirectoryInPlaceOfTheFileRaisesTheSystemsReason)
{
    // Creates a folder with the file's own name. Windows refuses to open a folder as a plain file
    // with "access denied", and the message has to pass on that reason instead of treating the
    // file as missing.
    std::filesystem::create_directories(configFile());
    expectLoadRaises(notRead(systemText(ERROR_ACCESS_DENIED)));
}

TEST_F(LoadConfig, FileThatCannotBeOpenedRaisesTheSystemsReasonAndReleasesTheLock)
{
    // The file is written before the exclusive handle is opened, as the write would otherwise meet
    // the same refusal. The handle stays open until the test ends and so covers the whole load.
    writeConfigFile("enable: false\n");
    // Opened without sharing, as another program may hold it.
    FileHandle held(CreateFileW(configFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // If the handle could not be opened, nothing would block the load and the next check would
    // fail for a misleading reason.
    ASSERT_TRUE(held.valid());
    expectLoadRaises(notRead(systemText(ERROR_SHARING_VIOLATION)));
}

// A file whose text is wrong: the reason after the file's name, as the user reads it.
struct SettingsError {
    // Also the last part of the test's name, so it follows the same rules as the names in
    // loadCases.
    const char* name;
    // A std::string rather than a literal, so that UTF-16 rows can hold zero bytes and long rows
    // can be built.
    std::string bytes;
    const char* reason;
};

// Prints the row's name, which also keeps the long rows out of the output.
void PrintTo(const SettingsError& settingsError, std::ostream* out)
{
    *out << settingsError.name;
}

// Inherits expectLoadRaises and notRead from LoadConfig and adds the parameter.
class SettingsErrors : public LoadConfig, public ::testing::WithParamInterface<SettingsError> {};

// The place is the one Notepad++'s status bar shows there: a column per character, a tab up
// to the next multiple of four.
TEST_P(SettingsErrors, NameTheirPlaceTheirKeyAndTheFaultInPlainWords)
{
    writeConfigFile(GetParam().bytes);
    expectLoadRaises(notRead(GetParam().reason));
    // Searches the row's expected text, which the line above has already compared with the raised
    // one. It guards the table itself: a library's message pasted into a row as its expected text
    // would fail here. The search distinguishes upper and lower case.
    for (const char* jargon :
         {"yaml-cpp", "YAML::", "illegal", "not found", "exception", "operator[]", "std::"})
        EXPECT_EQ(std::string(GetParam().reason).find(jargon), std::string::npos) << jargon;
}

// Opens and closes depth lists inside one value. At 3000 the line has 15 + 3000 + 3000 = 6015
// characters, so the expected column of 6016 is the place just after the last bracket.
std::string nested(std::size_t depth)
{
    return "detailsFormat: " + std::string(depth, '[') + std::string(depth, ']') + "\n";
}

const SettingsError settingsErrors[] = {
    {"UnclosedListAtTheEnd", "enable: [false\n",
     "line 2, column 1, key \"enable\": a list that starts with \"[\" has no closing \"]\"."},
    {"CrLfLineEnds", "idleTime: 5\r\nenable: [x\r\n",
     "line 3, column 1, key \"enable\": a list that starts with \"[\" has no closing \"]\"."},
    {"InsideTheHiddenWorkspacesList", "hiddenWorkspaces:\n  - C:\\a\n  # mine\n  - [x\n",
     "line 5, column 1, key \"hiddenWorkspaces\": a list that starts with \"[\" has no closing \"]\"."},
    {"UnclosedGroup", "idleTime: 5\nhideState: {a: 1\n",
     "line 3, column 1, key \"hideState\": a group that starts with \"{\" has no closing \"}\"."},
    {"StrayClosing", "enable: ]\n",
     "line 1, column 9, key \"enable\": a closing \"]\" or \"}\" has no opening one."},
    {"ListItemAfterAKey", "enable: true\n- b\n",
     "line 2, column 1: this line does not line up with the lines above it."},
    {"ListItemAfterAColon", "enable: - a\n",
     "line 1, column 9, key \"enable\": a list item (\"- \") stands where a setting is expected."},
    {"KeyMarkAfterAColon", "enable: ? a\n",
     "line 1, column 9, key \"enable\": a key stands where it cannot."},
    {"SecondColon", "detailsFormat: a: b\n",
     "line 1, column 17, key \"detailsFormat\": a second colon followed by a space; put a text that holds "
     "\": \" in quotes."},
    {"ColumnsCountCharactersNotBytes", "detailsFormat: caf\xC3\xA9 \xE2\x82\xAC: b\n",
     "line 1, column 22, key \"detailsFormat\": a second colon followed by a space; put a text that holds "
     "\": \" in quotes."},
    {"Utf16ColumnsCountCharacters", utf16("idleTime: 60\r\nstateFormat: \xC3\xA9t\xC3\xA9: x\r\n", false),
     "line 2, column 17, key \"stateFormat\": a second colon followed by a space; put a text that holds "
     "\": \" in quotes."},
    {"TabIndentationNamesNoKey", "enable: true\n\tidleTime: 5\n",
     "line 2, column 1: a tab indents this line, and YAML does not allow tabs for indentation; indent with "
     "spaces."},
    {"TabBeforeAListItem", "hiddenWorkspaces:\n\t- C:\\x\n",
     "line 2, column 1: a tab indents this line, and YAML does not allow tabs for indentation; indent with "
     "spaces."},
    {"TabBeforeAKeyOfAGroup", "stateFormat:\n\ta: b\n",
     "line 2, column 1: a tab indents this line, and YAML does not allow tabs for indentation; indent with "
     "spaces."},
    {"TabAfterSpacesIsFoundWhereItStands", "hiddenWorkspaces:\n  - C:\\a\n  \t- C:\\b\n",
     "line 3, column 3, key \"hiddenWorkspaces\": a tab indents this line, and YAML does not allow tabs for "
     "indentation; indent with spaces."},
    {"TabReachesTheNextMultipleOfFour", "stateFormat: \"a\t\\q\"\n",
     "line 1, column 19, key \"stateFormat\": a backslash in double quotes starts an unknown escape; write "
     "\\\\ for a backslash, or use single quotes."},
    {"BadCharacterEscape", "detailsFormat: \"\\x4\"\n",
     "line 1, column 21, key \"detailsFormat\": a \\x, \\u or \\U escape in double quotes is not a valid "
     "character."},
    {"UnclosedQuoteAtTheEnd", "detailsFormat: \"abc",
     "line 1, column 20, key \"detailsFormat\": a quoted text has no closing quote."},
    {"CharacterThatCannotStartAValue", "@x\n",
     "line 1, column 1: a character that cannot stand here; put the text in quotes."},
    {"ReferenceToNoAnchor", "langImage: *nothing\n",
     "line 1, column 12, key \"langImage\": a \"*\" or \"&\" that is not a valid reference; put the text in "
     "quotes."},
    {"UnknownDirective", "%YAML 2.0\n---\nenable: true\n",
     "line 1, column 1: a \"%\" line or a \"!\" tag that is not valid; put the text in quotes."},
    {"BadBlockText", "detailsFormat: >x\n",
     "line 1, column 17, key \"detailsFormat\": a block of text after \"|\" or \">\" is not written "
     "correctly."},
    {"NestedTooDeeply", nested(3000),
     "line 1, column 6016, key \"detailsFormat\": lists or groups are nested too deeply."},
    {"EmptyFile", "", "the file holds no settings."},
    {"OnlyComments", "# enable: false\n", "the file holds no settings."},
    {"LoneTilde", "~\n", "the file holds no settings."},
    {"RootIsAPlainWord", "quillcast\n",
     "line 1, column 1: a single value stands where settings of the form \"key: value\" are expected."},
    {"LargerThan1MB", padded("enable: false\n# ", 1024 * 1024 + 1),
     "the file is larger than 1 MB, too large to hold settings."},
    {"KeyWrittenAgainAfterTheSavedEmptyList",
     "hiddenWorkspaces: []\nidleTime: 5\nhiddenWorkspaces:\n  - C:\\notes\n",
     "line 3, column 1, key \"hiddenWorkspaces\": this key appears twice in the file; keep one of the two."},
    {"KeyWrittenTwiceInAGroupOnceQuoted", "{enable: true, \"enable\": false}\n",
     "line 1, column 16, key \"enable\": this key appears twice in the file; keep one of the two."},
    {"UnknownKeyWrittenTwiceIsNamedByItsPlace", "\"my key\": 1\nidleTime: 5\n\"my key\": 2\n",
     "line 3, column 1: this key appears twice in the file; keep one of the two."},
    {"HiddenWorkspacesAGroup", "hiddenWorkspaces: {a: C:\\work}\n",
     "line 1, column 19, key \"hiddenWorkspaces\": a group stands where a list of folders is expected; write "
     "each folder on a line of its own, as \"  - C:\\notes\"."},
    {"HiddenWorkspacesEntryWithAColonIsAGroup", "hiddenWorkspaces:\n  - C:\\a\n  - C:\\notes: my notes\n",
     "line 3, column 5, key \"hiddenWorkspaces\": this list entry is not a folder path; write each folder on "
     "a line of its own after \"- \", and put a path that holds \": \" in single quotes."},
    {"HiddenWorkspacesEntryThatIsAList", "hiddenWorkspaces: [C:\\a, [C:\\b]]\n",
     "line 1, column 26, key \"hiddenWorkspaces\": this list entry is not a folder path; write each folder "
     "on "
     "a line of its own after \"- \", and put a path that holds \": \" in single quotes."},
    {"HiddenWorkspacesLineEndAndTabFromDoubleQuotes", "hiddenWorkspaces:\n  - \"C:\\notes\\temp\"\n",
     "line 2, column 5, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control "
     "character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); write the "
     "path in single quotes, or without quotes."},
    {"HiddenWorkspacesNulFromDoubleQuotes", "hiddenWorkspaces: \"C:\\0\"\n",
     "line 1, column 19, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); "
     "write the path in single quotes, or without quotes."},
    {"HiddenWorkspacesNextLineFromDoubleQuotes", "hiddenWorkspaces:\n  - \"C:\\Notes\"\n",
     "line 2, column 5, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control "
     "character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); write the "
     "path in single quotes, or without quotes."},
    {"HiddenWorkspacesC1ControlFromAHexEscape", "hiddenWorkspaces:\n  - \"C:\\\\x\\x9Bnotes\"\n",
     "line 2, column 5, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control "
     "character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); write the "
     "path in single quotes, or without quotes."},
    {"HiddenWorkspacesLineSeparatorFromDoubleQuotes", "hiddenWorkspaces: [\"D:\\Local\"]\n",
     "line 1, column 20, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); "
     "write the path in single quotes, or without quotes."},
    {"HiddenWorkspacesParagraphSeparatorFromDoubleQuotes", "hiddenWorkspaces:\n  - \"E:\\Pics\"\n",
     "line 2, column 5, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control "
     "character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); write the "
     "path in single quotes, or without quotes."},
    {"HiddenWorkspacesBlockTextKeepsItsLineEnd", "hiddenWorkspaces:\n  - |\n    C:\\notes\n",
     "line 2, column 5, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or another "
     "control "
     "character, which a backslash in double quotes makes (\"\\n\" is a line end, \"\\t\" a tab); write the "
     "path in single quotes, or without quotes."},
    {"HiddenWorkspacesPathOf4097Bytes", "hiddenWorkspaces:\n  - C:\\a\n  - C:\\" + text(4094) + "\n",
     "line 3, column 5, key \"hiddenWorkspaces\": this folder path is longer than 4096 bytes, the most "
     "Quillcast reads; hide a folder with a shorter path that holds it."},
    {"HiddenWorkspaces257Folders", "hiddenWorkspaces:\n  -\n" + listOf(257),
     "line 259, column 5, key \"hiddenWorkspaces\": more than 256 folders are listed, the most Quillcast "
     "reads; hide a folder that holds several of them instead."},
    {"HiddenWorkspacesRelativePath", "hiddenWorkspaces:\n  - C:\\a\n  - notes\\private\n",
     "line 3, column 5, key \"hiddenWorkspaces\": this entry is not a whole folder path, so it can never "
     "match; write the folder with its drive, as C:\\notes, or as a network path, as \\\\server\\share."},
    {"HiddenWorkspacesDriveWithoutASeparator", "hiddenWorkspaces: [C:notes]\n",
     "line 1, column 20, key \"hiddenWorkspaces\": this entry is not a whole folder path, so it can never "
     "match; write the folder with its drive, as C:\\notes, or as a network path, as \\\\server\\share."},
    {"HiddenWorkspacesOneLeadingSeparator", "hiddenWorkspaces: \\notes\n",
     "line 1, column 19, key \"hiddenWorkspaces\": this entry is not a whole folder path, so it can never "
     "match; write the folder with its drive, as C:\\notes, or as a network path, as \\\\server\\share."},
    {"HiddenWorkspacesEmptyText", "hiddenWorkspaces:\n  - ''\n",
     "line 2, column 5, key \"hiddenWorkspaces\": this entry is not a whole folder path, so it can never "
     "match; write the folder with its drive, as C:\\notes, or as a network path, as \\\\server\\share."},
    {"HiddenWorkspacesItemsAtTheKeysIndentationNameTheKey", "hiddenWorkspaces:\n- C:\\a\n- 42\n",
     "line 3, column 3, key \"hiddenWorkspaces\": this entry is not a whole folder path, so it can never "
     "match; write the folder with its drive, as C:\\notes, or as a network path, as \\\\server\\share."},
    {"ButtonsAThirdEntry",
     "buttons:\n  - {label: a, url: b}\n  -\n  - {label: c, url: d}\n  - label: e\n    url: f\n",
     "line 5, column 5, key \"buttons\": more than 2 buttons are listed, the most Discord shows; remove the "
     "others."},
    {"ButtonsASingleValue", "buttons: Docs\n",
     "line 1, column 10, key \"buttons\": a single value or a group stands where a list of buttons is "
     "expected; write each button below the key as \"  - label: Docs\", with its \"    url: "
     "https://example.com\" on the next line."},
    {"ButtonsAGroupInPlaceOfTheList", "buttons:\n  label: Docs\n  url: https://example.com\n",
     "line 2, column 3, key \"buttons\": a single value or a group stands where a list of buttons is "
     "expected; write each button below the key as \"  - label: Docs\", with its \"    url: "
     "https://example.com\" on the next line."},
    {"ButtonsEntryThatIsAText", "buttons:\n  - Docs https://example.com\n",
     "line 2, column 5, key \"buttons\": this button is not a label with an address; write it as \"- label: "
     "Docs\", with \"url: https://example.com\" on the next line, lined up with \"label\"."},
    {"ButtonsEntryThatIsAList", "buttons: [{label: a, url: b}, [c, d]]\n",
     "line 1, column 31, key \"buttons\": this button is not a label with an address; write it as \"- "
     "label: Docs\", with \"url: https://example.com\" on the next line, lined up with \"label\"."},
    {"ButtonsEntryWithAnotherKey", "buttons:\n  - label: a\n    url: b\n    icon: c\n",
     "line 4, column 5, key \"buttons\": a button holds only a \"label\" and a \"url\"; remove this key or "
     "correct its spelling."},
    {"ButtonsEntryKeysMatchInTheirCase", "buttons:\n  - Label: a\n    url: b\n",
     "line 2, column 5, key \"buttons\": a button holds only a \"label\" and a \"url\"; remove this key or "
     "correct its spelling."},
    {"ButtonsEntryWithoutAUrl", "buttons:\n  - label: a\n  - label: b\n    url: c\n",
     "line 2, column 5, key \"buttons\": this button has no \"url\"; give every button a \"label\" and a "
     "\"url\"."},
    {"ButtonsEntryWithoutALabel", "buttons: [{url: https://example.com}]\n",
     "line 1, column 11, key \"buttons\": this button has no \"label\"; give every button a \"label\" and "
     "a \"url\"."},
    {"ButtonsEntryWithAKeyTwice", "buttons:\n  - label: a\n    url: b\n    label: c\n",
     "line 4, column 5, key \"buttons\": this key appears twice in the file; keep one of the two."},
    {"ButtonsLabelThatIsAList", "buttons:\n  - label: [a]\n    url: b\n",
     "line 2, column 12, key \"buttons\": a button's label and url are texts; write the text on the key's "
     "line, in quotes if it holds \": \"."},
    {"ButtonsUrlWithAColonAndSpaceIsAGroup", "buttons:\n  - label: a\n    url: see: https://example.com\n",
     "line 3, column 13, key \"buttons\": a second colon followed by a space; put a text that holds \": \" "
     "in "
     "quotes."},
    {"ButtonsUrlEmptyIsReportedAtItsKey", "buttons:\n  - label: a\n    url:\n",
     "line 3, column 5, key \"buttons\": a button's label and url are texts; write the text on the key's "
     "line, in quotes if it holds \": \"."},
    {"ButtonsLabelOf129Bytes", "buttons:\n  - label: " + text(129) + "\n    url: b\n",
     "line 2, column 12, key \"buttons\": this label is longer than 128 bytes, the most Quillcast reads; "
     "Discord shows at most 32 characters."},
    {"ButtonsUrlOf1025Bytes", "buttons:\n  - label: a\n    url: " + text(1025) + "\n",
     "line 3, column 10, key \"buttons\": this address is longer than 1024 bytes, the most Quillcast reads; "
     "Discord takes at most 512 characters."},
    {"ButtonsWrittenTwice", "buttons: []\nbuttons:\n  - {label: a, url: b}\n",
     "line 2, column 1, key \"buttons\": this key appears twice in the file; keep one of the two."},
};

// The prefix Files also serves LoadEncodings. The two do not clash, because the suite's name is
// part of each test's full name.
INSTANTIATE_TEST_SUITE_P(Files, SettingsErrors, ::testing::ValuesIn(settingsErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture address that cannot serve is told once, as a note, and the rest of the file is in force.
TEST_F(LoadConfig, APictureAddressThatCannotServeIsANoteNotAnError)
{
    // The three spaces after the colon put the address at column 17, which shows that the note
    // points at the value and not at the key. The settings on either side of it have to load as
    // usual.
    writeConfigFile("enable: false\nimageBaseUrl:   http://example.com/pictures/\nidleTime: 60\n");
    setCurrentConfig(defaults());
    // The notes are returned and not thrown, so the record is in force by the time the caller sees
    // them.
    const SettingsNotes notes = loadConfig();
    PluginConfig expected = defaults();
    expected.enable = false;
    expected.idleTime = 60;
    // The address stays in the record as the user wrote it, even though the note says that it is
    // not used.
    expected.imageBaseUrl = "http://example.com/pictures/";
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
    EXPECT_EQ(notes,
              SettingsNotes{"Quillcast does not use a setting of its settings file \"" + configFileText() +
                            "\": line 2, column 17, key \"imageBaseUrl\": this picture address is not an "
                            "absolute https address, such as https://example.com/pictures/; the pictures "
                            "go out by their keys, as the Art Assets of the Discord application, "
                            "instead."});

    // The address is 20 + 217 = 237 characters, one over the limit of 236. It stands in quotes
    // here, and column 15 is that of the opening quote.
    writeConfigFile("imageBaseUrl: \"https://example.com/" + text(217) + "\"\n");
    SettingsNotes again;
    // Calls loadConfigFile with the path directly. It returns the record and fills the notes
    // passed to it, and the record keeps the long address whole.
    EXPECT_EQ(loadConfigFile(configFile().wstring(), again).imageBaseUrl, "https://example.com/" + text(217));
    EXPECT_EQ(again,
              SettingsNotes{"Quillcast does not use a setting of its settings file \"" + configFileText() +
                            "\": line 1, column 15, key \"imageBaseUrl\": this picture address is longer "
                            "than 236 characters, which leaves too little room for a picture's key "
                            "within Discord's 256; the pictures go out by their keys, as the Art Assets "
                            "of the Discord application, instead."});
}

// The counterpart of the test above: 20 + 216 = 236 characters is still accepted without a note,
// as are an empty address, a usual one and a document that does not mention the key.
TEST_F(LoadConfig, AddressesThatServeOrNoneGiveNoNote)
{
    // The longest address that serves: 236 characters, and the longest key with ".png" makes 256.
    const std::string longest = "https://example.com/" + text(216);
    // The literals are wrapped in std::string because the elements of a braced list in a range for
    // must all have one type, and the last one is already a std::string.
    for (const std::string& document :
         {std::string("imageBaseUrl: ''\n"), std::string("enable: true\n"),
          std::string("imageBaseUrl: https://example.com/\n"), "imageBaseUrl: " + longest + "\n"}) {
        // Adds the document to a failure inside the loop, which would otherwise not show which of
        // them gave a note.
        SCOPED_TRACE(document);
        writeConfigFile(document);
        EXPECT_EQ(loadConfig(), SettingsNotes{});
    }
    // The loop leaves its last document behind. Without a file the defaults apply, and they have
    // to give no note either.
    std::filesystem::remove(configFile());
    EXPECT_EQ(loadConfig(), SettingsNotes{});
}

// Loading has to ask the host for its folder, which is allowed on one thread alone. The refusal
// must come out as an exception and leave the settings and the lock as they were.
TEST_F(LoadConfig, FromAnotherThreadRaisesTheGuardsErrorAndReleasesTheLock)
{
    writeConfigFile("enable: false\n");
    const PluginConfig before = defaults();
    setCurrentConfig(before);
    std::string failure;
    runOnOtherThread([&] {
        try {
            loadConfig();
        } catch (const std::runtime_error& error) {
            // The error is caught on the thread that raised it and just its text is carried out.
            // Reading that text afterwards relies on runOnOtherThread returning after the work is
            // done.
            failure = error.what();
        }
    });
    EXPECT_EQ(failure, "NppSendMessage cannot be called from a background thread.");
    // No message reached the host, so the guard acts before anything is sent and not after.
    EXPECT_EQ(host_.totalMessageCount(), 0);
    EXPECT_TRUE(sameRecords(currentConfig(), before));
    EXPECT_TRUE(configLockFreeElsewhere());
}

// The folder is fetched in two steps: a first message with no buffer asks for its length, and a
// second one fills a buffer of that size.
TEST_F(LoadConfig, AsksTheHostForTheLengthThenTheDirectory)
{
    EXPECT_EQ(getConfigFilePath(), configDirectory().native() + L"\\Quillcast.yaml");
    // The count is asserted because the lines below index the messages. It also shows that one
    // path costs exactly two messages.
    ASSERT_EQ(host_.messages().size(), 2u);
    EXPECT_EQ(host_.messages()[0].wParam, 0u);
    EXPECT_EQ(host_.messages()[0].lParam, 0);
    // The size passed on is one more than the length of the folder, which leaves room for the
    // terminating zero. Passing the bare length would leave no place for it.
    EXPECT_EQ(host_.messages()[1].wParam, configDirectory().native().size() + 1);
}

} // namespace
} // namespace quillcast::testing
