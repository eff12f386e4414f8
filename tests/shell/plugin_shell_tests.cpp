/*
 * Drives the plug-in through the entry points an editor calls and checks what reaches the user,
 * the settings and the host. Notifications go in through pluginBeNotified; the results are read
 * from the boxes that MessageBoxWatcher records, from the messages StandInHost counts, from the
 * settings in force and from the request held by the presence engine. The shell, its settings and
 * the engine are shared by the whole process, so a test that alters them affects later ones unless
 * it or its fixture puts them back. Host and watcher must therefore exist before the first
 * notification of a test.
 */
#include "message_box_watcher.h"
#include "scratch_directory.h"
#include "settings_fixture.h"
#include "stand_in_host.h"

#include "config/plugin_config.h"
#include "host/host.h"
#include "plugin/plugin_shell.h"
#include "presence/presence_engine.h"
#include "presence_probe.h"
#include "util/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace quillcast::testing {
namespace {

// Sends a notification that carries nothing but its code: the braces zero the rest, so the sender
// window is null and the buffer id is 0. Tests whose outcome depends on those fields fill in a
// notification of their own.
void notifyShell(UINT code)
{
    SCNotification notification{};
    notification.nmhdr.code = code;
    pluginBeNotified(notification);
}

// Two errors posted before one notification give one box with the later text, so the waiting
// errors are a single slot that a new post overwrites, not a queue.
TEST(PluginShell, ShowsTheLastPostedWorkerErrorOnceAtTheNextNotification)
{
    StandInHost host;
    MessageBoxWatcher boxes;

    PresenceProbe::postError(presenceEngine, "first failure");
    PresenceProbe::postError(presenceEngine, "second failure");
    notifyShell(0xFFFFFF00u); // a code the plug-in ignores still shows the waiting error
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast Error");
    EXPECT_EQ(boxes.shown()[0].text, "second failure");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
    EXPECT_EQ(host.totalMessageCount(), 0) << "an ignored code asks the host nothing";

    notifyShell(0xFFFFFF00u);
    PresenceProbe::postError(presenceEngine, "");
    notifyShell(0xFFFFFF00u);
    EXPECT_EQ(boxes.shown().size(), 1u) << "the slot is empty after showing, and an empty text raises no box";
}

// The editor's exit must not wait for a click: a failure still waiting while it shuts down
// goes to the debugger, not into a box, and a cancelled shut-down shows boxes again.
TEST(PluginShell, APendingErrorShowsNoBoxWhileTheEditorShutsDown)
{
    StandInHost host;
    MessageBoxWatcher boxes;
    PresenceProbe::postError(presenceEngine, "before the shut-down");
    // The error was posted before this notification, so the shell has to take note of the
    // shut-down before it looks at the waiting error. In the opposite order this very call would
    // raise a box.
    notifyShell(notify::beforeShutdown);
    PresenceProbe::postError(presenceEngine, "while the tabs close");
    notifyShell(notify::bufferActivated);
    EXPECT_TRUE(boxes.shown().empty());

    notifyShell(notify::cancelShutdown);
    PresenceProbe::postError(presenceEngine, "after the cancel");
    notifyShell(0xFFFFFF00u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "after the cancel");

    PresenceProbe::postError(presenceEngine, "at the shut-down");
    // The cancel above ended the first shut-down, and no beforeShutdown comes ahead of this code,
    // so shutdown has to hold back the box by itself.
    notifyShell(notify::shutdown);
    EXPECT_EQ(boxes.shown().size(), 1u);
    // The shut-down state belongs to the shell, not to the objects of this test. Left set, it
    // would also keep back the box that the next test expects.
    notifyShell(notify::cancelShutdown);
}

TEST(PluginShell, PostedWorkerErrorKeepsItsNonAsciiText)
{
    StandInHost host;
    MessageBoxWatcher boxes;
    // A Discord message quoting a path, in Cyrillic, Latin-1 and CJK characters.
    const std::string text = "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0: C:\\Users\\Zo\xC3\xAB\\"
                             "\xE4\xBD\x9C\xE4\xB8\x9A";
    // The text is spelled as UTF-8 bytes, so the test does not depend on the encoding of the
    // source. Comparing the whole string below shows that no character is lost or replaced on the
    // way into the box.
    PresenceProbe::postError(presenceEngine, text);
    notifyShell(0xFFFFFF00u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, text);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast Error");
}

TEST(PluginShell, OptionsWithoutTheDialogTemplateShowsTheSystemsReason)
{
    StandInHost host;
    MessageBoxWatcher boxes;
    // This executable holds no dialog 107, so DialogBoxParamW fails with -1.
    const HINSTANCE previousModule = hostBinding.module;
    // GetModuleHandleW with null gives the running executable, which makes the dialog lookup fail.
    // The old handle goes back before the first ASSERT, because a failing ASSERT leaves the test
    // at once and would skip the restore.
    hostBinding.module = GetModuleHandleW(nullptr);
    openOptionsDialog();
    hostBinding.module = previousModule;

    ASSERT_EQ(boxes.shown().size(), 1u);
    // The table's text with an empty reason, cut where the system's reason goes.
    const std::string withoutReason = message::optionsNotOpenedBySystem("");
    // The reason starts right after the blank line, so the index of "\n\n" plus its two characters
    // is the length of the fixed opening.
    const std::size_t reasonAt = withoutReason.find("\n\n") + 2;
    const std::string& text = boxes.shown()[0].text;
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // check. The system's own words are left out of the comparison, as they vary with the language
    // of Windows.
    EXPECT_EQ(text.rfind(withoutReason.substr(0, reasonAt), 0), 0u) << text;
    EXPECT_GT(text.size(), withoutReason.size()) << "the system's reason is given";
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
}

// One saved buffer and whether its save must reload the settings.
struct SavedBufferCase {
    const char* name;
    const wchar_t* relative; // to the settings directory; empty: a buffer unknown to the host
    bool applies;
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name in a
// failure instead of its raw bytes.
void PrintTo(const SavedBufferCase& savedCase, std::ostream* out)
{
    *out << savedCase.name;
}

// SavedFile already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SavedBuffer : public SavedFile, public ::testing::WithParamInterface<SavedBufferCase> {};

TEST_P(SavedBuffer, OnlyTheSettingsFileIsAppliedAndNeverRewritten)
{
    // The comment line is there to be lost: a shell that loaded the settings and wrote them back
    // would hardly reproduce it, and the byte comparison at the end would show that.
    const std::string edited = "# my notes\nenable: false\nstateFormat: After %(line)\n";
    writeSettings(edited);
    // Empties the record so that the loop below judges just the messages this save causes.
    host.clearMessages();
    const std::wstring relative = GetParam().relative;
    // The empty case is kept apart because joining an empty name to the directory still gives a
    // path, which notifySaved would then register with the host.
    notifySaved(42, relative.empty() ? L"" : (scratch.path() / relative).wstring());

    PluginConfig expected = inForce();
    if (GetParam().applies) {
        // A load starts from the defaults, not from the settings in force: keys absent from the
        // file lose their earlier values. The fixture's idleTime of 45 and its hideState, for
        // example, must not survive.
        setDefaultConfig(expected);
        expected.enable = false;
        copyConfigText(expected.stateFormat, "After %(line)");
    } else {
        // The loop allows these two queries and nothing else, but does not demand them: a shell
        // that asked for neither would pass as well.
        const std::set<UINT> pathQueries{msg::getFullPathFromBufferId, msg::getPluginsConfigDir};
        for (const ReceivedMessage& received : host.messages())
            EXPECT_EQ(pathQueries.count(received.message), 1u)
                << received.message << ": another file costs only the path comparison";
    }
    EXPECT_TRUE(sameSettings(current(), expected));
    EXPECT_EQ(readSettings(), edited);
    EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedBuffer,
    ::testing::Values(SavedBufferCase{"TheSettingsFile", L"Quillcast.yaml", true},
                      SavedBufferCase{"TheSettingsFileInOtherCase", L"QUILLCAST.yaml", true},
                      SavedBufferCase{"AnotherFileBeside", L"Quillcast.yaml.bak", false},
                      SavedBufferCase{"TheSameNameElsewhere", L"copy\\Quillcast.yaml", false},
                      SavedBufferCase{"ABufferTheHostDoesNotKnow", L"", false}),
    [](const ::testing::TestParamInfo<SavedBufferCase>& info) { return std::string(info.param.name); });

// A note of the loader is told in an information box, at start-up and after a save in the
// editor, and each note once in a run, however often the file is read again.
TEST_F(SavedFile, EachNoteOfTheLoaderIsShownOnceAtStartUpAndAfterASave)
{
    // The column is that of the value, counted from 1: "imageBaseUrl:" takes 13 characters and the
    // space is the 14th, so the address starts at 15.
    const std::string notUsed =
        "Quillcast does not use a setting of its settings file \"" + utf8(settingsFile()) +
        "\": line 2, column 15, key \"imageBaseUrl\": this picture address is not an "
        "absolute https address, such as https://example.com/pictures/; the pictures go "
        "out by their keys, as the Art Assets of the Discord application, instead.";
    writeSettings("enable: false\nimageBaseUrl: http://example.com/pictures/\n");
    // This is the start-up path: handing over the host's windows makes the shell read the file,
    // without any save notification.
    pluginSetInfo(host.nppData());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, notUsed);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::information);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
    EXPECT_EQ(current().imageBaseUrl, "http://example.com/pictures/") << "the note does not stop the load";

