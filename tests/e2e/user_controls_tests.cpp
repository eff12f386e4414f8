// The user's own controls through the real DLL: the presence switched on and off from the
// menu or the toolbar, a workspace kept off the profile, and Discord's reason for a refused
// application ID in About.
#include "plugin_session.h"
#include "scratch_directory.h"

#include "config/plugin_config.h"
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace quillcast::testing {
namespace {

using nlohmann::json;

constexpr int langText = 0;
constexpr int firstCommandId = 22000; // the editor numbers plug-in commands from its own base

enum Row { showPresence = 0, hideWorkspace = 1, options = 3, about = 6 };

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UserControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.writeFile("engine/.git/config",
                          "[remote \"origin\"]\n\turl = https://example.com/team/engine\n");
        atRoot = scratch.writeFile("engine/main.cpp", "int main() {}\n");
        deep = scratch.writeFile("engine/src/a/b/deep.cpp", "// deep\n");
        sibling = scratch.writeFile("tools/run.cpp", "// tools\n");
    }

    void TearDown() override
    {
        if (session.dll)
            session.shutdown();
        for (const ShownMessageBox& box : session.boxes.shown())
            ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
    }

    // setInfo and the menu, with the command IDs the editor fills in.
    void start()
    {
        session.start();
        int count = 0;
        items = session.dll->getFuncsArray(&count);
        for (int row = 0; row < count; ++row)
            items[row].cmdID = firstCommandId + row;
    }

    bool shows(const std::string& details, std::size_t since = 0)
    {
        return session.waitForDetails(details, since);
    }

    std::optional<bool> checked(Row row) const { return session.host.menuItemChecked(firstCommandId + row); }
    std::filesystem::path settingsFile() const { return session.configDirectory() / L"Quillcast.yaml"; }
    std::string engineFolder() const { return toUtf8(atRoot.parent_path().wstring()); }

    // The workspace's name in the state line and its repository button in every frame that
    // shows a file of it by name.
    void showWorkspaceAndButton() const
    {
        session.writeConfig("buttonRepository: true\nstateFormat: \"In %(workspace)\"\n");
    }

    // No frame from `since` on shows a file of the workspace: not its name, the workspace's
    // or the repository button.
    void expectNothingOfTheWorkspaceSince(std::size_t since) const
    {
        for (const SentActivity& sent : session.sentActivities()) {
            if (sent.frameIndex < since)
                continue;
            const std::string text = sent.activity.dump();
            for (const char* name : {"engine", "main.cpp", "deep.cpp"})
                EXPECT_EQ(text.find(name), std::string::npos) << "frame " << sent.frameIndex << ": " << text;
            EXPECT_FALSE(sent.activity.is_object() && sent.activity.contains("buttons")) << text;
        }
    }

    // The box a failed save shows, taken off the list of boxes.
    void expectSaveFailureBox()
    {
        ASSERT_EQ(session.boxes.shown().size(), 1u);
        const std::string opening =
            "Quillcast could not save its settings to \"" + toUtf8(settingsFile().wstring()) + "\": ";
        EXPECT_EQ(session.boxes.shown()[0].text.rfind(opening, 0), 0u) << session.boxes.shown()[0].text;
        EXPECT_EQ(session.boxes.shown()[0].caption, "Quillcast");
        session.boxes.clear();
    }

    std::string aboutText()
    {
        session.boxes.clear();
        items[about].pFunc();
        const std::string text = session.boxes.shown().empty() ? "" : session.boxes.shown()[0].text;
        session.boxes.clear();
        return text;
    }

    ScratchDirectory scratch;
    std::filesystem::path atRoot, deep, sibling;
    PluginSession session;
    FuncItem* items = nullptr;
};

