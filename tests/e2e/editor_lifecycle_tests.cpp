// The editor's own start and shut-down, in the orders Notepad++ sends them, through the real
// DLL: the buffers it passes through are never what Discord shows.
#include "plugin_session.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast::testing {
namespace {

constexpr int langText = 0;

std::vector<std::string> shownDetails(const PluginSession& session)
{
    std::vector<std::string> details;
    for (const SentActivity& sent : session.sentActivities())
        details.push_back(sent.activity.is_object() ? sent.activity.value("details", "") : "(cleared)");
    return details;
}

class EditorLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            files.push_back(scratch.writeFile(std::string("work/") + name, "text\n"));
        session.start();
    }

    void TearDown() override
    {
        for (const ShownMessageBox& box : session.boxes.shown())
            ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
    }

    bool waitForDetails(const std::string& details) { return session.waitForDetails(details); }

    ScratchDirectory scratch;
    std::vector<std::filesystem::path> files;
    PluginSession session;
};

TEST_F(EditorLifecycleTest, NeitherTheStartNorTheShutDownShowsTheBuffersTheEditorPassesThrough)
{
    session.restoreAtStart(files, langText, 5);
    ASSERT_TRUE(waitForDetails("Editing: c.txt"));
    session.shutdown();
    ASSERT_TRUE(session.discord.waitForOpenConnections(0));
    EXPECT_EQ(shownDetails(session), (std::vector<std::string>{"Editing: c.txt", "(cleared)"}));
}

TEST_F(EditorLifecycleTest, AfterACancelledShutDownThePresenceFollowsTheEditorAgain)
{
    session.openAtStart(files[0], langText, 5);
    ASSERT_TRUE(waitForDetails("Editing: a.txt"));
    session.cancelShutdown();
    session.switchTo(files[1], langText, 5);
    EXPECT_TRUE(waitForDetails("Editing: b.txt"));
    session.shutdown();
}

} // namespace
} // namespace quillcast::testing
