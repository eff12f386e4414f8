#include "plugin_session.h"
#include "scratch_directory.h"

#include "build_config.h"
#include "util/unicode.h"
#include "util/unix_time.h"
#include "util/win32_handle.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace quillcast::testing {
namespace {

using nlohmann::json;

constexpr int langCpp = 3;
constexpr int langUserDefined = 15;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool detailsAre(const json& activity, const std::string& details)
{
    return activity.is_object() && activity.value("details", "") == details;
}

struct ProcessThread {
    KernelHandle handle; // opened so that its end can be waited for
    ULONG_PTR start = 0; // where it began; 0 until it runs, for Wine learns it only then
};

std::vector<ProcessThread> processThreads()
{
    using QueryThread = NTSTATUS(NTAPI*)(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    constexpr auto startAddressClass = static_cast<THREADINFOCLASS>(9); // ThreadQuerySetWin32StartAddress
    std::vector<ProcessThread> threads;
    const FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        ProcessThread thread{
            KernelHandle(OpenThread(THREAD_QUERY_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ThreadID))};
        if (thread.handle &&
            query(thread.handle.get(), startAddressClass, &thread.start, sizeof(thread.start), nullptr) >= 0)
            threads.push_back(std::move(thread));
    }
    return threads;
}

// The threads of this process that started in the DLL's code; none while it is not loaded.
std::vector<KernelHandle> threadsOfTheDll()
{
    const auto base = reinterpret_cast<ULONG_PTR>(GetModuleHandleW(L"Quillcast.dll"));
    if (base == 0)
        return {};
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const ULONG_PTR end = base + nt->OptionalHeader.SizeOfImage;

    std::vector<ProcessThread> threads;
    waitUntil([&] {
        threads = processThreads();
        return std::none_of(threads.begin(), threads.end(),
                            [](const ProcessThread& t) { return t.start == 0; });
    });
    std::vector<KernelHandle> inside;
    for (ProcessThread& thread : threads) {
        if (thread.start >= base && thread.start < end)
            inside.push_back(std::move(thread.handle));
    }
    return inside;
}

bool ended(const KernelHandle& thread)
{
    return WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
}

// A workspace lookup's thread ends on its own soon after it has answered, and holds the DLL
// until then: waits for every thread of the DLL to end.
bool dllThreadsEnd()
{
    bool allEnded = true;
    for (const KernelHandle& thread : threadsOfTheDll())
        allEnded = WaitForSingleObject(thread.get(), 20000) == WAIT_OBJECT_0 && allEnded;
    return allEnded;
}

// A sample workspace: a git checkout with an origin remote and a .gitignore.
class PluginDllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = scratch.makeDirectory("engine");
        scratch.writeFile("engine/.git/config", "[core]\n\tbare = false\n[remote \"origin\"]\n"
                                                "\turl = https://user:token@example.com/team/engine.git\n");
        scratch.writeFile("engine/.gitignore", "*.log\n");
        mainCpp = scratch.writeFile("engine/src/main.cpp", std::string(1200, 'x'));
        readme = scratch.writeFile("engine/README.md", "# Engine\n");
        debugLog = scratch.writeFile("engine/debug.log", "secret\n");
    }

    void TearDown() override
    {
        // Until its threads have ended they hold the DLL, and the next test would be given it
        // again with this one's globals.
        if (session.dll) {
            session.shutdown();
            EXPECT_TRUE(dllThreadsEnd());
        }
        for (const ShownMessageBox& box : session.boxes.shown())
            ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
    }

    ScratchDirectory scratch;
    std::filesystem::path root, mainCpp, readme, debugLog;
    PluginSession session;
};

