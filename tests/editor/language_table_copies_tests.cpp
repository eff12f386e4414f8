// The language table's copies outside the code: the Discord picture pack in assets/discord
// and the README's table of languages. Both are read from the source tree.
#include "editor/language_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quillcast {
namespace {

// Both paths come in through macros that expand to a path, so this code names no place in the
// source tree itself.
const std::filesystem::path packDirectory = QUILLCAST_ASSET_PACK_DIR;
const std::filesystem::path readmeFile = QUILLCAST_README;
// The one file in the pack that needn't be a picture.
const std::string licenceNotice = "LICENSE-devicon.txt";

// Every image key Quillcast sends: the languages', the editor's own and the idle status's.
std::set<std::string> sentKeys()
{
    // These two don't depend on a row. The table uses favicon as well, and the set keeps it once.
    std::set<std::string> keys{"favicon", "idle"};
    for (const Language& language : languageTable())
        keys.emplace(language.imageKey);
    return keys;
}

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a PNG's header chunk gives; none when the file is missing or no PNG.
std::optional<PictureSize> pngSize(const std::filesystem::path& file)
{
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    std::array<unsigned char, 24> header{};
    std::ifstream in(file, std::ios::binary);
    // Reading fails for a file that can't be opened and for one shorter than 24 bytes alike.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return std::nullopt;
    constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The chunk type stands at 12, after the signature and the chunk length.
    if (!std::equal(std::begin(signature), std::end(signature), header.begin()) ||
        std::memcmp(header.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // PNG stores its numbers with the highest byte first: the bytes 0, 0, 2, 0 give 2 << 8, which
    // is 512. Each byte is widened before the shift so that a high first byte doesn't overflow a
    // signed int.
    const auto bigEndian = [&header](std::size_t at) {
        return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
               std::uint32_t{header[at + 2]} << 8 | std::uint32_t{header[at + 3]};
    };
    return PictureSize{bigEndian(16), bigEndian(20)};
}

TEST(AssetPack, HoldsAPictureOfAtLeast512PixelsForEveryKeyQuillcastSends)
{
    for (const std::string& key : sentKeys()) {
        const std::optional<PictureSize> size = pngSize(packDirectory / (key + ".png"));
        // ASSERT rather than EXPECT, because the size is dereferenced next; the first missing
        // picture ends the test.
        ASSERT_TRUE(size) << key << ".png is missing or is no PNG";
        // Discord asks for at least 512 x 512.
        EXPECT_GE(size->width, 512u) << key;
        EXPECT_GE(size->height, 512u) << key;
    }
}

TEST(AssetPack, HoldsNoPictureWithoutAKeyAndCarriesTheIconsLicence)
{
    const std::set<std::string> keys = sentKeys();
    // The other direction of the test above: here each file has to lead back to a key, as cpp.png
    // does to cpp. Subfolders aren't entered, but one would fail as an entry without the .png
    // ending.
    for (const auto& entry : std::filesystem::directory_iterator(packDirectory)) {
        const std::filesystem::path& file = entry.path();
        if (file.filename() == licenceNotice)
            continue;
        EXPECT_EQ(file.extension(), ".png") << file.filename();
        EXPECT_TRUE(keys.contains(file.stem().string())) << file.filename() << " has no key";
    }
    std::ifstream licence(packDirectory / licenceNotice);
    // If the notice can't be opened the text is empty, and both searches below fail.
    const std::string text{std::istreambuf_iterator<char>(licence), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("devicon"), std::string::npos);
    EXPECT_NE(text.find("Permission is hereby granted"), std::string::npos);
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    // Only spaces are removed. For "  ab " the first is 2 and the last 3, which gives a length of
    // 2; a blank cell gives an empty string.
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the README's language table, each split into its cells.
std::vector<std::vector<std::string>> readmeLanguageRows()
{
    std::ifstream in(readmeFile);
    std::vector<std::vector<std::string>> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        // Each heading decides anew, so the next one of any level ends the section. The comparison
        // is exact: renaming the heading in the README leaves no rows.
        if (line.starts_with("#"))
            inSection = line == "### Languages and their image keys";
        else if (inSection && line.starts_with("| ")) {
            std::vector<std::string> cells;
            // Without its first bar the line doesn't start with an empty cell. The closing bar
            // adds none either, because getline finds nothing after it, so a row of four columns
            // gives four cells.
            std::istringstream cellStream(line.substr(1));
            for (std::string cell; std::getline(cellStream, cell, '|');)
                cells.push_back(trimmed(cell));
            rows.push_back(std::move(cells));
        }
    }
    return rows;
}

// Empty items are dropped and the set sorts the rest, so extra spaces and the order in the README
// don't matter. A repeated item is kept once.
std::set<std::string> splitAt(std::string_view list, char separator)
{
    std::set<std::string> items;
    std::istringstream stream{std::string(list)};
    for (std::string item; std::getline(stream, item, separator);)
        if (!trimmed(item).empty())
            items.insert(trimmed(item));
    return items;
}

// Markdown's code span: the text between backticks.
std::string codeSpan(std::string_view text)
{
    // Parentheses matter: in braces the 1 would become a character of its own.
    std::string span(1, '`');
    span.append(text);
    span.push_back('`');
    return span;
}

std::string joined(const std::set<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

TEST(ReadmeLanguageTable, NamesEveryLanguageWithItsKeyAndFilesAndNothingElse)
{
    using Row = std::array<std::string, 3>; // key, named by the editor, files in any order
    std::map<std::string, Row> expected;
    // Builds what the README should say, in the form its cells have after splitting, so that the
    // two maps can be compared directly.
    for (const Language& language : languageTable()) {
        std::set<std::string> files;
        for (const std::string_view list : {language.fileNames, language.extensions})
            for (const std::string& entry : splitAt(list, ' '))
                files.insert(codeSpan(entry));
        // A row whose types are all L_TEXT is reached only through its files, and its cell in the
        // README stays empty.
        const bool named =
            std::ranges::any_of(language.languageTypes, [](LangType t) { return t != L_TEXT; });
        expected[std::string(language.name)] = {codeSpan(language.imageKey), named ? "yes" : "",
                                                joined(files)};
    }

    std::vector<std::vector<std::string>> rows = readmeLanguageRows();
    // Also makes the erase below valid, since a README that can't be read gives no rows.
    ASSERT_GT(rows.size(), 1u) << "no language table in " << readmeFile;
    rows.erase(rows.begin()); // the heading row; the separator row starts with "|-"
    std::map<std::string, Row> documented;
    for (const std::vector<std::string>& cells : rows) {
        ASSERT_EQ(cells.size(), 4u) << cells.front();
        // A language listed twice fails here, because emplace refuses the second row. The files
        // are split and joined again to bring them into the order used for the expected text.
        EXPECT_TRUE(
            documented.emplace(cells[0], Row{cells[1], cells[2], joined(splitAt(cells[3], ' '))}).second)
            << cells[0];
    }
    // Missing and differing rows are told apart, and the loop goes on so that one run reports them
    // all.
    for (const auto& [name, row] : expected) {
        const auto found = documented.find(name);
        if (found == documented.end())
            ADD_FAILURE() << name << " is missing from the README";
        else
            EXPECT_EQ(found->second, row) << name;
    }
    for (const auto& [name, row] : documented)
        EXPECT_TRUE(expected.contains(name)) << name << " is in the README only";
}

} // namespace
} // namespace quillcast
