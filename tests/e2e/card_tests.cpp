// The whole card through the real DLL, from the settings file and the workspace on disk to the
// frame the stand-in Discord reads: pictures, the member list's line, links, the user's
// buttons and the workspace's variables, and what a private file leaves out. Each case that
// needs no second frame runs a session of its own, whose first frame goes at once.
#include "plugin_session.h"
#include "scratch_directory.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillcast::testing {
namespace {

using nlohmann::json;

// Language and length handed to the session with each file opened. 14 is the size in bytes of
// main.cpp's text, its line end included, and has to follow if that text changes.
constexpr int langCpp = 3;
constexpr LRESULT fileLength = 14;

// app\src\main.cpp in a checkout on main, which origin has too, and a .gitignore that makes
// secret.cpp private.
class CardTest : public ::testing::Test {
protected:
    // Writes the few files of a checkout by hand, so no git program is needed. The file under
    // refs/remotes/origin is what makes main a branch that origin has; the link to a file's page
    // depends on it.
    void SetUp() override
    {
        setOrigin("git@github.com:team/app.git");
        setHead("ref: refs/heads/main\n");
        scratch.writeFile("app/.git/refs/remotes/origin/main", "0123456789abcdef0123456789abcdef01234567\n");
        scratch.writeFile("app/.gitignore", "secret.cpp\n");
        mainCpp = scratch.writeFile("app/src/main.cpp", "int main() {}\n");
        secretCpp = scratch.writeFile("app/src/secret.cpp", "// keys\n");
    }

    // Replaces the whole config, leaving origin as the only remote. In a test that starts a
    // session for each case, it has to run before that session.
    void setOrigin(const std::string& url) const
    {
        scratch.writeFile("app/.git/config", "[remote \"origin\"]\n\turl = " + url + "\n");
    }
    // Takes the complete text of HEAD, with "ref: " and the line end, as git writes it for a
    // branch.
    void setHead(const std::string& head) const { scratch.writeFile("app/.git/HEAD", head); }

    // What one session showed. The activity is null if no fitting frame came, so most tests first
    // assert that it is an object before they look inside.
    struct Card {
        json activity;
        std::vector<ShownMessageBox> boxes;
    };

    // The first frame that shows the file, in a session of its own with these settings.
    Card firstCard(const std::string& yaml, const std::filesystem::path& file, const std::string& details)
    {
        PluginSession session;
        // The settings have to be on disk before start, so that the first frame is already made
        // with them.
        session.writeConfig(yaml);
        session.start();
        session.openAtStart(file, langCpp, fileLength);
        // Frames are matched by their details line, and others are passed over. The test for an
        // object comes first, because value() throws on anything else, such as a null activity.
        const auto shown = session.waitForActivity([&](const json& activity) {
            return activity.is_object() && activity.value("details", "") == details;
        });
        Card card{shown ? shown->activity : json(), {}};
        // Shutting down before the boxes are collected lets a message shown at the very end count
        // as well.
        session.shutdown();
        card.boxes = session.boxes.shown();
        return card;
    }

