/*
 * Saves settings records with saveConfig and compares the file's bytes, the folder's entries, the
 * error boxes and the record in memory with what is expected. One record of awkward values and its
 * exact document form a pair to which the writer and the reader are both held. The round trips put
 * another record in place before loadConfig, so that a load without effect would show. The failure
 * tests block the save at the host, the directory or the replacement, and several also look that
 * the record is unchanged and the settings lock is free.
 */
#include "config_file_fixture.h"

#include "message_box_watcher.h"

#include "build_config.h"

namespace quillcast::testing {
namespace {

// The key of each line of a settings document, but for the lines of a list below its key;
// every line ends in CR LF, the last one too.
std::vector<std::string> keysOf(const std::string& document)
{
    std::vector<std::string> keys;
    // Stands just past the last CR LF taken, so after the loop it equals the document's size only
    // when nothing follows the final line end. For "a: 1\r\nb:\r\n" it goes 0, 6, 10, and the size
    // is 10.
    std::size_t start = 0;
    for (std::size_t end; (end = document.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = document.substr(start, end - start);
        // The search splits at the pair alone, so a lone LF or CR stays inside a line. Without
        // this check "a: 1\nb: 2\r\n" would pass as one line with the single key "a".
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a line end other than CR LF: " << line;
        if (!line.starts_with(" "))
            keys.push_back(line.substr(0, line.find(':')));
    }
    EXPECT_EQ(start, document.size()) << "the last line has no CR LF";
    return keys;
}

// Gives each key of unusualDocument a value that needs care in YAML. A setting the writer gains
// needs a value here and a line in that document at the writer's place for it, or the comparisons
// of keys and bytes fail.
PluginConfig unusualSettings()
{
    PluginConfig config;
    setDefaultConfig(config);
    // Beyond 2^53, so a detour through a double would change the last digits.
    config.clientId = 1234567890123456789;
    config.refreshTime = 20000;
    // Unquoted, the blank and "#" would start a YAML comment, and "%" may not open a plain value.
    // The double quotes inside then have to be escaped.
    copyConfigText(config.detailsFormat, "%(LANG) # not a comment: \"quoted\" 'single'");
    // A bare ~ is YAML's null, so the writer must quote it to keep it a text.
    copyConfigText(config.stateFormat, "~");
    // Characters of two, three and four UTF-8 bytes, which are written as they are, without quotes
    // or escapes.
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
    // A plain YAML value has no escapes, so the first and last folders keep their single
    // backslashes. The ": " and " #" in the other two force double quotes, where a backslash is
    // doubled: C:\x becomes "C:\\x".
    config.hiddenWorkspaces = {"C:\\work\\secret", "D:/client: x/", "C:\\x # not a comment",
                               "\\\\server\\caf\xC3\xA9"};
    // Written as "", since a key with nothing after it would read as null rather than as an empty
    // text.
    config.imageBaseUrl = "";
    config.statusDisplay = StatusDisplayChoice::details;
    config.linkFile = true;
    // A colon forces quotes only before a blank, and "#" only after one, so the first address
    // stays plain while its label is quoted. The second button has a null word and a text that
    // begins with a quote.
    config.buttons = {{"Docs: %(file)", "https://example.com/docs/%(file)?q=a#top"}, {"~", "'x'"}};
    return config;
}

// The document of unusualSettings(): the one place that spells out the keys' order.
const std::string unusualDocument = "hideDetails: true\r\n"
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
                                    "idleTime: -7\r\n"
                                    "hiddenWorkspaces:\r\n"
                                    "  - C:\\work\\secret\r\n"
                                    "  - \"D:/client: x/\"\r\n"
                                    "  - \"C:\\\\x # not a comment\"\r\n"
                                    "  - \\\\server\\caf\xC3\xA9\r\n"
                                    "imageBaseUrl: \"\"\r\n"
                                    "statusDisplay: details\r\n"
                                    "linkFile: true\r\n"
                                    "buttons:\r\n"
                                    "  - label: \"Docs: %(file)\"\r\n"
                                    "    url: https://example.com/docs/%(file)?q=a#top\r\n"
                                    "  - label: \"~\"\r\n"
                                    "    url: \"'x'\"\r\n";

// Adds a message box watcher and the expected error texts to the settings file fixture. The
// watcher lives as long as the test; the test that saves on another thread makes one of its own
// there.
class SaveConfig : public ConfigFileTest {
public:
    MessageBoxWatcher boxes;

    // The box of a failed write: the file, the system's reason, and what became of the file.
    std::string writeFailure(DWORD error) const
    {
        return "Quillcast could not save its settings to \"" + configFileText() + "\": " + systemText(error) +
               " The file is left as it was.";
    }

    // The same for a reason that differs between Windows versions: some reason, in its place.
    void expectWriteFailure(const std::string& text) const
    {
        const std::string before = "Quillcast could not save its settings to \"" + configFileText() + "\": ";
        const std::string after = " The file is left as it was.";
        EXPECT_TRUE(text.starts_with(before) && text.ends_with(after)) << text;
        // Both ends would also match a text with nothing between them, so the length must exceed
        // their sum.
        EXPECT_GT(text.size(), before.size() + after.size()) << "no reason given";
    }

    void expectOneErrorBox(const std::string& text)
    {
        // Stops before the first box is read when there is none. It leaves this helper only; the
        // calling test goes on with its next line.
        ASSERT_EQ(boxes.shown().size(), 1u);
        const ShownMessageBox& box = boxes.shown()[0];
        EXPECT_EQ(box.caption, "Quillcast");
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.icon, MessageBoxIcon::error);
        EXPECT_EQ(box.owner, host_.mainWindow());
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    }
};

// Asks the writer without any file, so a failure here points at the text itself and not at the
// saving.
TEST(WriteConfigDocument, WritesEveryKeyInItsFixedOrderAndQuoting)
{
    EXPECT_EQ(writeConfigDocument(unusualSettings()), unusualDocument);
}

TEST_F(SaveConfig, CreatesTheMissingDirectoriesAndWritesEveryKeyAtItsDefaultToo)
{
    // With even this folder absent, the save has to create it, the one below it and the settings
    // directory.
    ASSERT_FALSE(std::filesystem::exists(configDirectory().parent_path().parent_path()));
    setCurrentConfig(defaults());
    ASSERT_TRUE(saveConfig());
    EXPECT_TRUE(boxes.shown().empty());

    const std::string bytes = readConfigFile();
    // Compares the keys and their order but not the values, which differ between the two records.
    EXPECT_EQ(keysOf(bytes), keysOf(unusualDocument)) << bytes;
    // The built-in ID is written out, not left empty as the dialog shows it.
    EXPECT_NE(bytes.find("\r\nclientId: " + std::to_string(build::defaultClientId) + "\r\n"),
              std::string::npos);
    // So is the address of the release's pictures, so that the user sees where they come from.
    EXPECT_NE(bytes.find("\r\nimageBaseUrl: " + std::string(build::defaultImageBaseUrl) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\r\nstatusDisplay: name\r\nlinkFile: false\r\nbuttons: []\r\n")) << bytes;
    // A single entry shows that a successful save leaves no temporary file either.
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});

    setCurrentConfig(PluginConfig{});
    loadConfig();
    EXPECT_TRUE(sameRecords(currentConfig(), defaults()));
}

TEST_F(SaveConfig, ReplacesTheWholeFileAndReadsBackTheSameRecord)
{
    // The note and the unknown key must be gone after the save. The file is over 4000 bytes long,
    // so a shorter document written over it without cutting the rest off would leave a visible
    // tail.
    writeConfigFile("# my notes\nenable: false\nfavourite: 1\n" + std::string(4000, '#') + "\n");
    loadConfig();
    PluginConfig expected = defaults();
    expected.enable = false;
    EXPECT_TRUE(sameRecords(currentConfig(), expected));
    ASSERT_TRUE(saveConfig());
    const std::string rewritten = readConfigFile();
    EXPECT_EQ(rewritten, writeConfigDocument(expected));

    setCurrentConfig(unusualSettings());
    ASSERT_TRUE(saveConfig());
    EXPECT_EQ(readConfigFile(), unusualDocument);
    // Replaces the saved record in memory, so that the unusual values found below can only come
    // from the file.
    setCurrentConfig(defaults());
    loadConfig();
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});
}

