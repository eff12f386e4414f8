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

struct LoadCase {
    const char* name;
    std::string document;
    Change change; // what the loaded record holds beyond the defaults
};

void PrintTo(const LoadCase& loadCase, std::ostream* out)
{
    *out << loadCase.name;
}

class LoadConversions : public ConfigFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadConversions, FillTheRecordWithTheFallBacksAndRangeRules)
{
    writeConfigFile(GetParam().document);
    loadConfig();
    PluginConfig expected = defaults();
    if (GetParam().change)
        GetParam().change(expected);
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
}

std::string text(std::size_t count, char c = 'a')
{
    return std::string(count, c);
}

// A document of exactly size bytes: start, then filler continuing the comment start opens.
std::string padded(const std::string& start, std::size_t size)
{
    return start + text(size - start.size(), 'x');
}

std::vector<std::string> foldersUpTo(std::size_t count)
{
    std::vector<std::string> folders;
    for (std::size_t index = 0; index < count; ++index)
        folders.push_back("C:\\w" + std::to_string(index));
    return folders;
}

std::string listOf(std::size_t count)
{
    std::string list;
    for (const std::string& folder : foldersUpTo(count))
        list += "  - " + folder + "\n";
    return list;
}

const LoadCase loadCases[] = {
    {"OnlyEnableFalse", "enable: false\n", [](PluginConfig& c) { c.enable = false; }},
    {"BooleanWordsInEveryCase",
     "hideDetails: yes\nelapsedTime: off\nenable: N\nlangImage: NO\nhideState: On\nbuttonRepository: TRUE\n"
     "hideIfPrivate: Y\nhideIdleStatus: True\n",
     [](PluginConfig& c) {
         c.hideDetails = true;
         c.elapsedTime = false;
         c.enable = false;
         c.langImage = false;
         c.hideState = true;
         c.buttonRepository = true;
         c.hideIfPrivate = true;
         c.hideIdleStatus = true;
     }},
    {"BooleansThatAreNotWordsFallBack",
     "hideDetails: 1\nenable: 0\nlangImage: ~\nhideState: [true]\nelapsedTime: {a: b}\nbuttonRepository: "
     "maybe\n"
     "hideIfPrivate: tRUE\nhideIdleStatus:\n",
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
    {"TextsExplicitNullAreTheWordNull", "detailsFormat:\nstateFormat: ~\nlargeTextFormat: null\n",
     [](PluginConfig& c) {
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
    {"HiddenWorkspacesBlockList",
     "hiddenWorkspaces:\n  - C:\\work\\secret\n  - 'D:/client x/'\n  - \\\\server\\share\n",
     [](PluginConfig& c) {
         c.hiddenWorkspaces = {"C:\\work\\secret", "D:/client x/", "\\\\server\\share"};
     }},
    {"HiddenWorkspacesFlowList", "hiddenWorkspaces: [C:\\a, \"caf\\u00E9\"]\n",
     [](PluginConfig& c) {
         c.hiddenWorkspaces = {"C:\\a", "caf\xC3\xA9"};
     }},
    {"HiddenWorkspacesEmptyList", "hiddenWorkspaces: []\n", {}},
    {"HiddenWorkspacesOfTheWrongKindGiveTheEmptyList", "hiddenWorkspaces: C:\\work\n", {}},
    {"HiddenWorkspacesAMappingGivesTheEmptyList", "hiddenWorkspaces: {a: C:\\work}\n", {}},
    {"HiddenWorkspacesNullGivesTheEmptyList", "hiddenWorkspaces:\n", {}},
    {"HiddenWorkspacesEntriesThatAreNotTextsAreSkipped",
     "hiddenWorkspaces:\n  - ~\n  -\n  - ''\n  - [C:\\a]\n  - {b: c}\n  - C:\\kept\n  - \"nul\\0inside\"\n",
     [](PluginConfig& c) { c.hiddenWorkspaces = {"C:\\kept"}; }},
    {"HiddenWorkspacesKeepTheFirst256", "hiddenWorkspaces:\n" + listOf(300),
     [](PluginConfig& c) { c.hiddenWorkspaces = foldersUpTo(256); }},
    {"HiddenWorkspacesSkipAPathLongerThan4096Bytes",
     "hiddenWorkspaces:\n  - C:\\" + text(4093) + "\n  - C:\\" + text(4094) + "\n",
     [](PluginConfig& c) { c.hiddenWorkspaces = {"C:\\" + text(4093)}; }},
    {"FileOfExactly1MB", padded("enable: false\n# ", 1024 * 1024), [](PluginConfig& c) { c.enable = false; }},
    {"AnyOrderOtherKeysCommentsAndCrLf",
     "# written by hand\r\nidleTime: 60\r\nunknown: [1, 2]\r\nclientId: 10000000000000001 # mine\r\n",
     [](PluginConfig& c) {
         c.idleTime = 60;
         c.clientId = 10000000000000001;
     }},
};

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

void encodedChange(PluginConfig& c)
{
    copyConfigText(c.detailsFormat, "\xD0\x9A\xD0\xBE\xD0\xB4 %(file)");
    copyConfigText(c.stateFormat, "\xE4\xBD\x9C\xE4\xB8\x9A");
    copyConfigText(c.largeTextFormat, "\xE0\xB4\x8A %(LANG)");
    c.idleTime = 60;
    c.enable = false;
}

std::string withLineEnds(const std::string& text, const std::vector<std::string>& ends)
{
    std::string result;
    std::size_t line = 0;
    for (const char c : text) {
        if (c == '\n')
            result += ends[line++ % ends.size()];
        else
            result += c;
    }
    return result;
}

std::string utf16(const std::string& utf8, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const wchar_t unit : toWide(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct EncodingCase {
    const char* name;
    std::string bytes;
    Change change;
    UINT ansiCodePage = 0; // the system code page the row assumes; 0 for any
};

void PrintTo(const EncodingCase& encodingCase, std::ostream* out)
{
    *out << encodingCase.name;
}

const EncodingCase encodingCases[] = {
    {"Utf8", encodedSettings, encodedChange},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBF" + encodedSettings, encodedChange},
    {"Utf16LittleEndianWithByteOrderMark", utf16(withLineEnds(encodedSettings, {"\r\n"}), false),
     encodedChange},
    {"Utf16BigEndianWithByteOrderMark", utf16(withLineEnds(encodedSettings, {"\r\n"}), true), encodedChange},
    {"Utf16LittleEndianCrOnly", utf16(withLineEnds(encodedSettings, {"\r"}), false), encodedChange},
    {"AnsiWithEAcute", "detailsFormat: caf\xE9 %(file)\r\nidleTime: 60\r\n",
     [](PluginConfig& c) {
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

TEST_P(LoadEncodings, ReadTheSameSettings)
{
    // Wine takes the code page from the machine's locale.
    if (GetParam().ansiCodePage != 0 && GetACP() != GetParam().ansiCodePage)
        GTEST_SKIP() << "the system code page is " << GetACP();
    writeConfigFile(GetParam().bytes);
    loadConfig();
    PluginConfig expected = defaults();
    GetParam().change(expected);
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
}

INSTANTIATE_TEST_SUITE_P(Files, LoadEncodings, ::testing::ValuesIn(encodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigText, CutKeepsTheFieldValidAndZeroFilled)
{
    PluginConfig config;
    std::fill(std::begin(config.detailsFormat), std::end(config.detailsFormat), '\xAB');
    std::fill(std::begin(config.stateFormat), std::end(config.stateFormat), '\xAB');
    copyConfigText(config.detailsFormat, std::string(126, 'x') + "\xC3\xA9");
    EXPECT_EQ(configText(config.detailsFormat), std::string(126, 'x'));
    for (std::size_t i = 126; i < configTextSize; ++i)
        EXPECT_EQ(config.detailsFormat[i], '\0') << i;
    copyConfigText(config.stateFormat, std::string("ab\0cd", 5));
    EXPECT_EQ(configText(config.stateFormat), "ab");
    EXPECT_EQ(config.stateFormat[3], '\0');
}

TEST(ConfigDefaults, MatchTheBuiltInValues)
{
    PluginConfig config;
    std::fill(std::begin(config.largeTextFormat), std::end(config.largeTextFormat), '\xAB');
    config.hiddenWorkspaces = {"C:\\work"};
    config.idleTime = 7;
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
    PluginConfig again;
    setDefaultConfig(again);
    EXPECT_TRUE(sameSettings(config, again));
}

class LoadConfig : public ConfigFileTest {};

TEST_F(LoadConfig, WithoutAFileGivesTheDefaultsAndCreatesNothing)
{
    setCurrentConfig(PluginConfig{});
    loadConfig();
    EXPECT_TRUE(sameRecords(currentConfig(), defaults()));
    EXPECT_FALSE(std::filesystem::exists(configDirectory()));

    std::filesystem::create_directories(configDirectory());
    loadConfig();
    EXPECT_TRUE(configDirectoryEntries().empty());
}

struct LoadFailure {
    const char* name;
    std::function<void(ConfigFileTest&)> arrange;
    // The whole text raised, from the file's name as the messages give it.
    std::function<std::string(const std::string& file)> message;
};

void PrintTo(const LoadFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class LoadFailures : public LoadConfig, public ::testing::WithParamInterface<LoadFailure> {};

std::string notRead(const std::string& file, const std::string& reason)
{
    return message::settingsNotRead(file, reason);
}

const LoadFailure loadFailures[] = {
    {"HostGivesNoDirectory", [](ConfigFileTest& test) { test.host_.state().configDirectory.clear(); },
     [](const std::string&) { return std::string(message::settingsFolderUnknown); }},
    {"FileIsADirectory",
     [](ConfigFileTest& test) {
         std::filesystem::create_directories(test.configDirectory() / L"Quillcast.yaml");
     },
     [](const std::string& file) { return notRead(file, systemText(ERROR_ACCESS_DENIED)); }},
    {"SyntaxError", [](ConfigFileTest& test) { test.writeConfigFile("enable: [true\n"); },
     [](const std::string& file) {
         return notRead(file,
                        message::settingsErrorAt(2, 1, "enable", message::settingsSyntax::unclosedList));
     }},
    {"EmptyFile", [](ConfigFileTest& test) { test.writeConfigFile(""); },
     [](const std::string& file) { return notRead(file, message::settingsFileEmpty); }},
    {"OnlyComments", [](ConfigFileTest& test) { test.writeConfigFile("# enable: false\n"); },
     [](const std::string& file) { return notRead(file, message::settingsFileEmpty); }},
    {"LoneTilde", [](ConfigFileTest& test) { test.writeConfigFile("~\n"); },
     [](const std::string& file) { return notRead(file, message::settingsFileEmpty); }},
    {"RootIsAPlainWord", [](ConfigFileTest& test) { test.writeConfigFile("quillcast\n"); },
     [](const std::string& file) {
         return notRead(file, message::settingsErrorAt(1, 1, "", message::settingsSyntax::rootNotMapping));
     }},
    {"LargerThan1MB",
     [](ConfigFileTest& test) { test.writeConfigFile(padded("enable: false\n# ", 1024 * 1024 + 1)); },
     [](const std::string& file) { return notRead(file, message::settingsFileTooLarge); }},
    {"Utf16SyntaxErrorCountsCharacters",
     [](ConfigFileTest& test) {
         test.writeConfigFile(utf16("idleTime: 60\r\nstateFormat: \xC3\xA9t\xC3\xA9: x\r\n", false));
     },
     [](const std::string& file) {
         return notRead(file,
                        message::settingsErrorAt(2, 17, "stateFormat", message::settingsSyntax::secondColon));
     }},
};

TEST_P(LoadFailures, RaiseTheirMessageAndLeaveTheRecordAndTheLockAlone)
{
    GetParam().arrange(*this);
    PluginConfig before = defaults();
    before.idleTime = 4242;
    copyConfigText(before.stateFormat, "before the load");
    before.hiddenWorkspaces = {"C:\\kept"};
    setCurrentConfig(before);

    try {
        loadConfig();
        ADD_FAILURE() << "loadConfig did not raise";
    } catch (const UserFacingError& error) {
        EXPECT_EQ(error.what(), GetParam().message(configFileText()));
    }
    EXPECT_TRUE(sameRecords(currentConfig(), before));
    EXPECT_TRUE(configLockFreeElsewhere());
}

INSTANTIATE_TEST_SUITE_P(Table, LoadFailures, ::testing::ValuesIn(loadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadConfig, FileThatCannotBeOpenedRaisesTheSystemsReasonAndReleasesTheLock)
{
    writeConfigFile("enable: false\n");
    const PluginConfig before = defaults();
    setCurrentConfig(before);
    {
        // Opened without sharing, as another program may hold it.
        FileHandle held(CreateFileW(configFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.valid());
        try {
            loadConfig();
            ADD_FAILURE() << "loadConfig did not raise";
        } catch (const UserFacingError& error) {
            EXPECT_EQ(error.what(), notRead(configFileText(), systemText(ERROR_SHARING_VIOLATION)));
        }
    }
    EXPECT_TRUE(sameRecords(currentConfig(), before));
    EXPECT_TRUE(configLockFreeElsewhere());
}

struct SyntaxCase {
    const char* name;
    std::string document;
    std::size_t line; // as Notepad++ counts, from 1
    std::size_t column;
    const char* key;
    const char* description;
};

void PrintTo(const SyntaxCase& syntaxCase, std::ostream* out)
{
    *out << syntaxCase.name;
}

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

// The place is the one Notepad++'s status bar shows there: a column per character, a tab up
// to the next multiple of four.
TEST_P(SyntaxErrors, NameTheirPlaceTheirKeyAndTheFaultInPlainWords)
{
    const SyntaxCase& syntax = GetParam();
    try {
        readConfigDocument(syntax.document, "C:\\npp\\Quillcast.yaml");
        ADD_FAILURE() << "the document was read";
    } catch (const UserFacingError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text, message::settingsNotRead("C:\\npp\\Quillcast.yaml",
                                                 message::settingsErrorAt(syntax.line, syntax.column,
                                                                          syntax.key, syntax.description)));
        for (const char* jargon : {"yaml-cpp", "YAML", "exception", "operator[]", "std::"})
            EXPECT_EQ(text.find(jargon), std::string::npos) << text;
    }
}

namespace syntax = message::settingsSyntax;

const SyntaxCase syntaxCases[] = {
    {"UnclosedListAtTheEnd", "enable: [false\n", 2, 1, "enable", syntax::unclosedList},
    {"UnclosedGroup", "idleTime: 5\nhideState: {a: 1\n", 3, 1, "hideState", syntax::unclosedGroup},
    {"SecondColon", "detailsFormat: a: b\n", 1, 17, "detailsFormat", syntax::secondColon},
    {"ColumnsCountCharactersNotBytes", "detailsFormat: caf\xC3\xA9 \xE2\x82\xAC: b\n", 1, 22, "detailsFormat",
     syntax::secondColon},
    {"TabReachesTheNextMultipleOfFour", "stateFormat: \"a\t\\q\"\n", 1, 19, "stateFormat",
     syntax::unknownEscape},
    {"CrLfLineEnds", "idleTime: 5\r\nenable: [x\r\n", 3, 1, "enable", syntax::unclosedList},
    {"TabIndentationNamesNoKey", "enable: true\n\tidleTime: 5\n", 2, 1, "", syntax::tabIndentation},
    {"ListItemAfterAKey", "enable: true\n- b\n", 2, 1, "", syntax::indentation},
    {"InsideTheHiddenWorkspacesList", "hiddenWorkspaces:\n  - C:\\a\n  # mine\n  - [x\n", 5, 1,
     "hiddenWorkspaces", syntax::unclosedList},
    {"CharacterThatCannotStartAValue", "@x\n", 1, 1, "", syntax::badCharacter},
    {"UnknownDirective", "%YAML 2.0\n---\nenable: true\n", 1, 1, "", syntax::badDirective},
    {"ReferenceToNoAnchor", "langImage: *nothing\n", 1, 12, "langImage", syntax::badReference},
};

INSTANTIATE_TEST_SUITE_P(Documents, SyntaxErrors, ::testing::ValuesIn(syntaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
            failure = error.what();
        }
    });
    EXPECT_EQ(failure, "NppSendMessage cannot be called from a background thread.");
    EXPECT_EQ(host_.totalMessageCount(), 0);
    EXPECT_TRUE(sameRecords(currentConfig(), before));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(LoadConfig, AsksTheHostForTheLengthThenTheDirectory)
{
    EXPECT_EQ(getConfigFilePath(), configDirectory().native() + L"\\Quillcast.yaml");
    ASSERT_EQ(host_.messages().size(), 2u);
    EXPECT_EQ(host_.messages()[0].wParam, 0u);
    EXPECT_EQ(host_.messages()[0].lParam, 0);
    EXPECT_EQ(host_.messages()[1].wParam, configDirectory().native().size() + 1);
}

} // namespace
} // namespace quillcast::testing