    // The test framework makes a new fixture for each test, so tests don't share a directory. The
    // cases within one test do, and a changed origin or HEAD stays until it is written again.
    ScratchDirectory scratch;
    std::filesystem::path mainCpp, secretCpp;
};

TEST_F(CardTest, PicturesGoByAddressUnderTheBaseAndByKeyWithoutOne)
{
    // 261 characters, so the base alone is past the 256 allowed for a picture address, before any
    // file name is added. The card is then expected to fall back to the plain keys.
    const std::string tooLong = "https://example.com/" + std::string(240, 'a') + "/";
    const std::string defaultBase = build::defaultImageBaseUrl;
    struct Case {
        const char* name;
        std::string yaml;
        std::string large;
        std::string small;
        bool noted;
    };
    const Case cases[] = {
        {"the default address", "enable: true\n", defaultBase + "cpp.png", defaultBase + "favicon.png",
         false},
        {"an address of one's own", "imageBaseUrl: https://example.com/art/\n",
         "https://example.com/art/cpp.png", "https://example.com/art/favicon.png", false},
        {"no address", "imageBaseUrl: \"\"\n", "cpp", "favicon", false},
        {"an address too long", "imageBaseUrl: " + tooLong + "\n", "cpp", "favicon", true},
    };
    // The default comes from the build configuration. If it were empty or not https, the first
    // case would compare against a useless address, so the test stops here.
    ASSERT_TRUE(defaultBase.starts_with("https://")) << defaultBase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Card card = firstCard(c.yaml, mainCpp, "Editing: main.cpp");
        ASSERT_TRUE(card.activity.is_object());
        EXPECT_EQ(card.activity["assets"]["large_image"], c.large);
        EXPECT_EQ(card.activity["assets"]["small_image"], c.small);
        // The shell tells the loader's note, of the address alone, at most once.
        EXPECT_LE(card.boxes.size(), c.noted ? 1u : 0u);
        // A box may be missing, but one that does appear must be the note on the length; any other
        // message fails the case.
        for (const ShownMessageBox& box : card.boxes)
            EXPECT_NE(box.text.find("this picture address is longer than"), std::string::npos) << box.text;
    }
}

