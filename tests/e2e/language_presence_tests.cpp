#include "plugin_session.h"

#include <gtest/gtest.h>

namespace quillcast::testing {
namespace {

using nlohmann::json;

struct EditedFile {
    const char* fileName;
    int languageType; // as Notepad++ 8.9 numbers it: 0 for a file it has no lexer for
    const char* largeImage;
    const char* largeText;
};

const EditedFile editedFiles[] = {
    {"main.go", 90, "go", "Editing a GO file"},
    {"build.ps1", 53, "powershell", "Editing a POWERSHELL file"},
    {"Cargo.toml", 92, "toml", "Editing a TOML file"},
    {"Main.kt", 0, "kotlin", "Editing a KOTLIN file"},
    {"Dockerfile", 0, "dockerfile", "Editing a DOCKERFILE file"},
    // Notepad++ gives the whole name as the extension of a name that starts with its only dot.
    {".gitignore", 0, "git", "Editing a GIT file"},
};

void PrintTo(const EditedFile& edited, std::ostream* out)
{
    *out << edited.fileName;
}

// The built DLL, as Notepad++ drives it, names each file's language and picture to Discord.
class LanguagePresenceTest : public ::testing::TestWithParam<EditedFile> {
protected:
    void TearDown() override
    {
        if (session.dll)
            session.shutdown();
        for (const ShownMessageBox& box : session.boxes.shown())
            ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
    }

    PluginSession session;
};

TEST_P(LanguagePresenceTest, ShowsTheFilesLanguageAndItsPicture)
{
    const EditedFile& edited = GetParam();
    const auto file = session.scratch.writeFile(std::string("project/") + edited.fileName, "x\n");
    session.writeConfig("imageBaseUrl: \"\"\n");
    session.start();
    session.openAtStart(file, edited.languageType, 2);

    const std::string details = std::string("Editing: ") + edited.fileName;
    const auto shown = session.waitForActivity([&details](const json& activity) {
        return activity.is_object() && activity.value("details", "") == details;
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->activity["assets"]["large_image"], edited.largeImage);
    EXPECT_EQ(shown->activity["assets"]["large_text"], edited.largeText);
    EXPECT_EQ(shown->activity["assets"]["small_image"], "favicon");
}

INSTANTIATE_TEST_SUITE_P(EditedFiles, LanguagePresenceTest, ::testing::ValuesIn(editedFiles),
                         [](const ::testing::TestParamInfo<EditedFile>& info) {
                             return std::string(info.param.largeImage);
                         });

} // namespace
} // namespace quillcast::testing
