#include "config_file_fixture.h"

#include "message_box_watcher.h"

#include "build_config.h"

#include <algorithm>

namespace quillcast::testing {
namespace {

constexpr char pathError[] = "Error getting the configuration file path. ";
constexpr char writeError[] = "Error writing to the configuration file. ";

std::vector<std::string> splitCrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "the last line has no CR LF";
    return lines;
}

std::string systemText(DWORD error)
{
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof(text), nullptr);
    std::string reason = text;
    reason.erase(reason.find_last_not_of("\r\n ") + 1);
    return reason;
}

PluginConfig unusualSettings()
{
    PluginConfig config;
    setDefaultConfig(config);
    config.clientId = 1234567890123456789;
    config.refreshTime = 20000;
    copyConfigText(config.detailsFormat, "%(LANG) # not a comment: \"quoted\" 'single'");
    copyConfigText(config.stateFormat, "~");
    copyConfigText(config.largeTextFormat, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    config.enable = false;
    config.hideState = true;
    config.langImage = false;
    config.elapsedTime = false;
    config.hideDetails = true;
    config.buttonRepository = true;
    config.hideIfPrivate = true;
    config.hideIdleStatus = true;
    config.idleTime = -7;
    return config;
}

class SaveConfig : public ConfigFileTest {
public:
    MessageBoxWatcher boxes;

    void expectOneErrorBox(const std::string& text)
    {
        ASSERT_EQ(boxes.shown().size(), 1u);
        const ShownMessageBox& box = boxes.shown()[0];
        EXPECT_EQ(box.caption, "Quillcast");
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.icon, MessageBoxIcon::error);
        EXPECT_EQ(box.owner, host_.mainWindow());
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    }
};

TEST_F(SaveConfig, CreatesTheMissingDirectoriesAndWritesFourteenKeysInOrderWithCrLf)
{
    ASSERT_FALSE(std::filesystem::exists(configDirectory().parent_path().parent_path()));
    setCurrentConfig(defaults());
    ASSERT_TRUE(saveConfig());
    EXPECT_TRUE(boxes.shown().empty());

    const std::string bytes = readConfigFile();
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
    const std::vector<std::string> lines = splitCrLfLines(bytes);
    const std::vector<std::string> keys = {
        "hideDetails",      "elapsedTime",   "enable",         "langImage",       "hideState",
        "clientId",         "detailsFormat", "stateFormat",    "largeTextFormat", "refreshTime",
        "buttonRepository", "hideIfPrivate", "hideIdleStatus", "idleTime"};
    ASSERT_EQ(lines.size(), keys.size()) << bytes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, keys[i].size() + 2), keys[i] + ": ") << lines[i];
    EXPECT_EQ(lines[0], "hideDetails: false");
    EXPECT_EQ(lines[2], "enable: true");
    EXPECT_EQ(lines[5], "clientId: " + std::to_string(build::defaultClientId));
    EXPECT_EQ(lines[9], "refreshTime: 1000");
    EXPECT_EQ(lines[13], "idleTime: 300");
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});

    setCurrentConfig(PluginConfig{});
    loadConfig();
    EXPECT_TRUE(sameRecords(currentConfig(), defaults()));
}

TEST(WriteConfigDocument, WritesEveryKeyInItsFixedOrderAndQuoting)
{
    const std::string expected = "hideDetails: true\r\n"
                                 "elapsedTime: false\r\n"
                                 "enable: false\r\n"
                                 "langImage: false\r\n"
                                 "hideState: true\r\n"
                                 "clientId: 1234567890123456789\r\n"
                                 "detailsFormat: \"%(LANG) # not a comment: \\\"quoted\\\" 'single'\"\r\n"
                                 "stateFormat: \"~\"\r\n"
                                 "largeTextFormat: caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n"
                                 "refreshTime: 20000\r\n"
                                 "buttonRepository: true\r\n"
                                 "hideIfPrivate: true\r\n"
                                 "hideIdleStatus: true\r\n"
                                 "idleTime: -7\r\n";
    EXPECT_EQ(writeConfigDocument(unusualSettings()), expected);
}

