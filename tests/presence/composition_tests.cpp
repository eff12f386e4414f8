#include "presence/presence_engine.h"

#include "config/plugin_config.h"
#include "disk_entries.h"
#include "presence/composition.h"
#include "presence/refresh_worker.h"
#include "presence/workspace_answers.h"
#include "presence_fixture.h"
#include "presence_probe.h"
#include "scratch_directory.h"
#include "stand_in_file_system.h"
#include "stand_in_host.h"
#include "util/unicode.h"
#include "workspace/file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillcast {

// Lets a failed comparison print both activities field by field. It must stay in the namespace of
// PresenceActivity, outside the unnamed one, for GoogleTest to find it.
void PrintTo(const PresenceActivity& activity, std::ostream* out)
{
    *out << "{state \"" << activity.state << "\", details \"" << activity.details << "\", large \""
         << activity.largeImage << "\" \"" << activity.largeText << "\", small \"" << activity.smallImage
         << "\" \"" << activity.smallText << "\", url \"" << activity.repositoryUrl << "\", start "
         << activity.startTime << ", end " << activity.endTime << ", button " << activity.showRepositoryButton
         << ", links \"" << activity.detailsUrl << "\" \"" << activity.stateUrl << "\" \""
         << activity.largeUrl << "\" \"" << activity.smallUrl << "\", status "
         << static_cast<int>(activity.statusDisplay) << ", buttons";
    for (const ActivityButton& button : activity.buttons)
        *out << " \"" << button.label << "\" \"" << button.url << "\"";
    *out << "}";
}

namespace {

using testing::configure;
using testing::StandInHost;

// strncpy writes no terminator when the text fills the count. Clearing the field and copying at
// most configTextSize - 1 characters keeps it terminated; a longer text is cut without notice.
void setText(char (&field)[configTextSize], const char* text)
{
    std::memset(field, 0, configTextSize);
    std::strncpy(field, text, configTextSize - 1);
}

// A file in app\src of a checkout whose origin is on example.com and whose .gitignore hides
// secret.txt; the formats name one variable each so that every line shows where it came from.
class CompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory.writeFile("app/.git/config", "[core]\n\tbare = false\n[remote \"origin\"]\n"
                                               "\turl = git@example.com:team/app.git\n");
        directory.writeFile("app/.gitignore", "# private notes\nsecret.txt\n*.log\n");
        const std::filesystem::path source = directory.makeDirectory("app/src");
        // The editor reports directories with backslashes, so the separators are converted, on a
        // copy because make_preferred changes the path it is called on.
        host.state().currentDirectory = std::filesystem::path(source).make_preferred().wstring();
        showFile(L"main.py", L".py", 22);
        host.state().line = 4;
        host.state().column = 2;
        host.state().mainDocument.length = 123456;
        configure([](PluginConfig& config) { useTracingFormats(config); });
    }

    // Pictures by their keys, as the art assets of the application.
    static void useTracingFormats(PluginConfig& config)
    {
        // Without a base address the pictures are named by key, which keeps the expected values
        // short: "python", not an address.
        config.imageBaseUrl.clear();
        setText(config.detailsFormat, "D %(file)");
        setText(config.stateFormat, "S %(line)");
        setText(config.largeTextFormat, "L %(LANG)");
    }

    // Name, extension and language type are separate answers of the host, and nothing here ties
    // them together. Callers choose a set that fits, such as main.py, .py and 22 for Python.
    void showFile(const wchar_t* fileName, const wchar_t* extension, int languageType)
    {
        host.state().fileName = fileName;
        host.state().extension = extension;
        host.state().languageType = languageType;
    }

    // What the refresh worker composes from the request posted, with its lookup.
    PresenceActivity shared(std::vector<std::string>* leftOutButtons = nullptr)
    {
        // value() throws if no request has been posted, which is why every caller updates the
        // presence first.
        const CompositionRequest request = PresenceProbe::request(engine).value();
        // The question is derived from the request, so the lookup is asked only for what these
        // settings need, such as the address, the privacy or the file link.
        const WorkspaceQuestion question = questionOf(request);
        return composeActivity(request,
                               lookUpFile(systemFileSystem(), question.directory, question.fileName,
                                          question.wantUrl, question.wantPrivate, question.hiddenWorkspaces,
                                          question.wantLink),
                               leftOutButtons);
    }

    // Members are destroyed in reverse order: the engine goes first, then the host whose windows
    // it uses, then the directory.
    testing::ScratchDirectory directory;
    StandInHost host;
    PresenceEngine engine;
};