TEST_F(PluginDllTest, AnswersTheHostsQueriesWithItsNameAndMenu)
{
    session.start();
    EXPECT_STREQ(session.dll->getName(), L"Quillcast");
    EXPECT_TRUE(session.dll->isUnicode());
    EXPECT_TRUE(session.dll->messageProc(WM_USER + 5, 1, 2));

    int count = 0;
    FuncItem* items = session.dll->getFuncsArray(&count);
    ASSERT_EQ(count, 7);
    const wchar_t* names[] = {
        L"Show presence", L"Hide this workspace", L"", L"Options", L"", L"Edit configuration file", L"About"};
    for (int row = 0; row < count; ++row) {
        EXPECT_STREQ(items[row].itemName, names[row]);
        EXPECT_EQ(items[row].pFunc == nullptr, names[row][0] == L'\0');
        // Checked at start while the presence is on, as it is by default.
        EXPECT_EQ(items[row].init2Check, row == 0);
        EXPECT_EQ(items[row].pShKey, nullptr) << "a shortcut is the user's to map";
    }
}

TEST_F(PluginDllTest, ShowsTheEditedFileFollowsSwitchesAndClearsAtShutdown)
{
    session.writeConfig("imageBaseUrl: \"\"\nclientId: 12345678901234567\nbuttonRepository: true\n");
    const auto startedAt = currentUnixTime();
    session.start();
    session.openAtStart(mainCpp, langCpp, 1200);

    ASSERT_TRUE(session.discord.waitForHandshakes(1));
    const auto handshake = json::parse(session.discord.frames().at(0).payload);
    EXPECT_EQ(handshake, json::parse(R"({"v":1,"client_id":"12345678901234567"})"));

    const auto shown =
        session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); });
    ASSERT_TRUE(shown);
    const json& activity = shown->activity;
    EXPECT_EQ(activity["state"], "Size: 1.17 KB");
    EXPECT_EQ(activity["assets"], json::parse(R"({"large_image":"cpp","large_text":"Editing a C++ file",
                                                   "large_url":"https://example.com/team/engine.git",
                                                   "small_image":"favicon","small_text":"Notepad++"})"));
    EXPECT_EQ(activity["buttons"],
              json::parse(R"([{"label":"View Repository","url":"https://example.com/team/engine.git"}])"));
    ASSERT_TRUE(activity.contains("timestamps"));
    const auto start = activity["timestamps"]["start"].get<std::int64_t>();
    EXPECT_GE(start, startedAt);
    EXPECT_LE(start, currentUnixTime());

    // A tab switch is sent at once, from the notification itself.
    const auto before = session.discord.frameCount();
    session.switchTo(readme, langUserDefined, 9);
    const auto switched =
        session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: README.md"); }, before);
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->activity["assets"]["large_image"], "markdown");
    EXPECT_EQ(switched->activity["timestamps"]["start"], start);

    session.dll->notify(notify::langChanged);
    session.dll->notify(notify::fileRenamed);
    session.dll->notify(0xFFFFFFF0u); // a tab control's own code: ignored

    session.shutdown();
    const auto sent = session.sentActivities();
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent.back().activity.is_null()) << "the last command clears the presence";
    EXPECT_EQ(sent.back().frameIndex, session.discord.frameCount() - 1);
    EXPECT_TRUE(session.discord.waitForOpenConnections(0));

    // Nothing starts again after shutdown, whatever the editor still sends: once the lookups
    // have ended, no thread of the plug-in is left to reach Discord.
    ASSERT_TRUE(dllThreadsEnd());
    const auto framesAfter = session.discord.frameCount();
    const auto handshakesAfter = session.discord.handshakeCount();
    session.switchTo(mainCpp, langCpp, 1200);
    session.moveCaret(3, 4);
    EXPECT_TRUE(threadsOfTheDll().empty());
    EXPECT_EQ(session.discord.frameCount(), framesAfter);
    EXPECT_EQ(session.discord.handshakeCount(), handshakesAfter);
    session.dll.reset();
}