TEST_F(UserControlsTest, ShowPresenceSwitchesThePresenceOffAndOnAndSavesIt)
{
    start();
    session.openAtStart(atRoot, langText, 14);
    ASSERT_TRUE(shows("Editing: main.cpp"));
    EXPECT_EQ(checked(showPresence), true);

    const std::size_t atCommand = session.discord.frameCount();
    items[showPresence].pFunc();
    EXPECT_TRUE(session.discord.waitForOpenConnections(0));
    ASSERT_FALSE(session.sentActivities().empty());
    EXPECT_TRUE(session.sentActivities().back().activity.is_null()) << "the presence is cleared";
    for (const SentActivity& sent : session.sentActivities())
        EXPECT_TRUE(sent.frameIndex < atCommand || sent.activity.is_null()) << sent.activity.dump();
    EXPECT_NE(readFile(settingsFile()).find("enable: false\r\n"), std::string::npos);
    EXPECT_EQ(checked(showPresence), false);

    // Switched on again, the newest presence comes back.
    session.switchTo(deep, langText, 8);
    const std::size_t before = session.discord.frameCount();
    items[showPresence].pFunc();
    EXPECT_TRUE(shows("Editing: deep.cpp", before));
    EXPECT_NE(readFile(settingsFile()).find("enable: true\r\n"), std::string::npos);
    EXPECT_EQ(checked(showPresence), true);

    // Switched off in the file and saved in the editor, the check mark follows.
    session.writeConfig("enable: false\n");
    session.saveFile(settingsFile(), 7);
    EXPECT_TRUE(session.discord.waitForOpenConnections(0));
    EXPECT_EQ(checked(showPresence), false);
}

TEST_F(UserControlsTest, TheToolbarButtonIsRegisteredWithItsThreePictures)
{
    start();
    session.dll->notify(notify::toolbarModification);
    const auto& registrations = session.host.toolbarRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].commandId, firstCommandId + showPresence);
    EXPECT_TRUE(registrations[0].bitmapValid);
    EXPECT_TRUE(registrations[0].iconValid);
    EXPECT_TRUE(registrations[0].darkIconValid);
}

TEST_F(UserControlsTest, AHiddenWorkspaceShowsAsPrivateAtAnyDepthAndSurvivesARestart)
{
    start();
    session.openAtStart(atRoot, langText, 14);
    ASSERT_TRUE(shows("Editing: main.cpp"));
    items[hideWorkspace].pFunc();
    ASSERT_TRUE(shows("Private File"));
    EXPECT_EQ(checked(hideWorkspace), true);

    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string details;
        bool hidden;
    };
    const Case cases[] = {
        {"three levels deep", deep, "Private File", true},
        {"a sibling workspace", sibling, "Editing: run.cpp", false},
        {"the root again", atRoot, "Private File", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = session.discord.frameCount();
        session.switchTo(c.file, langText, 10 + static_cast<LRESULT>(&c - cases));
        EXPECT_TRUE(shows(c.details, before));
        EXPECT_EQ(checked(hideWorkspace), c.hidden);
    }
    for (const auto& sent : session.sentActivities()) {
        const std::string text = sent.activity.dump();
        EXPECT_EQ(text.find("engine"), std::string::npos) << "nothing of the hidden workspace: " << text;
        EXPECT_EQ(text.find("deep.cpp"), std::string::npos) << text;
    }

    // The saved list holds at the next start.
    session.shutdown();
    session.dll.reset();
    start();
    session.openAtStart(deep, langText, 8);
    EXPECT_TRUE(shows("Private File", session.discord.frameCount()));

    // Unhidden from a file deep inside, the whole workspace shows again.
    const std::size_t before = session.discord.frameCount();
    items[hideWorkspace].pFunc();
    EXPECT_TRUE(shows("Editing: deep.cpp", before));
    EXPECT_EQ(checked(hideWorkspace), false);
}