    // The added idleTime proves that the file really was read again. Without it, a missing second
    // box could also mean that the save was ignored.
    writeSettings("enable: false\nimageBaseUrl: http://example.com/pictures/\nidleTime: 60\n");
    notifySaved(42, settingsFile().wstring());
    EXPECT_EQ(boxes.shown().size(), 1u) << "the same note again";
    EXPECT_EQ(current().idleTime, 60);

    writeSettings("imageBaseUrl: \"https://example.com/" + std::string(217, 'p') + "\"\nenable: false\n");
    notifySaved(42, settingsFile().wstring());
    notifySaved(42, settingsFile().wstring());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text,
              "Quillcast does not use a setting of its settings file \"" + utf8(settingsFile()) +
                  "\": line 1, column 15, key \"imageBaseUrl\": this picture address is longer than 236 "
                  "characters, which leaves too little room for a picture's key within Discord's 256; the "
                  "pictures go out by their keys, as the Art Assets of the Discord application, instead.");
    EXPECT_EQ(boxes.shown()[1].caption, "Quillcast");
    EXPECT_EQ(boxes.shown()[1].icon, MessageBoxIcon::information);
    // The new text no longer has idleTime, so the 60 of the previous load gives way to the
    // default.
    EXPECT_EQ(current().idleTime, 300);
}