TEST_F(PluginDllTest, ShowsAPrivateFileAndTheIdlePresence)
{
    // The idle status waits until the private file has been shown: with the 4-second pace,
    // an idle state that came first would be the newest and replace it unseen.
    session.writeConfig("imageBaseUrl: \"\"\nhideIfPrivate: true\nhideIdleStatus: true\nidleTime: 1\n");
    session.start();
    session.openAtStart(debugLog, 0, 7);

    ASSERT_TRUE(session.discord.waitForHandshakes(1));
    EXPECT_EQ(json::parse(session.discord.frames().at(0).payload)["client_id"],
              std::to_string(build::defaultClientId));
    const auto hidden = session.waitForActivity([](const json& a) { return detailsAre(a, "Private File"); });
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->activity["assets"],
              json::parse(R"({"large_image":"favicon","large_text":"Notepad++"})"));
    EXPECT_FALSE(hidden->activity.contains("state"));
    EXPECT_FALSE(hidden->activity.contains("buttons"));

    session.writeConfig("imageBaseUrl: \"\"\nhideIfPrivate: true\nidleTime: 1\n");
    session.saveFile(session.configDirectory() / L"Quillcast.yaml", 11);
    const auto idle = session.waitForActivity([](const json& a) { return detailsAre(a, "Idling"); },
                                              hidden->frameIndex + 1);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->activity["assets"], json::parse(R"({"large_image":"idle","large_text":"Notepad++"})"));

    // Typing again brings the normal presence back; the idle status, hidden again, leaves it.
    session.writeConfig("imageBaseUrl: \"\"\nhideIfPrivate: true\nhideIdleStatus: true\nidleTime: 1\n");
    session.saveFile(session.configDirectory() / L"Quillcast.yaml", 11);
    session.switchTo(mainCpp, langCpp, 1200);
    EXPECT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); },
                                        idle->frameIndex + 1));
}

// The open settings dialog, found from a thread timer while its modal loop runs.
HWND openDialog = nullptr;
HWND dialogOwner = nullptr;

void CALLBACK closeSettingsDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    openDialog = findOptionsDialog();
    if (!openDialog)
        return;
    dialogOwner = GetWindow(openDialog, GW_OWNER);
    PostMessageW(openDialog, WM_COMMAND, IDCANCEL, 0);
    KillTimer(nullptr, timer);
}

TEST_F(PluginDllTest, OptionsOpensTheSettingsDialogAndAboutNamesTheVersion)
{
    // The editor has the common controls ready before it loads plug-ins.
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_LINK_CLASS | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    session.start();
    int count = 0;
    FuncItem* items = session.dll->getFuncsArray(&count);

    const UINT_PTR timer = SetTimer(nullptr, 0, 50, closeSettingsDialog);
    items[3].pFunc();
    KillTimer(nullptr, timer);
    ASSERT_NE(openDialog, nullptr) << "dialog 107 comes from the DLL's own resources";
    EXPECT_EQ(dialogOwner, session.host.mainWindow());
    // The editor is asked, once, to theme the dialog (NPPM_DARKMODESUBCLASSANDTHEME, dmfInit).
    ASSERT_EQ(session.host.messageCount(HostWindow::main, 2136), 1);
    const auto request =
        std::find_if(session.host.messages().begin(), session.host.messages().end(),
                     [](const ReceivedMessage& received) { return received.message == 2136; });
    EXPECT_EQ(request->wParam, 0x0000000Bu);
    EXPECT_EQ(request->lParam, reinterpret_cast<LPARAM>(openDialog));

    items[6].pFunc();
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    const ShownMessageBox about = session.boxes.shown()[0];
    EXPECT_EQ(about.caption, "Quillcast");
    EXPECT_EQ(about.icon, MessageBoxIcon::information);
    EXPECT_NE(about.text.find("Quillcast " + std::string(build::version)), std::string::npos) << about.text;
    session.boxes.clear();
}

