/*
 * Drives the plug-in through a scripted editor session and checks that each step brings the
 * expected presence to the session's Discord server. The workspace and the settings are written
 * before the plug-in starts; then each step acts and waits for a matching activity newer than the
 * last one matched. A step without one is counted and the walk goes on, and that count decides the
 * exit code. The JSON file, if asked for, is written at the end from the last activity that was
 * not a clearing.
 */
#include "plugin_session.h"

#include "util/unicode.h"
#include "util/unix_time.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

// Walks a small sample workspace with the real Quillcast.dll and prints, after each step,
// what the Discord profile would show. Given --activity-file PATH, it also writes the last
// activity it showed (main.cpp again, with its picture and the repository button) to PATH
// as JSON, for the README's picture of the profile card.
namespace quillcast::testing {
namespace {

using nlohmann::json;

constexpr int langCpp = 3;
constexpr int langUserDefined = 15;
constexpr int langText = 0;

std::string text(const json& activity, const char* member)
{
    // Indexing a const json object with a key it lacks is undefined, so the member is looked for
    // first.
    return activity.contains(member) ? activity[member].get<std::string>() : std::string("(none)");
}

std::string image(const json& activity, const char* key, const char* hover)
{
    // The order matters: the inner look-up may be made only once "assets" is known to exist.
    if (!activity.contains("assets") || !activity["assets"].contains(key))
        return "(none)";
    const json& assets = activity["assets"];
    std::string shown = assets[key].get<std::string>();
    if (assets.contains(hover))
        shown += "  (hover: \"" + assets[hover].get<std::string>() + "\")";
    return shown;
}

void printProfile(const json& activity)
{
    if (activity.is_null()) {
        std::printf("   Discord profile shows: nothing (the presence was cleared)\n\n");
        return;
    }
    std::printf("   Discord profile shows:\n");
    std::printf("     details      %s\n", text(activity, "details").c_str());
    std::printf("     state        %s\n", text(activity, "state").c_str());
    std::printf("     large image  %s\n", image(activity, "large_image", "large_text").c_str());
    std::printf("     small image  %s\n", image(activity, "small_image", "small_text").c_str());
    if (activity.contains("timestamps")) {
        // The activity carries its start and not a duration, so the elapsed time depends on when
        // it is printed. The minutes run on past an hour: 3700 seconds print as 61:40.
        const auto elapsed = currentUnixTime() - activity["timestamps"]["start"].get<std::int64_t>();
        std::printf("     elapsed      %02lld:%02lld\n", static_cast<long long>(elapsed / 60),
                    static_cast<long long>(elapsed % 60));
    } else {
        std::printf("     elapsed      (none)\n");
    }
    if (activity.contains("buttons")) {
        const json& button = activity["buttons"][0];
        std::printf("     button       %s -> %s\n", button["label"].get<std::string>().c_str(),
                    button["url"].get<std::string>().c_str());
    } else {
        std::printf("     button       (none)\n");
    }
    std::printf("\n");
}

void writeActivity(const std::filesystem::path& file, const json& activity)
{
    // Binary mode keeps the line ends as LF on Windows too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << activity.dump(2) << '\n';
    // A stream that could not be opened stays failed through the write, so this test covers that
    // case as well.
    if (!out)
        throw std::runtime_error("cannot write " + pathToUtf8(file));
}

int runDemo(const std::optional<std::filesystem::path>& activityFile)
{
    // Owns the scratch folder that the reference below names, so it has to outlive every use of
    // files.
    PluginSession session;
    const ScratchDirectory& files = session.scratch;
    const auto workspace = files.makeDirectory("engine");
    files.writeFile("engine/.git/config", "[remote \"origin\"]\n\turl = git@github.com:example/engine.git\n");
    // The first pattern covers debug.log, which together with hideIfPrivate makes step 4 show a
    // private file.
    files.writeFile("engine/.gitignore", "*.log\nbuild/\n");
    // The lengths of the three files, 1200, 300 and 14 bytes, are repeated as numbers in the steps
    // below; change them together.
    const auto mainCpp = files.writeFile("engine/src/main.cpp", std::string(1200, 'x'));
    const auto readme = files.writeFile("engine/README.md", std::string(300, 'x'));
    const auto debugLog = files.writeFile("engine/debug.log", "private notes\n");
    // The summary printed below repeats these settings in its own words and does not follow a
    // change made here.
    const std::string settings = "stateFormat: \"Line %(line) of %(line_count), %(size)\"\n"
                                 "buttonRepository: true\nhideIfPrivate: true\nidleTime: 6\n";
    session.writeConfig(settings);

    std::printf(
        "Quillcast demonstration\n"
        "  plug-in   the real Quillcast.dll, loaded with LoadLibraryW and driven through its exports\n"
        "  editor    a stand-in for Notepad++: windows answering the editor's messages, under Wine\n"
        "  Discord   a stand-in serving %s with Discord's IPC protocol\n"
        "  workspace %s\n"
        "            src\\main.cpp, README.md, debug.log (ignored by .gitignore: *.log),\n"
        "            origin = git@github.com:example/engine.git\n"
        "  settings  %s\n\n",
        session.discord.pipeName().c_str(), pathToUtf8(workspace).c_str(),
        "stateFormat \"Line %(line) of %(line_count), %(size)\", buttonRepository, hideIfPrivate, "
        "idleTime 6 s");

    int failures = 0;
    // Index of the first frame that a step may still match.
    std::size_t since = 0;
    json lastShown;
    const auto step = [&](const char* title, const std::function<void()>& action,
                          const std::string& details) {
        std::printf("%s\n", title);
        action();
        const auto shown = session.waitForActivity(
            [&](const json& a) {
                // Empty details stand for a cleared presence. Otherwise the type is tested first,
                // because value() throws on a json that is not an object.
                return details.empty() ? a.is_null() : a.is_object() && a.value("details", "") == details;
            },
            since);
        if (!shown) {
            std::printf("   (no such presence arrived)\n\n");
            // The start index is not moved here, so the next step searches from the same frame on.
            ++failures;
            return;
        }
        // Moves past the matched frame. Steps 1, 2 and 6 expect the same details, so without this
        // an old frame would satisfy the later ones at once.
        since = shown->frameIndex + 1;
        // The clearing in the last step is passed over, which leaves the activity of step 6 for
        // the file.
        if (!shown->activity.is_null())
            lastShown = shown->activity;
        printProfile(shown->activity);
    };

    step(
        "1. Notepad++ starts and opens src\\main.cpp",
        [&] {
            session.start();
            session.openAtStart(mainCpp, langCpp, 1200);
            // The first frame is read right after this, so a handshake must have arrived.
            session.discord.waitForHandshakes(1);
            std::printf("   handshake  %s\n", session.discord.frames().at(0).payload.c_str());
        },
        "Editing: main.cpp");
    step(
        "2. The caret moves to line 42, column 7", [&] { session.moveCaret(41, 6); }, "Editing: main.cpp");
    step(
        "3. The user switches to README.md", [&] { session.switchTo(readme, langUserDefined, 300); },
        "Editing: README.md");
    step(
        "4. The user opens debug.log, which .gitignore ignores",
        [&] { session.switchTo(debugLog, langText, 14); }, "Private File");
    // The action is empty because time is the event: the wait inside step lasts until the idleTime
    // of 6 seconds has run out.
    step(
        "5. Six seconds without touching the editor", [] {}, "Idling");
    step(
        "6. Back to main.cpp", [&] { session.switchTo(mainCpp, langCpp, 1200); }, "Editing: main.cpp");
    // The empty details make this step wait for the presence to be cleared.
    step(
        "7. Notepad++ closes", [&] { session.shutdown(); }, "");
    session.dll.reset();
    // Stays null if no step showed an activity, and then no file is written.
    if (activityFile && !lastShown.is_null())
        writeActivity(*activityFile, lastShown);

    if (failures == 0)
        std::printf("Done: every step reached the stand-in Discord as a SET_ACTIVITY command.\n");
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace quillcast::testing

// Returns 0 when every step arrived, 1 when a step failed or an exception ended the run, and 2 for
// wrong arguments.
int main(int argc, char** argv)
{
    try {
        std::optional<std::filesystem::path> activityFile;
        if (argc == 3 && std::strcmp(argv[1], "--activity-file") == 0) {
            // The argument arrives in the ANSI code page, so it is turned into UTF-8 before it
            // becomes a path.
            activityFile = quillcast::pathFromUtf8(quillcast::ansiToUtf8(argv[2]));
        } else if (argc != 1) {
            // Reached for a wrong count and also for two arguments whose first is not the known
            // option.
            std::fprintf(stderr, "usage: quillcast_demo [--activity-file PATH]\n");
            return 2;
        }
        return quillcast::testing::runDemo(activityFile);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demonstration failed: %s\n", error.what());
        return 1;
    }
}
