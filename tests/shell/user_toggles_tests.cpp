// "Hide this workspace" with a lookup of its own, on a stand-in file system that holds or
// fails its calls and a stepped clock for the lookup's bound; and a toggle while the settings
// file could not be read.
#include "presence_fixture.h"
#include "settings_fixture.h"
#include "stand_in_file_system.h"

#include "plugin/user_toggles.h"
#include "ui/apply_settings.h"
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillcast::testing {
namespace {

// Far beyond any pause of a busy machine: only a step of the clock passes it.
constexpr DWORD lookupBoundMs = 600000;

class HideWorkspace : public SavedFile {
protected:
    HideWorkspace()
    {
        tree.writeFile("repo/.git/config", "[core]\n");
        directory = utf8(tree.writeFile("repo/src/a/deep.cpp", "// deep\n").parent_path());
        repository = utf8(tree.path() / L"repo");
    }

    ~HideWorkspace() override
    {
        files->release();
        files->throwOnCall("");
        setSettingsFileUnread(false);
    }

    static std::vector<std::string> hiddenInForce() { return current().hiddenWorkspaces; }
    std::optional<std::vector<std::string>> hiddenInTheFile() const
    {
        try {
            return loadConfigFile(settingsFile()).hiddenWorkspaces;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // Settles at each look, as the shell does at each notification, until the hide has.
    bool settled()
    {
        return waitUntil([&] {
            hiding.settle();
            return !hiding.pending();
        });
    }

    ScratchDirectory tree;
    std::string directory;
    std::string repository;
    std::shared_ptr<StandInFileSystem> files = std::make_shared<StandInFileSystem>();
    WorkspaceHiding hiding{files, lookupBoundMs, SteppedClock::now};
};

TEST_F(HideWorkspace, TheFileIsHiddenAtOnceAndTheWorkspaceTakesItsDirectorysPlace)
{
    files->hold();
    hiding.toggle(directory, "deep.cpp", std::nullopt);
    EXPECT_EQ(hiddenInForce(), std::vector<std::string>{directory});
    EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "the stand-in is not written";
    ASSERT_TRUE(files->waitForHeldCalls(1));
    EXPECT_FALSE(hiding.settle());
    EXPECT_TRUE(hiding.pending());

    files->release();
    ASSERT_TRUE(settled());
    EXPECT_EQ(hiddenInForce(), std::vector<std::string>{repository});
    EXPECT_EQ(hiddenInTheFile(), std::vector<std::string>{repository});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HideWorkspace, AWorkspaceALookupNamedIsWrittenAtOnce)
{
    hiding.toggle(directory, "deep.cpp", repository);
    EXPECT_FALSE(hiding.pending());
    EXPECT_EQ(files->callCount(), 0u);
    EXPECT_EQ(hiddenInForce(), std::vector<std::string>{repository});
    EXPECT_EQ(hiddenInTheFile(), std::vector<std::string>{repository});
}

struct NoAnswer {
    const char* name;
    void (*withhold)(StandInFileSystem& files); // before the command
    void (*wait)(StandInFileSystem& files);     // until the lookup has had its chance
};

void PrintTo(const NoAnswer& noAnswer, std::ostream* out)
{
    *out << noAnswer.name;
}

const NoAnswer noAnswers[] = {
    {"PastItsBound", [](StandInFileSystem& files) { files.hold(); },
     [](StandInFileSystem& files) {
         ASSERT_TRUE(files.waitForHeldCalls(1));
         SteppedClock::step(lookupBoundMs);
     }},
    {"Failed", [](StandInFileSystem& files) { files.throwOnCall("the share went away"); },
     [](StandInFileSystem&) {}},
};

class LookupWithoutAnswer : public HideWorkspace, public ::testing::WithParamInterface<NoAnswer> {};

// Without the workspace, the directory stays on the list, is written, and the user learns
// which folder was hidden; an answer that comes later changes nothing.
TEST_P(LookupWithoutAnswer, LeavesTheDirectoryWrittenAndSaysWhichFolderWasHidden)
{
    GetParam().withhold(*files);
    hiding.toggle(directory, "deep.cpp", std::nullopt);
    GetParam().wait(*files);
    ASSERT_TRUE(settled());

    EXPECT_EQ(hiddenInForce(), std::vector<std::string>{directory});
    EXPECT_EQ(hiddenInTheFile(), std::vector<std::string>{directory});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(
        boxes.shown()[0].text,
        "Quillcast could not find the workspace of this file in time, so it hid the file's own folder, \"" +
            directory +
            "\". Files elsewhere in the workspace still show; to hide all of it, add the workspace's folder "
            "to hiddenWorkspaces in Quillcast.yaml.");

    files->release();
    EXPECT_FALSE(hiding.settle());
    EXPECT_EQ(hiddenInForce(), std::vector<std::string>{directory});
}

INSTANTIATE_TEST_SUITE_P(Cases, LookupWithoutAnswer, ::testing::ValuesIn(noAnswers),
                         [](const ::testing::TestParamInfo<NoAnswer>& info) {
                             return std::string(info.param.name);
                         });

// Settled at once, as for a hide of another file or at the editor's shut-down, the directory
// stays; told to the debugger, no box holds the editor's exit.
TEST_F(HideWorkspace, SettledAtOnceWithoutTheAnswerTheDirectoryStays)
{
    files->hold();
    hiding.toggle(directory, "deep.cpp", std::nullopt);
    EXPECT_TRUE(hiding.settle(WorkspaceHiding::Settling::now, WorkspaceHiding::Telling::debugger));
    EXPECT_EQ(hiddenInTheFile(), std::vector<std::string>{directory});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HideWorkspace, UnhiddenWhileItsLookupRunsTheHideEnds)
{
    files->hold();
    hiding.toggle(directory, "deep.cpp", std::nullopt);
    ASSERT_TRUE(files->waitForHeldCalls(1));
    hiding.toggle(directory, "deep.cpp", std::nullopt);
    EXPECT_FALSE(hiding.pending());
    EXPECT_TRUE(hiddenInForce().empty());

    files->release();
    SteppedClock::step(lookupBoundMs);
    EXPECT_FALSE(hiding.settle());
    EXPECT_TRUE(hiddenInForce().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

// While the file could not be read, the workspace replaces the directory in memory only, and
// the user is told once that the file is left as it is.
TEST_F(HideWorkspace, WhileTheFileCouldNotBeReadTheWorkspaceIsHiddenInMemoryOnly)
{
    const std::string unread = "enable: [false\n";
    writeSettings(unread);
    leaveUnreadSettingsFile();
    hiding.toggle(directory, "deep.cpp", std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_EQ(hiddenInForce(), std::vector<std::string>{repository});
    EXPECT_EQ(readSettings(), unread);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(
        boxes.shown()[0].text,
        "Quillcast could not read its settings file when Notepad++ started, so it leaves the file as it is: "
        "this change holds until Notepad++ closes. Saving from the Options dialog writes the settings in "
        "force to the file.");

    hiding.toggle(directory, "deep.cpp", std::nullopt);
    EXPECT_TRUE(hiddenInForce().empty());
    EXPECT_EQ(readSettings(), unread);
    EXPECT_EQ(boxes.shown().size(), 1u) << "told once";
}

// A share that hangs holds every lookup thread of the process: the directory is hidden and
// written at once, and the user told, never left for a lookup that cannot start.
TEST_F(HideWorkspace, WithoutALookupThreadTheDirectoryIsWrittenAtOnceAndSaysSo)
{
    ASSERT_TRUE(waitUntil([] { return WorkspaceResolver::threadCount() == 0; }));
    files->hold();
    std::vector<std::unique_ptr<WorkspaceHiding>> holders;
    std::vector<std::string> held;
    for (int i = 0; WorkspaceResolver::anyThreadFree(); ++i) {
        held.push_back(utf8(tree.makeDirectory("elsewhere/" + std::to_string(i))));
        holders.push_back(std::make_unique<WorkspaceHiding>(files, lookupBoundMs, SteppedClock::now));
        holders.back()->toggle(held.back(), "x.txt", std::nullopt);
        ASSERT_TRUE(holders.back()->pending());
    }

    hiding.toggle(directory, "deep.cpp", std::nullopt);
    EXPECT_FALSE(hiding.pending());
    std::vector<std::string> expected = held;
    expected.push_back(directory);
    EXPECT_EQ(hiddenInForce(), expected);
    EXPECT_EQ(hiddenInTheFile(), expected);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("\"" + directory + "\""), std::string::npos)
        << boxes.shown()[0].text;
}

} // namespace
} // namespace quillcast::testing