// A text the loader must refuse as a whole, unlike a note, which leaves the rest of the file in
// use.
struct BrokenCase {
    const char* name;
    const char* text;
    const char* problem; // what the box says after the file's name
};

void PrintTo(const BrokenCase& brokenCase, std::ostream* out)
{
    *out << brokenCase.name;
}

class BrokenSettingsFile : public SavedFile, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSettingsFile, IsReportedOnceAndTheSettingsInForceStay)
{
    const std::string broken = GetParam().text;
    writeSettings(broken);
    // The same failure is met twice in a row, and the box count below allows for one report.
    notifySaved(42, settingsFile().wstring());
    notifySaved(42, settingsFile().wstring());

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
    EXPECT_EQ(boxes.shown()[0].text, "Quillcast could not read its settings file \"" + utf8(settingsFile()) +
                                         "\": " + GetParam().problem + " The settings in force are kept.");
    // Nothing of a refused file may be applied, not even the keys ahead of the fault. The
    // fixture's values differ from the defaults, so a fall back to the defaults would show here
    // too.
    EXPECT_TRUE(sameSettings(current(), inForce()));
    EXPECT_EQ(readSettings(), broken);
    // The scratch directory held just the settings file, so one entry means no backup or temporary
    // file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing written beside the file";
}

