#include "editor/editor_snapshot.h"

#include "host/host.h"
#include "scratch_directory.h"
#include "stand_in_host.h"
#include "util/unicode.h"
#include "workspace/file_system.h"
#include "workspace/workspace_lookup.h"

#include <gtest/gtest.h>

namespace quillcast {
namespace {

using testing::HostView;
using testing::HostWindow;
using testing::ScratchDirectory;
using testing::StandInHost;
using testing::utf8;

using enum FormatSlot;

// What the editor's thread reads at a notification, and what the refresh worker's lookup
// adds to it before it composes.
struct SeenFile {
    EditorSnapshot snapshot;
    FileLookup lookup;
};

void refresh(SeenFile& seen)
{
    if (std::optional<EditorSnapshot> read = readEditorSnapshot())
        seen.snapshot = std::move(*read);
    seen.lookup = lookUpFile(systemFileSystem(), seen.snapshot.directory, seen.snapshot.fileName, true, true);
}

class EditorSnapshotTest : public ::testing::Test {
protected:
    // Shows a file of the given directory in the editor, as the host reports it.
    void show(const std::filesystem::path& directory, const std::wstring& fileName,
              const std::wstring& extension, int languageType = 0)
    {
        host.state().currentDirectory = directory.native();
        host.state().fileName = fileName;
        host.state().extension = extension;
        host.state().languageType = languageType;
    }

    const std::string& slot(FormatSlot which) const
    {
        return which == workspace ? context.lookup.workspaceName
                                  : context.snapshot.variables[slotIndex(which)].value;
    }

