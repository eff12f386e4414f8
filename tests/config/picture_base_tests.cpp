// Which address the pictures go out under, from the settings alone.
#include "config/plugin_config.h"

#include "build_config.h"
#include "editor/language_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillcast {
namespace {

// Expected for a wrong scheme or an absent host, and equally for characters that the address may
// not contain, such as a blank, a quote or a backslash.
constexpr char notHttps[] = "this picture address is not an absolute https address, such as "
                            "https://example.com/pictures/; the pictures go out by their keys, as the Art "
                            "Assets of the Discord application, instead.";
constexpr char tooLong[] =
    "this picture address is longer than 236 characters, which leaves too little room for "
    "a picture's key within Discord's 256; the pictures go out by their keys, as the Art "
    "Assets of the Discord application, instead.";

// 236 characters of address leave room for the longest key, "restructuredtext", and ".png"
// within 256.
const std::string longestServing = "https://example.com/" + std::string(216, 'p');

// No address means that the pictures go out by their keys. The problem tells a refused address
// from an empty one, which gives the keys without complaint.
struct BaseCase {
    const char* name;
    std::string written;
    std::optional<std::string> address;
    std::string problem;
};

TEST(PictureBaseAddress, ServesOnlyAnAbsoluteHttpsAddressWithRoomForEveryKey)
{
    const std::vector<BaseCase> cases = {
        {"empty: the keys", "", std::nullopt, ""},
        {"the build's own", build::defaultImageBaseUrl, build::defaultImageBaseUrl, ""},
        {"any address of its own",
         "https://cdn.example.com/q?v=2&k=", "https://cdn.example.com/q?v=2&k=", ""},
        {"the scheme in any case", "HTTPS://Example.com/", "HTTPS://Example.com/", ""},
        {"236 characters", longestServing, longestServing, ""},
        {"237 characters", longestServing + "p", std::nullopt, tooLong},
        {"http", "http://example.com/", std::nullopt, notHttps},
        {"no scheme", "example.com/pictures/", std::nullopt, notHttps},
        {"relative to the scheme", "//example.com/", std::nullopt, notHttps},
        {"another scheme", "ftp://example.com/", std::nullopt, notHttps},
        {"the scheme alone", "https://", std::nullopt, notHttps},
        {"no host", "https:///pictures/", std::nullopt, notHttps},
        {"a blank", "https://example.com/my pictures/", std::nullopt, notHttps},
        {"a line end", "https://example.com/\n", std::nullopt, notHttps},
        {"beyond ASCII", "https://example.com/caf\xC3\xA9/", std::nullopt, notHttps},
        {"a quote", "https://example.com/\"x\"/", std::nullopt, notHttps},
        {"a backslash", "https://example.com\\pictures\\", std::nullopt, notHttps},
        {"the word an empty value reads as", "null", std::nullopt, notHttps},
    };
    for (const BaseCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PluginConfig config;
        // Fills the record first, so that the address is the one setting that differs from the
        // defaults.
        setDefaultConfig(config);
        config.imageBaseUrl = testCase.written;
        const PictureBase base = pictureBaseAddress(config);
        EXPECT_EQ(base.address, testCase.address);
        EXPECT_EQ(base.problem, testCase.problem);
    }
}

TEST(PictureBaseAddress, TheDefaultsServeTheReleasesPictures)
{
    PluginConfig config;
    setDefaultConfig(config);
    // Spelled out instead of taken from build::defaultImageBaseUrl, so a change to that address
    // shows here. The version is inserted, so a new release needs no edit.
    EXPECT_EQ(pictureBaseAddress(config).address, "https://raw.githubusercontent.com/quillcast/quillcast/v" +
                                                      std::string(build::version) + "/assets/discord/");
}

TEST(PictureBaseAddress, LeavesRoomForEveryKeyThePackHolds)
{
    // These two keys are not taken from the language table, so they are added by hand.
    std::vector<std::string_view> keys = {"favicon", "idle"};
    for (const Language& language : languageTable())
        keys.push_back(language.imageKey);
    // Finds the first of the longest keys. Another key of 16 letters earlier in the list would
    // fail the comparison of names below, though the length would still fit.
    const auto longest = std::max_element(
        keys.begin(), keys.end(), [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
    EXPECT_EQ(*longest, "restructuredtext");
    // The limit for addresses rests on this length: 256 less 4 for ".png" less 16 leaves 236. A
    // key of 17 letters would leave 235.
    EXPECT_EQ(longestPictureKey, longest->size());
}

TEST(PictureAddress, IsTheBaseTheKeyAndPng)
{
    // The parts are joined with nothing between them, so the slash has to come from the base.
    EXPECT_EQ(pictureAddress("https://example.com/p/", "cpp"), "https://example.com/p/cpp.png");
    const std::string longest = pictureAddress(longestServing, "restructuredtext");
    EXPECT_EQ(longest, longestServing + "restructuredtext.png");
    // 236 for the base, 16 for the key and 4 for the ending fill the limit exactly.
    EXPECT_EQ(longest.size(), 256u);
}

} // namespace
} // namespace quillcast