// The switches a row can set. Rows name only those that differ from these defaults.
struct Settings {
    bool langImage = true;
    bool hideDetails = false;
    bool hideState = false;
    bool buttonRepository = false;
    bool hideIfPrivate = false;
};

// What the editor reports, the settings, and the whole activity expected. Every field is compared,
// so a value that appears where none belongs fails the row too.
struct CompositionCase {
    const char* name;
    const wchar_t* fileName;
    const wchar_t* extension;
    int languageType;
    Settings settings;
    PresenceActivity expected;
};

void PrintTo(const CompositionCase& row, std::ostream* out)
{
    *out << row.name;
}

// Builds an expected activity; fields without a parameter keep their defaults, so a row also
// claims that they are unset.
PresenceActivity activity(std::string state, std::string details, std::string largeImage,
                          std::string largeText, std::string smallImage, std::string smallText,
                          std::string repositoryUrl, bool showRepositoryButton)
{
    PresenceActivity result;
    result.state = std::move(state);
    result.details = std::move(details);
    result.largeImage = std::move(largeImage);
    result.largeText = std::move(largeText);
    result.smallImage = std::move(smallImage);
    result.smallText = std::move(smallText);
    // The repository's address, shown, also links the large picture.
    result.largeUrl = repositoryUrl;
    // Moved only now, after largeUrl has taken its copy; the other way round largeUrl would be
    // left with a moved-from string.
    result.repositoryUrl = std::move(repositoryUrl);
    result.showRepositoryButton = showRepositoryButton;
    return result;
}

// Defined before the table because the table's rows copy it while they are initialized, and that
// happens in the order of definition.
const std::string origin = "https://example.com/team/app.git";

// A picture for the language takes the large place and moves the editor's own to the small one.
// Type 7 has a name, RESOURCE, but no picture, so "favicon" becomes large and the small place
// stays empty. With no file name both lines are empty while the repository remains. A private file
// gives only "Private File", and its repository address is dropped although the button's flag
// stays set.
const CompositionCase compositionCases[] = {
    {"LanguageImage",
     L"main.py",
     L".py",
     22,
     {},
     activity("S 5", "D main.py", "python", "L PYTHON", "favicon", "Notepad++", "", false)},
    {"LanguageImageWithButton",
     L"main.py",
     L".py",
     22,
     {.buttonRepository = true},
     activity("S 5", "D main.py", "python", "L PYTHON", "favicon", "Notepad++", origin, true)},
    {"LanguageWithoutImage",
     L"app.rc",
     L".rc",
     7,
     {},
     activity("S 5", "D app.rc", "favicon", "L RESOURCE", "", "", "", false)},
    {"LanguageImageOff",
     L"main.py",
     L".py",
     22,
     {.langImage = false, .buttonRepository = true},
     activity("S 5", "D main.py", "favicon", "Notepad++", "", "", origin, true)},
    {"HiddenLines",
     L"main.py",
     L".py",
     22,
     {.hideDetails = true, .hideState = true},
     activity("", "", "python", "L PYTHON", "favicon", "Notepad++", "", false)},
    {"HiddenDetails",
     L"main.py",
     L".py",
     22,
     {.hideDetails = true},
     activity("S 5", "", "python", "L PYTHON", "favicon", "Notepad++", "", false)},
    {"NoFileName",
     L"",
     L"",
     0,
     {.buttonRepository = true},
     activity("", "", "favicon", "Notepad++", "", "", origin, true)},
    {"PrivateFile",
     L"secret.txt",
     L".txt",
     0,
     {.buttonRepository = true, .hideIfPrivate = true},
     activity("", "Private File", "favicon", "Notepad++", "", "", "", true)},
    {"IgnoredFileWithoutHiding",
     L"secret.txt",
     L".txt",
     0,
     {.langImage = false},
     activity("S 5", "D secret.txt", "favicon", "Notepad++", "", "", "", false)},
    {"HidingAFileNotIgnored",
     L"main.py",
     L".py",
     22,
     {.hideIfPrivate = true},
     activity("S 5", "D main.py", "python", "L PYTHON", "favicon", "Notepad++", "", false)},
};