TEST_F(CardTest, TheMemberListShowsTheLineChosen)
{
    struct Case {
        const char* choice;
        json type; // null: the member is left out, and Discord shows the name
    };
    const Case cases[] = {{"name", nullptr}, {"state", 1}, {"details", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        const Card card =
            firstCard(std::string("statusDisplay: ") + c.choice + "\n", mainCpp, "Editing: main.cpp");
        ASSERT_TRUE(card.activity.is_object());
        // Presence is compared first: for "name" the member has to be absent altogether, not sent
        // as null or 0.
        EXPECT_EQ(card.activity.contains("status_display_type"), !c.type.is_null()) << card.activity.dump();
        if (!c.type.is_null()) {
            EXPECT_EQ(card.activity["status_display_type"], c.type);
        }
        EXPECT_TRUE(card.boxes.empty());
    }
}

TEST_F(CardTest, ThePictureLinksTheRepositoryAndTheDetailsTheFilesPage)
{
    struct Case {
        const char* name;
        const char* origin;
        const char* head;
        json largeUrl;
        json detailsUrl;
    };
    const Case cases[] = {
        {"GitHub", "git@github.com:team/app.git", "ref: refs/heads/main\n", "https://github.com/team/app.git",
         "https://github.com/team/app/blob/main/src/main.cpp"},
        {"GitLab", "https://gitlab.com/group/sub/app.git", "ref: refs/heads/main\n",
         "https://gitlab.com/group/sub/app.git", "https://gitlab.com/group/sub/app/-/blob/main/src/main.cpp"},
        {"a forge of unknown form", "git@example.com:team/app.git", "ref: refs/heads/main\n",
         "https://example.com/team/app.git", nullptr},
        {"a branch origin lacks", "git@github.com:team/app.git", "ref: refs/heads/topic\n",
         "https://github.com/team/app.git", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOrigin(c.origin);
        setHead(c.head);
        const Card card = firstCard("buttonRepository: true\nlinkFile: true\n", mainCpp, "Editing: main.cpp");
        ASSERT_TRUE(card.activity.is_object());
        // A missing member is read as null, which equals the nullptr in the table, so one
        // comparison covers both the present and the absent link.
        EXPECT_EQ(card.activity["assets"].value("large_url", json()), c.largeUrl) << card.activity.dump();
        EXPECT_EQ(card.activity.value("details_url", json()), c.detailsUrl) << card.activity.dump();
    }
}

TEST_F(CardTest, TheBranchFollowsACheckoutMadeOutsideTheEditor)
{
    // Uses the session directly instead of firstCard, because the branch has to change while the
    // plugin is running.
    PluginSession session;
    session.writeConfig("detailsFormat: \"%(path) on %(branch)\"\n");
    session.start();
    session.openAtStart(mainCpp, langCpp, fileLength);
    const auto detailsAre = [](const char* details) {
        return [details](const json& activity) {
            return activity.is_object() && activity.value("details", "") == details;
        };
    };
    const auto before = session.waitForActivity(detailsAre("src/main.cpp on main"));
    ASSERT_TRUE(before);

    // Only HEAD is rewritten, and the editor is told nothing about it. The caret move that follows
    // is the one editor event after the change.
    setHead("ref: refs/heads/feature/login\n");
    session.moveCaret(2, 1);
    // The search starts behind the frame already matched, so only a newer one can satisfy it. The
    // branch has a slash in its name, which shows that everything after refs/heads/ is kept and
    // not just the last part.
    EXPECT_TRUE(session.waitForActivity(detailsAre("src/main.cpp on feature/login"), before->frameIndex + 1));
    session.shutdown();
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(CardTest, TheUsersButtonsFollowTheRepositoryButton)
{
    const std::string buttons = "buttons:\n"
                                "  - label: \"On %(branch)\"\n"
                                "    url: \"https://example.com/%(owner)/%(repo)\"\n"
                                "  - label: Docs\n"
                                "    url: https://docs.example.com\n";
    struct Case {
        const char* name;
        std::string yaml;
        json buttons;
    };
    // A card holds two buttons at most, and the repository button takes the first place. With it
    // on, "On main" moves to second and Docs no longer fits. The arrays are compared in order, so
    // a swap would fail too.
    const Case cases[] = {
        {"without the repository button", buttons,
         json::parse(R"([{"label":"On main","url":"https://example.com/team/app"},
                         {"label":"Docs","url":"https://docs.example.com"}])")},
        {"with the repository button", "buttonRepository: true\n" + buttons,
         json::parse(R"([{"label":"View Repository","url":"https://github.com/team/app.git"},
                         {"label":"On main","url":"https://example.com/team/app"}])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Card card = firstCard(c.yaml, mainCpp, "Editing: main.cpp");
        ASSERT_TRUE(card.activity.is_object());
        EXPECT_EQ(card.activity["buttons"], c.buttons);
        EXPECT_TRUE(card.boxes.empty());
    }
}

TEST_F(CardTest, APrivateFileAndAHiddenWorkspaceCarryNoneOfIt)
{
    // Turns on everything that could give the workspace away, so that its absence from the card is
    // the work of the hiding and not of a setting left off.
    const std::string everything = "imageBaseUrl: \"\"\nbuttonRepository: true\nlinkFile: true\n"
                                   "stateFormat: \"%(branch) %(repo) %(owner) %(path)\"\n"
                                   "buttons:\n"
                                   "  - label: \"On %(branch)\"\n"
                                   "    url: \"https://example.com/%(repo)\"\n";
    struct Case {
        const char* name;
        std::string yaml;
        std::filesystem::path file;
    };
    // The first file is private through .gitignore; the second is an ordinary file whose whole
    // workspace is listed as hidden. The path stands in single quotes because YAML leaves
    // backslashes alone there.
    const Case cases[] = {
        {"a private file", everything + "hideIfPrivate: true\n", secretCpp},
        {"a hidden workspace", everything + "hiddenWorkspaces:\n  - '" + utf8(scratch.path() / "app") + "'\n",
         mainCpp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Card card = firstCard(c.yaml, c.file, "Private File");
        EXPECT_EQ(card.activity.value("assets", json()),
                  json::parse(R"({"large_image":"favicon","large_text":"Notepad++"})"));
        const std::string text = card.activity.dump();
        // Searches the whole card as text, so a leak is found in whatever member it turns up. The
        // word "url" catches any link by its member name, even if the address itself gives nothing
        // away.
        for (const char* leak : {"main", "team", "app", "src", "secret", "url", "buttons"})
            EXPECT_EQ(text.find(leak), std::string::npos) << leak << " in " << text;
        EXPECT_TRUE(card.boxes.empty());
    }
}

} // namespace
} // namespace quillcast::testing