TEST_F(SaveConfig, TakesTheLockAgainWhenTheCallerHoldsIt)
{
    // saveConfig enters this lock on the same thread while the guard holds it. A critical section
    // lets its owner in again; a lock that is not recursive would hang here.
    const CriticalSectionGuard guard(configLock);
    // With the lock already held, the record is written directly instead of through
    // setCurrentConfig.
    pluginConfig = unusualSettings();
    EXPECT_TRUE(saveConfig());
    EXPECT_TRUE(std::filesystem::exists(configFile()));
}

TEST_F(SaveConfig, WithoutADirectoryFromTheHostReportsThePathError)
{
    host_.state().configDirectory.clear();
    setCurrentConfig(unusualSettings());
    EXPECT_FALSE(saveConfig());
    expectOneErrorBox("Quillcast could not find its settings file: Notepad++ did not name its plug-in "
                      "configuration folder. The settings were not saved.");
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    // The owner of a critical section can always enter it again, so a try from the saving thread
    // would not reveal a lock left held.
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, FromAnotherThreadReportsTheGuardsError)
{
    // Starts as true, so that the false expected below has to come from the call.
    bool saved = true;
    std::vector<ShownMessageBox> shown;
    runOnOtherThread([&] {
        MessageBoxWatcher ownBoxes;
        saved = saveConfig();
        // Copied out before the watcher goes out of scope, so the test's own thread can check the
        // boxes after the other thread has ended.
        shown = ownBoxes.shown();
    });
    EXPECT_FALSE(saved);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "NppSendMessage cannot be called from a background thread. The settings were not saved.");
    EXPECT_EQ(shown[0].caption, "Quillcast");
    EXPECT_EQ(shown[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(shown[0].owner, host_.mainWindow());
    // The save gives up before it touches the disk: not even the directory is made.
    EXPECT_FALSE(std::filesystem::exists(configDirectory()));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, ADirectoryThatCannotBeCreatedIsReportedWithTheSystemsReason)
{
    // A file stands where the editor's plugins directory should be.
    std::filesystem::create_directories(configDirectory().parent_path().parent_path());
    // The temporary stream closes at the end of this statement, so the file exists, closed, before
    // the save starts.
    std::ofstream(configDirectory().parent_path()) << "not a directory";
    setCurrentConfig(unusualSettings());
    EXPECT_FALSE(saveConfig());
    // The reason is the one for creating a directory whose name is taken, which Windows gives for
    // a file of that name too.
    expectOneErrorBox(writeFailure(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(sameRecords(currentConfig(), unusualSettings()));
    EXPECT_TRUE(configLockFreeElsewhere());
}

TEST_F(SaveConfig, AReplacementThatCannotSucceedLeavesNoTemporaryFileBehind)
{
    // A folder, with another inside, bears the settings file's name. A file cannot replace it, so
    // the save gets as far as its last step and fails there.
    std::filesystem::create_directories(configFile() / L"inside");
    setCurrentConfig(unusualSettings());
    EXPECT_FALSE(saveConfig());
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string& text = boxes.shown()[0].text;
    expectWriteFailure(text);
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
    // One entry is added for each box, so the comparison with {true} checks two things: that
    // exactly one box opened and that the lock was free meanwhile.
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
        // Without a valid handle nothing would bar the replacement, and the save below would
        // succeed.
        ASSERT_TRUE(held.valid());
        EXPECT_FALSE(saveConfig());
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    expectWriteFailure(boxes.shown()[0].text);
    // The handle is closed by now, and the old text must be there byte for byte, not cut short or
    // partly rewritten.
    EXPECT_EQ(readConfigFile(), old);
    EXPECT_EQ(configDirectoryEntries(), std::vector<std::string>{"Quillcast.yaml"});
}

} // namespace
} // namespace quillcast::testing