// The base is a plain fixture, so the parameter comes in through WithParamInterface.
class CompositionCaseTest : public CompositionTest, public ::testing::WithParamInterface<CompositionCase> {};

TEST_P(CompositionCaseTest, ComposesAndPublishesTheActivity)
{
    const CompositionCase& row = GetParam();
    configure([&](PluginConfig& config) {
        // configure starts from the default settings on every call, not from the previous ones, so
        // the formats of SetUp have to be set again.
        useTracingFormats(config);
        config.langImage = row.settings.langImage;
        config.hideDetails = row.settings.hideDetails;
        config.hideState = row.settings.hideState;
        config.buttonRepository = row.settings.buttonRepository;
        config.hideIfPrivate = row.settings.hideIfPrivate;
    });
    showFile(row.fileName, row.extension, row.languageType);

    engine.updatePresence();

    EXPECT_EQ(shared(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionCaseTest, ::testing::ValuesIn(compositionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompositionTest, DefaultSettingsShowFileSizeAndLanguage)
{
    configure([](PluginConfig& config) { config.imageBaseUrl.clear(); });
    engine.updatePresence();
    // 123456 bytes divided by 1024 are 120.56, shown as 120 KB without rounding up.
    EXPECT_EQ(shared(), activity("Size: 120 KB", "Editing: main.py", "python", "Editing a PYTHON file",
                                 "favicon", "Notepad++", "", false));
}

// The README's example: the workspace is the checkout the file lies in, not the file's folder.
TEST_F(CompositionTest, TheWorkspaceVariableNamesTheCheckoutInEveryLine)
{
    configure([](PluginConfig& config) {
        setText(config.detailsFormat, "%(file) in %(workspace)");
        setText(config.stateFormat, "Line %(line) of %(line_count) in %(workspace)");
        setText(config.largeTextFormat, "%(Lang) in %(workspace)");
    });
    host.state().mainDocument.lineCount = 310;
    engine.updatePresence();
    const PresenceActivity composed = shared();
    EXPECT_EQ(composed.details, "main.py in app");
    EXPECT_EQ(composed.state, "Line 5 of 310 in app");
    EXPECT_EQ(composed.largeText, "Python in app");
}

TEST_F(CompositionTest, AFileGoneFromTheLinesClearsThem)
{
    // The first update fills both lines. Without it, empty lines at the end would not show that
    // they had been cleared.
    engine.updatePresence();
    showFile(L"", L"", 0);
    engine.updatePresence();
    EXPECT_EQ(shared().details, "");
    EXPECT_EQ(shared().state, "");
}

// Sending is the refresh worker's: without it nothing goes out, and the user's activity is
// recorded all the same.
TEST_F(CompositionTest, WithoutTheWorkersTheActivityIsComposedButNotSent)
{
    // An old time, so that the update has to move it forward to satisfy the last check.
    PresenceProbe::setLastActivityTime(engine, 1000);
    engine.updatePresence();
    EXPECT_EQ(shared().details, "D main.py");
    EXPECT_FALSE(PresenceProbe::client(engine).pipeOpen());
    EXPECT_GT(PresenceProbe::lastActivityTime(engine), 1000);
}

// The editor's directory and the hidden folder may spell one folder differently; an 8.3 name
// on either side is read by the lookup. Whatever hideIfPrivate says, the file is private.
TEST_F(CompositionTest, AFileInAHiddenFolderIsPrivateHoweverEitherSpellsIt)
{
    const std::filesystem::path secret = directory.makeDirectory("Secret Project/src");
    // Empty where the volume keeps no 8.3 names; the two rows that need one are then not added.
    const std::string shortSecret = testing::shortPathOf(secret.parent_path());
    const std::string longSecret = testing::utf8(secret.parent_path());
    struct Case {
        std::string directory;
        std::string hidden;
        const char* details;
    };
    std::vector<Case> cases = {
        {longSecret + "\\src", "\\\\?\\" + longSecret + "\\.\\", "Private File"},
        {longSecret + "\\src\\..\\..", longSecret, "D main.py"},
        {longSecret + "\\src", "Secret Project", "D main.py"},
    };
    if (!shortSecret.empty()) {
        cases.push_back({shortSecret + "\\src", longSecret, "Private File"});
        cases.push_back({longSecret + "\\src", shortSecret, "Private File"});
    }
    for (const Case& c : cases) {
        configure([&](PluginConfig& config) {
            useTracingFormats(config);
            config.hiddenWorkspaces = {c.hidden};
        });
        host.state().currentDirectory = toWide(c.directory);
        engine.updatePresence();
        EXPECT_EQ(shared().details, c.details) << c.directory << " in " << c.hidden;
    }
}

// A lookup that failed or timed out cannot rule out that a short name names a hidden folder.
TEST_F(CompositionTest, ALookupThatCouldNotReadShortNamesHides)
{
    struct Case {
        const char* directory;
        const char* hidden;
        const char* details;
    };
    // A name with a tilde, on either side, may stand for any long name, so without a lookup the
    // file counts as private. The last row has none, and comparing the texts is enough to tell the
    // folders apart.
    const Case cases[] = {
        {"C:\\PROGRA~1\\app", "C:\\Program Files", "Private File"},
        {"C:\\work\\app", "C:\\WORK~1", "Private File"},
        {"C:\\work\\app", "C:\\secret", "D main.py"},
    };
    constexpr DWORD timeoutMs = 100;
    // Posts the one request that each row below copies and changes; the host is not asked again.
    engine.updatePresence();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " in " + c.hidden);
        CompositionRequest request = PresenceProbe::request(engine).value();
        request.editor.directory = c.directory;
        request.config.hiddenWorkspaces = {c.hidden};
        const WorkspaceQuestion question = questionOf(request);

        // Its call throws, so this lookup ends with an error and not with an answer.
        auto failing = std::make_shared<testing::StandInFileSystem>();
        failing->throwOnCall("the share is gone");
        WorkspaceAnswers failed(failing, 60000, timeoutMs);
        ASSERT_EQ(failed.ask(question, 0), WorkspaceAnswers::Asked::started);
        // The question is answered in the background. The event tells when the result is there,
        // and collect() then takes it in and returns the error's text.
        ASSERT_EQ(WaitForSingleObject(failed.wakeEvent(false), testing::StandInFileSystem::defaultWaitMs),
                  WAIT_OBJECT_0);
        EXPECT_EQ(failed.collect(), "the share is gone");
        // After the failure there is still a lookup to compose from, one that knows nothing about
        // short names, so the result depends on the two spellings alone.
        EXPECT_EQ(composeActivity(request, failed.lookupFor(question, 1).value()).details, c.details);

        auto held = std::make_shared<testing::StandInFileSystem>();
        // Keeps the file system call from returning, so the question is still open when its time
        // runs out.
        held->hold();
        WorkspaceAnswers waiting(held, 60000, timeoutMs);
        ASSERT_EQ(waiting.ask(question, 0), WorkspaceAnswers::Asked::started);
        // Makes sure the call is really in progress before the time-out is tried.
        ASSERT_TRUE(held->waitForHeldCalls(1));
        // The time is passed in as a number: asked at 0 and looked up at timeoutMs. The time-out
        // is reached without waiting for it.
        const std::optional<FileLookup> lookup = waiting.lookupFor(question, timeoutMs);
        // Released before the checks, because a failed ASSERT leaves the test at once and the call
        // would still be held.
        held->release();
        // Past the time-out a lookup is given only where a short name leaves doubt, and it hides
        // the file. Otherwise there is none, and so nothing new to compose.
        if (std::string(c.details) == "Private File") {
            ASSERT_TRUE(lookup.has_value()) << "past its time-out the lookup fails closed";
            EXPECT_EQ(composeActivity(request, *lookup).details, c.details);
        } else {
            EXPECT_FALSE(lookup.has_value()) << "Discord keeps what it shows";
        }
    }
}

TEST_F(CompositionTest, AFailedRefreshLeavesThePublishedActivityAsItWas)
{
    engine.updatePresence();
    const PresenceActivity before = shared();
    showFile(L"other.py", L".py", 22);

    // Called from a thread other than its own, updatePresence throws, and the helper passes the
    // exception on.
    EXPECT_THROW(testing::runOnOtherThread([&] { engine.updatePresence(); }), std::runtime_error);
    // shared() composes from the last request posted. Still naming main.py, it shows that the
    // failed call posted nothing about other.py.
    EXPECT_EQ(shared(), before);
}

} // namespace
} // namespace quillcast

