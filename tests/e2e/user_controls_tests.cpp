// The user's own controls through the real DLL: the presence switched on and off from the
// menu or the toolbar, a workspace kept off the profile, and Discord's reason for a refused
// application ID in About.
#include "plugin_session.h"
#include "scratch_directory.h"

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

    items[showPresence].pFunc();
    EXPECT_TRUE(session.discord.waitForOpenConnections(0));
    ASSERT_FALSE(session.sentActivities().empty());
    EXPECT_TRUE(session.sentActivities().back().activity.is_null()) << "the presence is cleared";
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