// The report names the file, and each test's file lies in a directory of its own: every case
// is reported afresh, however often the tests run in one process.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSettingsFile,
    ::testing::Values(
        BrokenCase{"UnclosedSequence", "enable: [false\n",
                   "line 2, column 1, key \"enable\": a list that starts with \"[\" has no closing \"]\"."},
        BrokenCase{"Empty", "", "the file holds no settings."},
        BrokenCase{"PlainScalar", "just a word\n",
                   "line 1, column 1: a single value stands where settings of the form \"key: value\" are "
                   "expected."},
        BrokenCase{"EscapedPath", "hiddenWorkspaces:\n  - \"C:\\notes\"\n",
                   "line 2, column 5, key \"hiddenWorkspaces\": this folder path holds a line end, a tab or "
                   "another control character, which a backslash in double quotes makes (\"\\n\" is a line "
                   "end, \"\\t\" a tab); write the path in single quotes, or without quotes."}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// A key asks the editor only what it changed; a save under a new name reads the file's name
// and folder again at once, for the next key would not.
TEST_F(SavedFile, EachNotificationAsksTheEditorForWhatItCanHaveChanged)
{
    const std::filesystem::path first = scratch.makeDirectory("first");
    const std::filesystem::path second = scratch.makeDirectory("second");
    host.state().currentDirectory = first.wstring();
    host.state().fileName = L"a.txt";
    // Reads the editor part of the request the engine holds now. With no request it gives an empty
    // one, so an expectation fails with a readable value.
    const auto posted = [] {
        return PresenceProbe::request(presenceEngine).value_or(CompositionRequest{}).editor;
    };
    // Returns how many messages a single updateUi costs. The record is cleared right before the
    // call, so changes to the host's state belong ahead of it.
    const auto updateUi = [this](int updated) {
        SCNotification notification{};
        notification.nmhdr.code = notify::updateUi;
        notification.nmhdr.hwndFrom = host.window(HostWindow::mainView);
        notification.updated = updated;
        host.clearMessages();
        pluginBeNotified(notification);
        return host.totalMessageCount();
    };
    notifyShell(notify::ready);
    EXPECT_EQ(posted().fileName, "a.txt");

    // The host counts lines from 0 and the request from 1, hence 6 becomes 7. The new file name is
    // bait: it would appear in the request if a moved caret made the shell ask for the name.
    host.state().line = 6;
    host.state().fileName = L"not asked.txt";
    EXPECT_EQ(updateUi(updateFlag::selection), 3);
    EXPECT_EQ(posted().line, 7);
    EXPECT_EQ(posted().fileName, "a.txt");
    host.state().mainDocument.length = 10;
    EXPECT_EQ(updateUi(updateFlag::content | updateFlag::selection), 5);
    EXPECT_EQ(posted().documentSize, 10);
    // Scrolling changes nothing that the request holds, so it must not cost a single message.
    EXPECT_EQ(updateUi(updateFlag::verticalScroll), 0);

    host.state().currentDirectory = second.wstring();
    host.state().fileName = L"b.txt";
    // This path is not the settings file, so the save loads no settings; what it must do is fetch
    // the name and folder without waiting for another notification.
    notifySaved(7, (second / L"b.txt").wstring());
    EXPECT_EQ(posted().fileName, "b.txt");
    EXPECT_EQ(posted().directory, utf8(second));
    notifyShell(notify::shutdown);
}

} // namespace
} // namespace quillcast::testing