namespace quillcast {
namespace {

// The card beyond its lines: pictures, what the member list shows, links, the user's buttons
// and the variables of the workspace, for app\src\main.py in a checkout on main, a branch
// origin on GitHub has too.
class CardTest : public CompositionTest {
protected:
    // The base goes first: it writes the checkout's config, which setOrigin then replaces with a
    // GitHub address.
    void SetUp() override
    {
        CompositionTest::SetUp();
        setOrigin("git@github.com:team/app.git");
        directory.writeFile("app/.git/HEAD", "ref: refs/heads/main\n");
        // This file is how git remembers that origin has the branch main. Without it no link to
        // the file's page would be composed.
        directory.writeFile("app/.git/refs/remotes/origin/main",
                            "0123456789abcdef0123456789abcdef01234567\n");
    }

    // Replaces the whole config, so no earlier remote survives. An empty address leaves a checkout
    // that has no origin.
    void setOrigin(const std::string& url) const
    {
        directory.writeFile("app/.git/config", url.empty() ? std::string("[core]\n\tbare = false\n")
                                                           : "[remote \"origin\"]\n\turl = " + url + "\n");
    }

    // Runs a whole round with changed settings. The change is applied after the tracing formats,
    // so a test can override any of them.
    PresenceActivity composed(const std::function<void(PluginConfig&)>& change,
                              std::vector<std::string>* leftOutButtons = nullptr)
    {
        configure([&](PluginConfig& config) {
            useTracingFormats(config);
            change(config);
        });
        engine.updatePresence();
        return shared(leftOutButtons);
    }