// Notepad++ has no console, so About tells the connection's state; Discord's user name comes
// from the stand-in's READY reply.
TEST_F(PluginDllTest, AboutTellsTheConnectionState)
{
    session.discord.stop();
    session.start();
    session.dll->notify(notify::ready);
    int count = 0;
    FuncItem* items = session.dll->getFuncsArray(&count);
    const auto aboutSays = [&](const std::string& line) {
        const bool said = waitUntil([&] {
            session.boxes.clear();
            items[6].pFunc();
            return session.boxes.shown().size() == 1 &&
                   session.boxes.shown()[0].text.find(line) != std::string::npos;
        });
        if (!said)
            ADD_FAILURE() << "About never said \"" << line << "\"; last: "
                          << (session.boxes.shown().empty() ? "" : session.boxes.shown()[0].text);
        session.boxes.clear();
        return said;
    };

    EXPECT_TRUE(aboutSays("Not connected to Discord: Could not connect to Discord. Is Discord running?"));
    session.discord.start();
    EXPECT_TRUE(aboutSays("Connected to Discord as stand-in"));

    session.writeConfig("enable: false\n");
    session.saveFile(session.configDirectory() / L"Quillcast.yaml", 5);
    EXPECT_TRUE(aboutSays("Rich presence is off"));
}

TEST_F(PluginDllTest, EditConfigurationFileCreatesTheFileOnceAndOpensIt)
{
    session.start();
    int count = 0;
    FuncItem* items = session.dll->getFuncsArray(&count);
    const auto path = session.configDirectory() / L"Quillcast.yaml";
    ASSERT_FALSE(std::filesystem::exists(path.parent_path())) << "a fresh editor has no Config folder yet";

    items[5].pFunc();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(readFile(path).find("enable: true\r\n"), std::string::npos);
    ASSERT_EQ(session.host.openedFiles().size(), 1u);
    EXPECT_EQ(std::filesystem::path(session.host.openedFiles()[0]), path);

    // An existing file is opened as it stands, never rewritten.
    session.writeConfig("# mine\nidleTime: 42\n");
    items[5].pFunc();
    EXPECT_EQ(readFile(path), "# mine\nidleTime: 42\n");
    EXPECT_EQ(session.host.openedFiles().size(), 2u);
}

TEST_F(PluginDllTest, SavingTheSettingsFileInTheEditorAppliesItAtOnceAndABrokenSaveKeepsIt)
{
    session.start();
    session.openAtStart(mainCpp, langCpp, 1200);
    ASSERT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); }));
    const auto settings = session.configDirectory() / L"Quillcast.yaml";

    const std::string edited = "# my own notes\ndetailsFormat: Hacking on %(file)\n";
    session.writeConfig(edited);
    auto before = session.discord.frameCount();
    session.saveFile(settings, 11);
    EXPECT_TRUE(
        session.waitForActivity([](const json& a) { return detailsAre(a, "Hacking on main.cpp"); }, before));
    EXPECT_EQ(readFile(settings), edited);

    const std::string broken = "detailsFormat: [Broken %(file)\n";
    session.writeConfig(broken);
    session.saveFile(settings, 11);
    session.saveFile(settings, 11);
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(session.boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(session.boxes.shown()[0].owner, session.host.mainWindow());
    session.boxes.clear();
    EXPECT_EQ(readFile(settings), broken);

    // The settings in force stay, not the defaults.
    before = session.discord.frameCount();
    session.switchTo(readme, langUserDefined, 9);
    EXPECT_TRUE(
        session.waitForActivity([](const json& a) { return detailsAre(a, "Hacking on README.md"); }, before));
}