TEST_F(SaveConfig, ReplacesTheWholeFileAndReadsBackTheSameRecord)
{
    writeConfigFile("# my notes\nenable: false\nfavourite: 1\n" + std::string(4000, '#') + "\n");
    loadConfig();
    PluginConfig expected = defaults();
    expected.enable = false;
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
    ASSERT_TRUE(saveConfig());
    const std::string rewritten = readConfigFile();
    EXPECT_EQ(rewritten.find('#'), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("favourite"), std::string::npos);
    EXPECT_EQ(splitCrLfLines(rewritten).size(), 14u);

    setCurrentConfig(unusualSettings());
    ASSERT_TRUE(saveConfig());
    EXPECT_EQ(splitCrLfLines(readConfigFile()).size(), 14u) << readConfigFile();
    setCurrentConfig(defaults());
    loadConfig();
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});
}

TEST_F(SaveConfig, TakesTheLockAgainWhenTheCallerHoldsIt)
{
    const CriticalSectionGuard guard(configLock);
    pluginConfig = unusualSettings();
    EXPECT_TRUE(saveConfig());
    EXPECT_TRUE(std::filesystem::exists(configFile()));
}

TEST_F(SaveConfig, WithoutADirectoryFromTheHostReportsThePathError)
{
    host_.state().configDirectory.clear();
    setCurrentConfig(unusualSettings());
    EXPECT_FALSE(saveConfig());
    expectOneErrorBox(std::string(pathError) + "Failed to get plugin config directory.");
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, FromAnotherThreadReportsTheGuardsError)
{
    bool saved = true;
    std::vector<ShownMessageBox> shown;
    runOnOtherThread([&] {
        MessageBoxWatcher ownBoxes;
        saved = saveConfig();
        shown = ownBoxes.shown();
    });
    EXPECT_FALSE(saved);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              std::string(pathError) + "NppSendMessage cannot be called from a background thread.");
    EXPECT_EQ(shown[0].caption, "Quillcast");
    EXPECT_EQ(shown[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(shown[0].owner, host_.mainWindow());
    EXPECT_FALSE(std::filesystem::exists(configDirectory()));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, ADirectoryThatCannotBeCreatedIsReportedWithTheSystemsReason)
{
    // A file stands where the editor's plugins directory should be.
    std::filesystem::create_directories(configDirectory().parent_path().parent_path());
    std::ofstream(configDirectory().parent_path()) << "not a directory";
    setCurrentConfig(unusualSettings());
    EXPECT_FALSE(saveConfig());
    expectOneErrorBox(std::string(writeError) + systemText(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, AReplacementThatCannotSucceedLeavesNoTemporaryFileBehind)
{
    std::filesystem::create_directories(configFile() / L"inside");
    setCurrentConfig(unusualSettings());
    EXPECT_FALSE(saveConfig());
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string& text = boxes.shown()[0].text;
    EXPECT_EQ(text.substr(0, sizeof(writeError) - 1), writeError);
    EXPECT_GT(text.size(), sizeof(writeError) - 1) << "no reason given";
    EXPECT_TRUE(std::filesystem::is_directory(configFile() / L"inside"));
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, ShowsItsErrorBoxWithTheSettingsLockFree)
{
    // While the box waits for the user, the workers must still reach the settings.
    std::filesystem::create_directories(configFile());
    std::vector<bool> freeWhileOpen;
    boxes.whileOpen([&](const ShownMessageBox&) { freeWhileOpen.push_back(configLockFreeElsewhere()); });
    EXPECT_FALSE(saveConfig());
    EXPECT_EQ(freeWhileOpen, std::vector<bool>{true});
}

TEST_F(SaveConfig, AHeldFileKeepsItsOldContents)
{
    const std::string old = "enable: false\r\nidleTime: 45\r\n";
    writeConfigFile(old);
    setCurrentConfig(unusualSettings());
    {
        // Held as an editor or a scanner holds it: others may read and write, so truncating
        // and rewriting in place would go through, but the file may not be replaced.
        FileHandle held(CreateFileW(configFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.valid());
        EXPECT_FALSE(saveConfig());
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.substr(0, sizeof(writeError) - 1), writeError);
    EXPECT_EQ(readConfigFile(), old);
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});
}

} // namespace
} // namespace quillcast::testing