// Written by hand, in another case and with forward slashes, the folder still matches.
TEST_F(UserControlsTest, AHiddenWorkspaceWrittenByHandMatchesAsWindowsComparesPaths)
{
    std::string folder = toUtf8(atRoot.parent_path().wstring());
    std::transform(folder.begin(), folder.end(), folder.begin(), [](char c) {
        return c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    session.writeConfig("hiddenWorkspaces:\n  - \"" + folder + "/\"\n");
    start();
    session.openAtStart(deep, langText, 8);
    EXPECT_TRUE(shows("Private File"));
}

TEST_F(UserControlsTest, HideThisWorkspaceDoesNothingForAnUnsavedBuffer)
{
    start();
    session.dll->notify(notify::bufferActivated);
    session.dll->notify(notify::ready);
    items[hideWorkspace].pFunc();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_EQ(checked(hideWorkspace), false);
}

// Ways a save fails for real: Windows refuses to replace a directory with a file, and to
// create a folder where a file stands.
struct Blocking {
    const char* name;
    void (*block)(const std::filesystem::path& settingsFile);
};

void PrintTo(const Blocking& blocking, std::ostream* out)
{
    *out << blocking.name;
}

const Blocking blockings[] = {
    {"TheFileReplacedByADirectory",
     [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directories(file);
     }},
    {"AFileWhereTheConfigurationFolderGoes",
     [](const std::filesystem::path& file) {
         std::filesystem::remove_all(file.parent_path());
         std::filesystem::create_directories(file.parent_path().parent_path());
         std::ofstream(file.parent_path(), std::ios::binary) << "in the way\n";
     }},
};

class FailedSave : public UserControlsTest, public ::testing::WithParamInterface<Blocking> {};

// Switched off, the presence stops at once, whatever the save gives: the next file never
// reaches Discord. Switched on again, it shows the newest file; the next save that succeeds
// writes what is in force.
TEST_P(FailedSave, ShowPresenceOffStopsThePresence)
{
    start();
    session.openAtStart(atRoot, langText, 14);
    ASSERT_TRUE(shows("Editing: main.cpp"));
    GetParam().block(settingsFile());

    const std::size_t atCommand = session.discord.frameCount();
    items[showPresence].pFunc();
    expectSaveFailureBox();
    EXPECT_EQ(checked(showPresence), false);
    EXPECT_TRUE(session.discord.waitForOpenConnections(0)) << "the presence goes on";
    const std::string aboutBox = aboutText();
    EXPECT_TRUE(aboutBox.ends_with("\n\nRich presence is off")) << aboutBox;
    session.switchTo(deep, langText, 8);
    session.moveCaret(3, 4);

    const std::size_t handshakesBefore = session.discord.handshakeCount();
    items[showPresence].pFunc();
    expectSaveFailureBox();
    EXPECT_EQ(checked(showPresence), true);
    const std::optional<SentActivity> back = session.waitForActivity(
        [](const json& activity) {
            return activity.is_object() && activity.value("details", "") == "Editing: deep.cpp";
        },
        atCommand);
    ASSERT_TRUE(back);
    EXPECT_GT(session.discord.handshakeCount(), handshakesBefore);
    const auto frames = session.discord.frames();
    EXPECT_GT(frames[back->frameIndex].connection, frames[atCommand - 1].connection)
        << "switched off, the presence went on on its connection";

    std::filesystem::remove_all(session.configDirectory());
    items[showPresence].pFunc();
    EXPECT_TRUE(session.boxes.shown().empty());
    EXPECT_NE(readFile(settingsFile()).find("enable: false\r\n"), std::string::npos);
}

// Hidden in a failed save, the workspace is hidden at once and stays hidden.
TEST_P(FailedSave, HideThisWorkspaceHidesTheWorkspace)
{
    showWorkspaceAndButton();
    start();
    session.openAtStart(atRoot, langText, 14);
    ASSERT_TRUE(shows("Editing: main.cpp"));
    GetParam().block(settingsFile());

    const std::size_t atCommand = session.discord.frameCount();
    items[hideWorkspace].pFunc();
    expectSaveFailureBox();
    EXPECT_EQ(checked(hideWorkspace), true);
    EXPECT_TRUE(shows("Private File", atCommand));
    session.switchTo(deep, langText, 8);
    EXPECT_EQ(checked(hideWorkspace), true);
    session.switchTo(sibling, langText, 9);
    EXPECT_TRUE(shows("Editing: run.cpp", atCommand));
    expectNothingOfTheWorkspaceSince(atCommand);
}

INSTANTIATE_TEST_SUITE_P(Blockings, FailedSave, ::testing::ValuesIn(blockings),
                         [](const ::testing::TestParamInfo<Blocking>& info) {
                             return std::string(info.param.name);
                         });

// Right after a switch, within the pace, no lookup has answered for the new file yet: the
// command still hides the whole workspace, not only the file's own folder.
TEST_F(UserControlsTest, HideThisWorkspaceRightAfterASwitchHidesTheWholeWorkspace)
{
    showWorkspaceAndButton();
    start();
    session.openAtStart(sibling, langText, 9);
    ASSERT_TRUE(shows("Editing: run.cpp"));
    session.switchTo(deep, langText, 8);

    const std::size_t atCommand = session.discord.frameCount();
    items[hideWorkspace].pFunc();
    EXPECT_EQ(checked(hideWorkspace), true) << "the file is hidden at once";
    const std::vector<std::string> expected{engineFolder()};
    EXPECT_TRUE(session.waitDispatching([&] {
        try {
            return loadConfigFile(settingsFile()).hiddenWorkspaces == expected;
        } catch (const std::exception&) {
            return false;
        }
    })) << readFile(settingsFile());
    EXPECT_TRUE(shows("Private File", atCommand));

    session.switchTo(atRoot, langText, 14);
    EXPECT_EQ(checked(hideWorkspace), true);
    session.switchTo(sibling, langText, 10);
    EXPECT_TRUE(shows("Editing: run.cpp", atCommand));
    expectNothingOfTheWorkspaceSince(atCommand);
    EXPECT_TRUE(session.boxes.shown().empty());
}

// Discord drops the connection right after the command, before the hidden frame went out:
// the first frame on the new connection keeps the workspace hidden.
TEST_F(UserControlsTest, AfterAReconnectionTheFirstFrameKeepsTheWorkspaceHidden)
{
    showWorkspaceAndButton();
    start();
    session.openAtStart(atRoot, langText, 14);
    ASSERT_TRUE(shows("Editing: main.cpp"));
    session.switchTo(deep, langText, 8);

    const std::size_t atCommand = session.discord.frameCount();
    items[hideWorkspace].pFunc();
    session.discord.stop();
    session.discord.start();
    const int oldConnection = session.discord.frames()[atCommand - 1].connection;
    std::optional<SentActivity> first;
    ASSERT_TRUE(session.waitDispatching([&] {
        const auto frames = session.discord.frames();
        for (const SentActivity& sent : session.sentActivities()) {
            if (sent.frameIndex >= atCommand && frames[sent.frameIndex].connection > oldConnection &&
                sent.activity.is_object()) {
                first = sent;
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(first->activity.value("details", ""), "Private File") << first->activity.dump();
    session.moveCaret(2, 2);
    session.switchTo(atRoot, langText, 15);
    EXPECT_TRUE(shows("Private File", first->frameIndex + 1));
    expectNothingOfTheWorkspaceSince(atCommand);
}

// At start-up the settings file could not be read: the toggles change what is in force and
// leave the file as the user wrote it, saying so once, until a save in the editor loads it.
TEST_F(UserControlsTest, TogglesLeaveASettingsFileThatCouldNotBeRead)
{
    const std::string unread = "hiddenWorkspaces:\n  - C:\\client\nenable: [false\n";
    session.writeConfig(unread);
    start();
    ASSERT_EQ(session.boxes.shown().size(), 1u) << "the file that could not be read";
    EXPECT_EQ(session.boxes.shown()[0].text,
              "Quillcast could not read its settings file \"" + toUtf8(settingsFile().wstring()) +
                  "\": line 4, column 1, key \"enable\": a list that starts with \"[\" has no closing \"]\". "
                  "Quillcast runs with the defaults.");
    session.boxes.clear();
    session.openAtStart(atRoot, langText, 14);
    ASSERT_TRUE(shows("Editing: main.cpp"));

    items[showPresence].pFunc();
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(
        session.boxes.shown()[0].text,
        "Quillcast could not read its settings file when Notepad++ started, so it leaves the file as it "
        "is: this change holds until Notepad++ closes. Saving from the Options dialog writes the settings "
        "in force to the file.");
    session.boxes.clear();
    EXPECT_EQ(checked(showPresence), false);
    EXPECT_TRUE(session.discord.waitForOpenConnections(0));

    const std::size_t before = session.discord.frameCount();
    items[showPresence].pFunc();
    EXPECT_TRUE(shows("Editing: main.cpp", before));
    const std::size_t atHide = session.discord.frameCount();
    items[hideWorkspace].pFunc();
    EXPECT_TRUE(shows("Private File", atHide));
    EXPECT_TRUE(session.boxes.shown().empty()) << "said once";
    EXPECT_EQ(readFile(settingsFile()), unread);

    // Saved without its error in the editor, the file is the user's again: the next toggle writes.
    session.writeConfig("enable: true\n");
    session.saveFile(settingsFile(), 7);
    const std::size_t atSecondHide = session.discord.frameCount();
    items[hideWorkspace].pFunc();
    EXPECT_TRUE(session.waitDispatching([&] {
        return readFile(settingsFile()).find(engineFolder()) != std::string::npos;
    })) << readFile(settingsFile());
    EXPECT_TRUE(shows("Private File", atSecondHide));
}

PluginDll* darkModeDll = nullptr;
HWND themedDialog = nullptr;

// While the Options dialog is open: the user switches Notepad++'s dark mode, then closes it.
void CALLBACK switchDarkModeThenClose(HWND, UINT, UINT_PTR timer, DWORD)
{
    themedDialog = findOptionsDialog();
    if (!themedDialog)
        return;
    darkModeDll->notify(notify::darkModeChanged);
    PostMessageW(themedDialog, WM_COMMAND, IDCANCEL, 0);
    KillTimer(nullptr, timer);
}

TEST_F(UserControlsTest, TheOpenDialogFollowsAChangeOfDarkMode)
{
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_LINK_CLASS | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    start();
    darkModeDll = &*session.dll;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, switchDarkModeThenClose);
    items[options].pFunc();
    KillTimer(nullptr, timer);
    ASSERT_NE(themedDialog, nullptr);

    std::vector<WPARAM> themings;
    for (const ReceivedMessage& received : session.host.messages())
        if (received.message == darkMode::subclassAndTheme &&
            received.lParam == reinterpret_cast<LPARAM>(themedDialog))
            themings.push_back(received.wParam);
    EXPECT_EQ(themings, (std::vector<WPARAM>{darkMode::initialTheming, darkMode::changedTheming}));
}

TEST_F(UserControlsTest, AboutGivesDiscordsReasonForARefusedApplicationId)
{
    session.discord.script(Reply::close(4000, "Invalid Client ID"));
    start();
    session.dll->notify(notify::ready);
    ASSERT_TRUE(session.discord.waitForHandshakes(1));
    const bool told = waitUntil([&] {
        session.boxes.clear();
        items[about].pFunc();
        return session.boxes.shown().size() == 1 &&
               session.boxes.shown()[0].text.find("Invalid Client ID") != std::string::npos;
    });
    EXPECT_TRUE(told) << (session.boxes.shown().empty() ? "" : session.boxes.shown()[0].text);
    session.boxes.clear();
}

} // namespace
} // namespace quillcast::testing