TEST_F(PluginDllTest, ASavedSettingsFileTakesANewIdAndTheSwitchAsTheDialogDoes)
{
    session.start();
    session.openAtStart(mainCpp, langCpp, 1200);
    ASSERT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); }));
    const auto settings = session.configDirectory() / L"Quillcast.yaml";

    // The new application ID applies at once: a handshake with it, then the presence.
    session.writeConfig("clientId: 22222222222222222\n");
    session.saveFile(settings, 3);
    ASSERT_TRUE(session.discord.waitForHandshakes(2));
    const auto handshake = [&] {
        for (const auto& frame : session.discord.frames())
            if (frame.opcode == 0 && frame.connection == 2)
                return json::parse(frame.payload);
        return json();
    }();
    EXPECT_EQ(handshake.value("client_id", ""), "22222222222222222");
    EXPECT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); },
                                        session.discord.frameCount() - 1));
    EXPECT_TRUE(session.boxes.shown().empty());

    session.writeConfig("clientId: 22222222222222222\nenable: false\n");
    session.saveFile(settings, 3);
    EXPECT_TRUE(session.discord.waitForOpenConnections(0));
    const auto sent = session.sentActivities();
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent.back().activity.is_null()) << "switched off, the presence is cleared";
}

TEST_F(PluginDllTest, AnUnreadableSettingsFileIsReportedOnceAndTheDefaultsRun)
{
    session.writeConfig("enable: [unclosed\n");
    session.start();
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(session.boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(session.boxes.shown()[0].owner, session.host.mainWindow());
    session.boxes.clear();

    session.openAtStart(mainCpp, langCpp, 1200);
    EXPECT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); }));
    EXPECT_EQ(readFile(session.configDirectory() / L"Quillcast.yaml"), "enable: [unclosed\n");
}

TEST_F(PluginDllTest, AFailingNotificationIsShownOnceAndTheNextOnesStillWork)
{
    session.start();
    session.openAtStart(mainCpp, langCpp, 1200);
    ASSERT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); }));

    // A name too long for the host-text buffer: the growing buffer gives up.
    session.host.state().fileName.assign(1100000, L'n');
    session.dll->notify(notify::updateUi);
    session.dll->notify(notify::updateUi);
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(session.boxes.shown()[0].icon, MessageBoxIcon::error);
    session.boxes.clear();

    const auto before = session.discord.frameCount();
    session.switchTo(readme, langUserDefined, 9);
    EXPECT_TRUE(
        session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: README.md"); }, before));
}

TEST_F(PluginDllTest, AReplyTheParserCannotHoldFailsTheHandshakeAndTheWorkerConnectsAgain)
{
    // A number beyond double's range is valid JSON that the reply parser cannot hold: the
    // handshake fails with a result, so no box appears and the worker simply tries again.
    session.discord.script(Reply::raw(1, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1e999}})"));
    session.start();
    session.openAtStart(mainCpp, langCpp, 1200);
    ASSERT_TRUE(session.discord.waitForHandshakes(2));
    EXPECT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); }));
    session.moveCaret(2, 2);
    EXPECT_TRUE(session.boxes.shown().empty());
}

// Until the editor is ready its thread runs the start of every plug-in: the workers and the
// first reading of the editor wait for NPPN_READY.
TEST_F(PluginDllTest, ShutdownEndsTheWorkersAndNoThreadOutlivesTheUnload)
{
    session.start();
    session.dll->notify(notify::toolbarModification);
    session.host.clearMessages();
    session.dll->notify(notify::bufferActivated);
    session.dll->notify(notify::updateUi);
    EXPECT_EQ(session.host.totalMessageCount(), 0) << "the editor is not read before it is ready";
    EXPECT_TRUE(threadsOfTheDll().empty()) << "no worker before the editor is ready";

    session.openAtStart(mainCpp, langCpp, 1200);
    const std::vector<KernelHandle> workers = threadsOfTheDll();
    EXPECT_GE(workers.size(), 2u) << "the refresh and idle workers, and the lookups";
    ASSERT_TRUE(session.waitForActivity([](const json& a) { return detailsAre(a, "Editing: main.cpp"); }));

    session.shutdown();
    for (const KernelHandle& worker : workers)
        EXPECT_TRUE(ended(worker)) << "the shutdown returned before a worker ended";
    EXPECT_TRUE(dllThreadsEnd());
    session.dll.reset();
    EXPECT_EQ(GetModuleHandleW(L"Quillcast.dll"), nullptr);
}

} // namespace
} // namespace quillcast::testing
