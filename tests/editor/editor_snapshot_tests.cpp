#include "editor/editor_snapshot.h"

#include "host/host.h"
#include "scratch_directory.h"
#include "stand_in_host.h"
#include "util/unicode.h"
#include "workspace/file_system.h"
#include "workspace/workspace_lookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillcast {
namespace {

using testing::HostView;
using testing::HostWindow;
using testing::ScratchDirectory;
using testing::StandInHost;
using testing::utf8;
using testing::ViewDocument;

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

// One notification of the editor's own order, with what it changes in the editor before it.
struct WalkStep {
    const char* what;
    std::function<void(testing::HostState&)> edit;
    EditorChange change;
    HostWindow sender;
    int mostMessages; // what the read may ask at most; -1 for a full read
};

TEST_F(EditorSnapshotTest, WalkingTheEditorsOrdersThePartialSnapshotMatchesAFullOne)
{
    const std::filesystem::path app = scratch.makeDirectory("app");
    const std::filesystem::path docs = scratch.makeDirectory("docs");
    const auto caret = [](testing::HostState& state, ViewDocument testing::HostState::*document, LRESULT line,
                          LRESULT column, LRESULT position) {
        state.line = line;
        state.column = column;
        (state.*document).position = position;
    };
    const auto type = [](testing::HostState& state, ViewDocument testing::HostState::*document,
                         ViewDocument testing::HostState::*clone, LRESULT bytes, LRESULT lines) {
        state.column += bytes;
        (state.*document).position += bytes;
        for (ViewDocument testing::HostState::*view : {document, clone}) {
            (state.*view).length += bytes;
            (state.*view).lineCount += lines;
        }
    };
    using S = testing::HostState;
    const int both = updateFlag::content | updateFlag::selection;
    const WalkStep steps[] = {
        {"the unsaved new 1 at start", [](S&) {}, EditorChange::everything, HostWindow::main, -1},
        {"main.py opened",
         [&](S& state) {
             state.currentDirectory = app.native();
             state.fileName = L"main.py";
             state.extension = L".py";
             state.languageType = 22;
             state.mainDocument = {300, 0, 12};
         },
         EditorChange::everything, HostWindow::main, -1},
        {"its first update", [](S&) {}, changeOfUpdateUi(both), HostWindow::mainView, 5},
        {"a caret move", [&](S& state) { caret(state, &S::mainDocument, 4, 2, 57); },
         changeOfUpdateUi(updateFlag::selection), HostWindow::mainView, 3},
        {"a typed character", [&](S& state) { type(state, &S::mainDocument, &S::mainDocument, 1, 0); },
         changeOfUpdateUi(both), HostWindow::mainView, 5},
        {"a new line",
         [&](S& state) {
             type(state, &S::mainDocument, &S::mainDocument, 2, 1);
             caret(state, &S::mainDocument, 5, 0, state.mainDocument.position);
         },
         changeOfUpdateUi(both), HostWindow::mainView, 5},
        {"a scroll", [](S&) {}, changeOfUpdateUi(updateFlag::verticalScroll | updateFlag::horizontalScroll),
         HostWindow::mainView, 0},
        {"a rename", [](S& state) { state.fileName = L"app.py"; }, EditorChange::everything, HostWindow::main,
         -1},
        {"a language change", [](S& state) { state.languageType = 3; }, EditorChange::everything,
         HostWindow::main, -1},
        {"cloned into the other view",
         [](S& state) {
             state.currentView = HostView::secondary;
             state.secondaryDocument = state.mainDocument;
             state.secondaryDocument.position = 0;
             state.line = 0;
             state.column = 0;
         },
         EditorChange::everything, HostWindow::main, -1},
        {"the clone's first update", [](S&) {}, changeOfUpdateUi(both), HostWindow::secondaryView, 5},
        {"typing in the clone", [&](S& state) { type(state, &S::secondaryDocument, &S::mainDocument, 3, 0); },
         changeOfUpdateUi(both), HostWindow::secondaryView, 5},
        {"the original view follows the edit", [](S&) {}, changeOfUpdateUi(updateFlag::content),
         HostWindow::mainView, 2},
        {"the original view's selection follows", [](S&) {}, changeOfUpdateUi(updateFlag::selection),
         HostWindow::mainView, 0},
        {"back to the main view",
         [&](S& state) {
             state.currentView = HostView::main;
             caret(state, &S::mainDocument, 5, 2, state.mainDocument.position);
         },
         EditorChange::everything, HostWindow::main, -1},
        {"another file in the main view",
         [&](S& state) {
             state.currentDirectory = docs.native();
             state.fileName = L"read me.md";
             state.extension = L".md";
             state.languageType = 15;
             state.mainDocument = {40, 3, 2};
             caret(state, &S::mainDocument, 0, 3, 3);
         },
         EditorChange::everything, HostWindow::main, -1},
        {"saved under a new name",
         [&](S& state) {
             state.currentDirectory = app.native();
             state.fileName = L"notes.txt";
             state.extension = L".txt";
             state.languageType = 0;
         },
         EditorChange::everything, HostWindow::main, -1},
        {"an update the editor built without flags",
         [&](S& state) {
             state.fileName = L"other.c";
             state.extension = L".c";
             state.languageType = 2;
             caret(state, &S::mainDocument, 1, 1, 9);
         },
         changeOfUpdateUi(0), HostWindow::mainView, -1},
        {"an update from a window that is no view",
         [&](S& state) {
             state.fileName = L"last.rs";
             caret(state, &S::mainDocument, 2, 2, 12);
         },
         changeOfUpdateUi(updateFlag::selection), HostWindow::main, -1},
    };

    EditorReader reader;
    for (const WalkStep& step : steps) {
        step.edit(host.state());
        host.clearMessages();
        reader.read(step.change, host.window(step.sender));
        const int asked = host.totalMessageCount();
        const std::optional<EditorSnapshot> full = readEditorSnapshot();
        ASSERT_TRUE(full) << step.what;
        EXPECT_TRUE(reader.snapshot() == *full) << step.what;
        if (step.mostMessages >= 0) {
            EXPECT_LE(asked, step.mostMessages) << step.what;
        }
    }
}

TEST_F(EditorSnapshotTest, UpdateFlagsTellWhatTheNotificationChanged)
{
    struct Case {
        int updated;
        EditorChange change;
    };
    const Case cases[] = {
        {0, EditorChange::everything},
        {updateFlag::content, EditorChange::content},
        {updateFlag::content | updateFlag::selection | updateFlag::verticalScroll, EditorChange::content},
        {updateFlag::selection, EditorChange::caret},
        {updateFlag::selection | updateFlag::horizontalScroll, EditorChange::caret},
        {updateFlag::verticalScroll, EditorChange::nothing},
        {updateFlag::horizontalScroll, EditorChange::nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changeOfUpdateUi(c.updated), c.change) << c.updated;
}

} // namespace
} // namespace quillcast