    ScratchDirectory scratch;
    StandInHost host;
    SeenFile context;
};

TEST_F(EditorSnapshotTest, RefreshFillsEverySlotFromTheHostAndTheWorkspace)
{
    scratch.writeFile("app/.git/config",
                      "[remote \"origin\"]\r\n\turl = https://me:token@host/me/app.git\r\n");
    scratch.writeFile("app/.gitignore", "# secrets\r\n*.env\r\nbuild/\r\n");
    show(scratch.makeDirectory("app/src"), L"main.py", L".py", 22);
    host.state().line = 11;
    host.state().column = 4;
    host.state().mainDocument = {123456, 99, 340};

    refresh(context);

    EXPECT_EQ(context.snapshot.fileName, "main.py");
    EXPECT_EQ(context.snapshot.extension, ".py");
    EXPECT_EQ(context.snapshot.language, (LanguageImage{"PYTHON", "python"}));
    EXPECT_EQ(slot(file), "main.py");
    EXPECT_EQ(slot(extension), ".py");
    EXPECT_EQ(slot(line), "12");
    EXPECT_EQ(slot(column), "5");
    EXPECT_EQ(slot(size), "120 KB");
    EXPECT_EQ(slot(lineCount), "340");
    EXPECT_EQ(slot(lang), "python");
    EXPECT_EQ(slot(capitalisedLang), "Python");
    EXPECT_EQ(slot(upperLang), "PYTHON");
    EXPECT_EQ(slot(articleLang), "a python");
    EXPECT_EQ(slot(articleCapitalisedLang), "a Python");
    EXPECT_EQ(slot(articleUpperLang), "a PYTHON");
    EXPECT_EQ(slot(position), "100");
    EXPECT_EQ(slot(folder), "src");
    EXPECT_EQ(slot(workspace), "app");
    EXPECT_EQ(context.snapshot.documentSize, 123456);
    EXPECT_EQ(context.lookup.repositoryUrl, "https://host/me/app.git");
    EXPECT_FALSE(context.lookup.privateFile);

    std::string details;
    expandFormat(context.snapshot.variables, details, "%(file): %(Lang), line %(line)");
    EXPECT_EQ(details, "main.py: Python, line 12");

    EXPECT_EQ(host.messageCount(HostWindow::main, msg::getCurrentLangType), 1);
    EXPECT_EQ(host.messageCount(HostWindow::mainView, msg::sciGetLength), 1);
    EXPECT_EQ(host.messageCount(HostWindow::secondaryView, msg::sciGetLength), 0);
}

TEST_F(EditorSnapshotTest, TheSecondaryViewAnswersWhenItIsCurrent)
{
    show(scratch.makeDirectory("plain"), L"notes.txt", L".txt");
    host.state().currentView = HostView::secondary;
    host.state().mainDocument = {1, 1, 1};
    host.state().secondaryDocument = {2048, 7, 42};

    refresh(context);

    EXPECT_EQ(context.snapshot.documentSize, 2048);
    EXPECT_EQ(slot(size), "2.00 KB");
    EXPECT_EQ(slot(lineCount), "42");
    EXPECT_EQ(slot(position), "8");
    EXPECT_EQ(host.messageCount(HostWindow::mainView, msg::sciGetLength), 0);
    EXPECT_EQ(host.messageCount(HostWindow::secondaryView, msg::sciGetLineCount), 1);
}

TEST_F(EditorSnapshotTest, WithoutACurrentViewNothingChanges)
{
    show(scratch.makeDirectory("first"), L"a.c", L".c", 2);
    refresh(context);
    const SeenFile before = context;

    show(scratch.makeDirectory("second"), L"b.rs", L".rs", 81);
    host.state().line = 9;
    host.state().currentView = HostView::none;
    host.clearMessages();
    refresh(context);
    EXPECT_EQ(host.totalMessageCount(), 1);

    host.state().currentView = HostView::secondary;
    hostBinding.npp.scintillaSecondHandle = nullptr;
    refresh(context);

    EXPECT_TRUE(context.snapshot == before.snapshot) << "the last snapshot stands";
}

TEST_F(EditorSnapshotTest, LanguageComesFromTheSmallLetterExtensionAndFillsThreeCases)
{
    show(scratch.makeDirectory("docs"), L"README.MD", L".MD");
    refresh(context);
    EXPECT_EQ(context.snapshot.language, (LanguageImage{"MARKDOWN", "markdown"}));
    EXPECT_EQ(slot(extension), ".MD");

    struct Case {
        int languageType;
        const char* lower;
        const char* capitalised;
        const char* upper;
    };
    const Case cases[] = {
        {19, "javascript", "Javascript", "JAVASCRIPT"},   {3, "c++", "C++", "C++"},    {4, "c#", "C#", "C#"},
        {5, "objective-c", "Objective-c", "OBJECTIVE-C"}, {0, "text", "Text", "TEXT"},
    };
    for (const Case& c : cases) {
        host.state().languageType = c.languageType;
        host.state().extension = L".x";
        refresh(context);
        EXPECT_EQ(slot(lang), c.lower);
        EXPECT_EQ(slot(capitalisedLang), c.capitalised);
        EXPECT_EQ(slot(upperLang), c.upper);
    }
}

TEST_F(EditorSnapshotTest, AnUnsavedBufferHasNoWorkspaceAndTheLanguageTheEditorGivesIt)
{
    show(std::filesystem::path(), L"new 1", L"", 22);
    refresh(context);
    EXPECT_EQ(context.snapshot.fileName, "new 1");
    EXPECT_EQ(context.snapshot.language, (LanguageImage{"PYTHON", "python"}));
    EXPECT_EQ(slot(workspace), "");
    EXPECT_EQ(slot(folder), "");
    EXPECT_EQ(context.lookup.repositoryUrl, "");
    EXPECT_FALSE(context.lookup.privateFile);
}

TEST_F(EditorSnapshotTest, NonAsciiNamesReachTheSlotsAsUtf8)
{
    const std::string project = "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82"; // Проект
    scratch.writeFile(project + "/.gitignore", "");
    show(scratch.makeDirectory(project + "/\xE6\x97\xA5\xE6\x9C\xAC"), L"caf\u00E9.py", L".py", 22);
    refresh(context);
    EXPECT_EQ(slot(file), "caf\xC3\xA9.py");
    EXPECT_EQ(slot(workspace), project);
}

TEST_F(EditorSnapshotTest, ASavedFileWithoutAnExtensionIsNamedByTheEditorOrByItsName)
{
    struct Case {
        const wchar_t* fileName;
        int languageType;
        LanguageImage language;
    };
    const Case cases[] = {
        {L"deploy", 26, {"BATCH", "cmd"}}, // a shebang script: the editor reads its first line
        {L"Makefile", 10, {"MAKEFILE", "makefile"}},
        {L"Dockerfile", 0, {"DOCKERFILE", "dockerfile"}},
        {L"LICENSE", 0, {"TEXT", "favicon"}},
    };
    const std::filesystem::path directory = scratch.makeDirectory("tools");
    for (const Case& c : cases) {
        show(directory, c.fileName, L"", c.languageType);
        refresh(context);
        EXPECT_EQ(context.snapshot.language, c.language) << utf8(c.fileName);
        EXPECT_EQ(slot(upperLang), c.language.name) << utf8(c.fileName);
    }
}

TEST_F(EditorSnapshotTest, LookupLanguageImageAsksTheHostForTheLanguageType)
{
    host.state().languageType = 22;
    EXPECT_EQ(lookupLanguageImage(".md", "notes.md"), (LanguageImage{"PYTHON", "python"}));
    host.state().languageType = 15;
    EXPECT_EQ(lookupLanguageImage(".md", "notes.md"), (LanguageImage{"MARKDOWN", "markdown"}));
    host.state().languageType = 0;
    EXPECT_EQ(lookupLanguageImage("", "Dockerfile"), (LanguageImage{"DOCKERFILE", "dockerfile"}));
    EXPECT_EQ(host.messageCount(msg::getCurrentLangType), 3);

    EXPECT_THROW(testing::runOnOtherThread([] { lookupLanguageImage(".py", "a.py"); }), std::runtime_error);
}

} // namespace
} // namespace quillcast