    std::string appFolder() const { return testing::utf8(directory.path() / "app"); }
};

TEST_F(CardTest, PicturesGoByAddressUnderTheBaseAndByKeyWithoutOne)
{
    // 20 characters of address, 240 letters and a slash make 261. With such a base all pictures,
    // the idle one included, go back to their keys.
    const std::string tooLong = "https://example.com/" + std::string(240, 'a') + "/";
    struct Case {
        const char* name;
        std::string base;
        bool langImage;
        const wchar_t* fileName;
        std::string large;
        std::string small;
    };
    const Case cases[] = {
        {"by address", "https://example.com/art/", true, L"main.py", "https://example.com/art/python.png",
         "https://example.com/art/favicon.png"},
        {"by key", "", true, L"main.py", "python", "favicon"},
        {"a base too long for the longest key", tooLong, true, L"main.py", "python", "favicon"},
        {"the editor's picture alone", "https://example.com/art/", false, L"main.py",
         "https://example.com/art/favicon.png", ""},
        {"a private file", "https://example.com/art/", true, L"secret.txt",
         "https://example.com/art/favicon.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFile(c.fileName, L".py", 22);
        const PresenceActivity activity = composed([&](PluginConfig& config) {
            config.imageBaseUrl = c.base;
            config.langImage = c.langImage;
            // On in every row, but only secret.txt is ignored by git, so the other rows are
            // unaffected.
            config.hideIfPrivate = true;
        });
        EXPECT_EQ(activity.largeImage, c.large);
        EXPECT_EQ(activity.smallImage, c.small);

        // The idle activity needs no editor or engine, so it is composed straight from default
        // settings with the same base.
        PluginConfig config{};
        setDefaultConfig(config);
        config.imageBaseUrl = c.base;
        // The idle picture follows the same rule as the large one: an address when that is an
        // address, a key otherwise.
        const std::string idle =
            c.large.starts_with("https://") ? "https://example.com/art/idle.png" : "idle";
        EXPECT_EQ(idleActivity(7, config).largeImage, idle);
    }
}

TEST_F(CardTest, TheMemberListShowsTheLineChosenByName)
{
    const std::pair<StatusDisplayChoice, StatusDisplay> cases[] = {
        {StatusDisplayChoice::name, StatusDisplay::name},
        {StatusDisplayChoice::details, StatusDisplay::details},
        {StatusDisplayChoice::state, StatusDisplay::state},
    };
    for (const auto& [choice, shown] : cases) {
        const PresenceActivity activity =
            composed([&](PluginConfig& config) { config.statusDisplay = choice; });
        EXPECT_EQ(activity.statusDisplay, shown) << static_cast<int>(choice);
    }
}

TEST_F(CardTest, TheWorkspaceVariablesNameTheBranchTheRepositoryAndThePath)
{
    struct Case {
        const char* origin;
        const char* head;
        const char* details;
    };
    // The branch keeps its slashes, and a nested group stays whole as the owner: group/sub. The
    // last row has neither branch nor origin: the commit is shortened to seven digits, the
    // repository takes the name of the folder, and the owner is empty.
    const Case cases[] = {
        {"git@github.com:team/app.git", "ref: refs/heads/main\n", "main|app|team"},
        {"https://gitlab.com/group/sub/engine.git", "ref: refs/heads/feature/x\n",
         "feature/x|engine|group/sub"},
        {"", "0123456789abcdef0123456789abcdef01234567\n", "0123456|app|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        setOrigin(c.origin);
        directory.writeFile("app/.git/HEAD", c.head);
        const PresenceActivity activity = composed([](PluginConfig& config) {
            setText(config.detailsFormat, "%(branch)|%(repo)|%(owner)");
            // The path is relative to the checkout and written with forward slashes, while the
            // folder is just the one the file lies in.
            setText(config.stateFormat, "%(path) in %(folder)");
            // This form puts the article before the language, giving "a Python file".
            setText(config.largeTextFormat, "%(a_Lang) file");
        });
        EXPECT_EQ(activity.details, c.details);
        EXPECT_EQ(activity.state, "src/main.py in src");
        EXPECT_EQ(activity.largeText, "a Python file");
    }
}

TEST_F(CardTest, LinksGoToTheRepositoryAndToAFilePageTheForgeHas)
{
    struct Case {
        const char* name;
        const char* origin;
        const char* head;
        bool buttonRepository;
        bool linkFile;
        const char* largeUrl;
        const char* detailsUrl;
    };
    // The large picture links to the repository as cloned, with its .git ending; the file's page
    // drops that ending and has a form for each forge. It needs a known forge and a branch that
    // origin has, so topic and a detached HEAD give none. The two switches are independent:
    // without the repository button the file is still linked.
    const Case cases[] = {
        {"GitHub", "git@github.com:team/app.git", "ref: refs/heads/main\n", true, true,
         "https://github.com/team/app.git", "https://github.com/team/app/blob/main/src/main.py"},
        {"GitLab", "https://gitlab.com/group/app.git", "ref: refs/heads/main\n", true, true,
         "https://gitlab.com/group/app.git", "https://gitlab.com/group/app/-/blob/main/src/main.py"},
        {"a forge of unknown form", "git@example.com:team/app.git", "ref: refs/heads/main\n", true, true,
         "https://example.com/team/app.git", ""},
        {"a branch origin lacks", "git@github.com:team/app.git", "ref: refs/heads/topic\n", true, true,
         "https://github.com/team/app.git", ""},
        {"a detached HEAD", "git@github.com:team/app.git", "0123456789abcdef0123456789abcdef01234567\n", true,
         true, "https://github.com/team/app.git", ""},
        {"no repository button", "git@github.com:team/app.git", "ref: refs/heads/main\n", false, true, "",
         "https://github.com/team/app/blob/main/src/main.py"},
        {"no file link", "git@github.com:team/app.git", "ref: refs/heads/main\n", true, false,
         "https://github.com/team/app.git", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Origin and HEAD are written anew for each row. The remote branch from SetUp stays, so
        // main is the only branch origin has.
        setOrigin(c.origin);
        directory.writeFile("app/.git/HEAD", c.head);
        const PresenceActivity activity = composed([&](PluginConfig& config) {
            config.buttonRepository = c.buttonRepository;
            config.linkFile = c.linkFile;
        });
        EXPECT_EQ(activity.largeUrl, c.largeUrl);
        EXPECT_EQ(activity.detailsUrl, c.detailsUrl);
        EXPECT_EQ(activity.stateUrl, "");
        EXPECT_EQ(activity.smallUrl, "");
    }
}

TEST_F(CardTest, TheUsersButtonsAreExpanded)
{
    const PresenceActivity activity = composed([](PluginConfig& config) {
        // Label and address are both expanded. The number is the button's line in the settings
        // file; it does not reach the activity and appears only in messages about buttons left
        // out.
        config.buttons = {{"On %(branch)", "https://example.com/%(owner)/%(repo)/%(path)", 7},
                          {"Docs", "https://docs.example.com", 10}};
    });
    EXPECT_EQ(activity.buttons,
              (std::vector<ActivityButton>{{"On main", "https://example.com/team/app/src/main.py"},
                                           {"Docs", "https://docs.example.com"}}));
}

TEST_F(CardTest, AButtonDiscordWouldRefuseIsLeftOutWithItsReason)
{
    // With the address before it and src/main.py after it this makes 532 characters, over the
    // limit of 512.
    const std::string longPath(500, 'a');
    struct Case {
        ConfigButton button;
        const char* text;
    };
    // The limits apply to the expanded text: "%(owner)  " becomes two blanks and counts as empty.
    // An address with three slashes has no host and is refused. A line of 0 means the button has
    // no line to point to, so the message counts its position instead.
    const Case cases[] = {
        {{std::string(33, 'x'), "https://example.com", 7},
         "The button on line 7 of Quillcast.yaml is left out: its label is longer than 32 characters."},
        {{"%(owner)  ", "https://example.com", 3},
         "The button on line 3 of Quillcast.yaml is left out: its label is empty."},
        {{"Files", "ftp://example.com/%(path)", 12},
         "The button on line 12 of Quillcast.yaml is left out: its address is not an absolute http or https "
         "address."},
        {{"Files", "example.com/%(path)", 12},
         "The button on line 12 of Quillcast.yaml is left out: its address is not an absolute http or https "
         "address."},
        {{"Files", "https://example.com/" + longPath + "/%(path)", 5},
         "The button on line 5 of Quillcast.yaml is left out: its address is longer than 512 characters."},
        {{"Files", "https:///%(path)", 0},
         "The first button of the settings is left out: its address is not an absolute http or https "
         "address."},
    };
    // Without an origin there is no owner, which the row with the empty label relies on.
    setOrigin("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> leftOut;
        const PresenceActivity activity = composed(
            [&](PluginConfig& config) {
                // The second button is valid in every row, to show that leaving one out does not
                // take its neighbour along.
                config.buttons = {c.button, {"Fine", "https://example.com/fine", 20}};
            },
            &leftOut);
        EXPECT_EQ(activity.buttons, (std::vector<ActivityButton>{{"Fine", "https://example.com/fine"}}));
        EXPECT_EQ(leftOut, std::vector<std::string>{c.text});
    }
}

TEST_F(CardTest, APrivateFileAndAHiddenWorkspaceCarryNothingOfTheirPlace)
{
    struct Case {
        const char* name;
        const wchar_t* fileName;
        bool hideWorkspace;
    };
    const Case cases[] = {{"a private file", L"secret.txt", false}, {"a hidden workspace", L"main.py", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFile(c.fileName, L".py", 22);
        std::vector<std::string> leftOut;
        const PresenceActivity activity = composed(
            [&](PluginConfig& config) {
                // Every setting that could reveal the place is switched on, so what stays empty is
                // empty because of the hiding.
                config.imageBaseUrl = "https://example.com/art/";
                config.hideIfPrivate = true;
                config.buttonRepository = true;
                config.linkFile = true;
                config.statusDisplay = StatusDisplayChoice::details;
                setText(config.stateFormat, "%(branch) %(repo) %(path)");
                // The second button would be refused for its empty label and its address. A hidden
                // file's buttons must not even be examined, so no message about it may appear.
                config.buttons = {{"On %(branch)", "https://example.com/%(repo)", 7}, {"", "nowhere", 9}};
                if (c.hideWorkspace)
                    config.hiddenWorkspaces = {appFolder()};
            },
            &leftOut);
        // Starts from an empty activity and sets only what may be shown. The comparison thus also
        // demands an empty state line, no links, no repository address and no buttons.
        PresenceActivity expected;
        expected.details = "Private File";
        expected.largeImage = "https://example.com/art/favicon.png";
        expected.largeText = "Notepad++";
        // The user's choices, this one and the status display, are carried over unchanged, as they
        // say nothing about the file.
        expected.showRepositoryButton = true;
        expected.statusDisplay = StatusDisplay::details;
        EXPECT_EQ(activity, expected);
        EXPECT_TRUE(leftOut.empty());
    }
}

} // namespace
} // namespace quillcast
