// Times what each caret move costs, for a file eight directories below a workspace root whose
// .gitignore holds 200 patterns: on the editor's thread the snapshot, against the bare host
// messages it cannot avoid; and on a lookup thread of the refresh worker, at most once per
// frame, the workspace lookup. Then, per kind of notification, the host messages and the
// allocations on the editor's thread: a full read (what every notification cost before the
// reader kept its snapshot), the reader, and the engine's updatePresence with its post.
#include "editor/editor_snapshot.h"

#include "host/host.h"
#include "presence/presence_engine.h"
#include "scratch_directory.h"
#include "stand_in_host.h"
#include "workspace/file_system.h"
#include "workspace/ignore_rules.h"
#include "workspace/workspace_lookup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
// Atomic because operator new can run on whichever thread allocates. Its constructor is constexpr,
// so the counter is ready before any other static object allocates.
std::atomic<long long> allocations{0};
} // namespace

// Counts every allocation of the program, the core library's included.
void* operator new(std::size_t size)
{
    // Counted before malloc is asked, so a request that ends in bad_alloc counts too.
    ++allocations;
    // malloc(0) may return null, which the test here would take for exhausted memory. Asking for 1
    // byte keeps a zero-sized new returning a real block.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    // The blocks come from malloc above, so they must go back through free. Replacing operator new
    // without this pair would mix two allocators.
    std::free(block);
}

// The compiler may call this sized form instead of the plain one; both have to end in the same
// free.
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using namespace quillcast;
using Clock = std::chrono::steady_clock;

// Samples per figure. With 2000 of them sorted, the median is read at index 1000 and the 99th
// percentile at index 1980.
constexpr int rounds = 2000;

std::string gitignoreWith200Patterns()
{
    // A comment and a blank line come first, which add to the parsing but not to the 200 patterns.
    std::string text = "# generated\r\n\r\n";
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 6) {
        case 0:
            text += "*.tmp" + n;
            break;
        case 1:
            text += "dir" + n + "/";
            break;
        case 2:
            text += "/build" + n;
            break;
        case 3:
            text += "**/cache" + n + "/**";
            break;
        case 4:
            text += "logs" + n + "/*.log";
            break;
        default:
            text += "*.ba[kp]" + n;
            break;
        }
        text += "\r\n";
    }
    return text;
}

struct Figures {
    double median;
    double percentile99;
};

// Each call is timed on its own rather than the whole loop, since a percentile needs the single
// samples. The std::function call is part of every sample, equally for each row.
Figures measure(const std::function<void()>& call)
{
    // Untimed calls first, so that one-off costs such as cold caches do not land in the samples.
    for (int i = 0; i < 50; ++i)
        call();
    std::vector<double> micros;
    micros.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        call();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // Multiplying before dividing keeps the index exact in integers: 2000 * 99 / 100 = 1980.
    return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

void print(const char* what, const Figures& figures)
{
    std::printf("%-48s median %9.1f us   p99 %9.1f us\n", what, figures.median, figures.percentile99);
}

// What readEditorSnapshot asks the host, and nothing else.
void sendBareHostMessages()
{
    const HWND host = hostBinding.npp.nppHandle;
    const HWND view = hostBinding.npp.scintillaMainHandle;
    int currentView = -1;
    int languageType = 0;
    // The order from here on is part of the contract: run compares it with what readEditorSnapshot
    // sends and gives up on a difference. A message added to or moved in the snapshot must be
    // added or moved here as well.
    NppSendMessage(host, msg::getCurrentScintilla, 0, reinterpret_cast<LPARAM>(&currentView));
    getHostPathText(msg::getFileName);
    getHostPathText(msg::getExtPart);
    NppSendMessage(host, msg::getCurrentLangType, 0, reinterpret_cast<LPARAM>(&languageType));
    NppSendMessage(host, msg::getCurrentLine);
    NppSendMessage(host, msg::getCurrentColumn);
    NppSendMessage(view, msg::sciGetCurrentPos);
    NppSendMessage(view, msg::sciGetLength);
    NppSendMessage(view, msg::sciGetLineCount);
    getHostPathText(msg::getCurrentDirectory);
}

// One kind of notification: what it changes in the editor at call i, and what it tells.
struct NotificationKind {
    const char* name;
    // Runs before the clock and the allocation counter are read, so its own cost stays out of the
    // figures.
    std::function<void(testing::HostState&, int)> edit;
    // Passed to the reader and to the engine; the full read takes no account of it.
    EditorChange change;
    testing::HostWindow sender;
};

// Messages and allocations are averages over the counted calls, so a fraction means that only some
// calls caused one: 20 allocations in 2000 calls show as 0.010. The time is in microseconds.
struct PerCall {
    double messages;
    double allocations;
    Figures time;
};

// The stand-in records each message it answers: the calls run once before they are counted,
// so that its record has room and its own allocations stay out of the figures.
PerCall perCall(testing::StandInHost& host, const NotificationKind& kind, const std::function<void()>& call)
{
    host.clearMessages();
    for (int i = 0; i < rounds; ++i) {
        kind.edit(host.state(), i);
        call();
    }
    host.clearMessages();
    std::vector<double> micros;
    // Reserved because push_back runs before the counter is read again; a growing vector would be
    // charged to the call.
    micros.reserve(rounds);
    long long allocated = 0;
    for (int i = 0; i < rounds; ++i) {
        // Goes on from where the uncounted calls stopped, so the first counted edit is a change
        // too: call 1999 left the caret at position 2999, and call 2000 moves it to 3000.
        kind.edit(host.state(), rounds + i);
        // Only the difference around the call is summed, which leaves out what the edit allocates
        // between two calls.
        const long long before = allocations;
        const Clock::time_point start = Clock::now();
        call();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        allocated += allocations - before;
    }
    // Taken before the record is cleared. It covers the counted calls alone, as the record was
    // also cleared after the first loop.
    const int messages = host.totalMessageCount();
    host.clearMessages();
    std::sort(micros.begin(), micros.end());
    return {static_cast<double>(messages) / rounds,
            static_cast<double>(allocated) / rounds,
            {micros[micros.size() / 2], micros[micros.size() * 99 / 100]}};
}

void printPerCall(const char* kind, const char* what, const PerCall& figures)
{
    std::printf("  %-34s %-20s %5.1f messages %7.3f allocations   median %7.1f us   p99 %7.1f us\n", kind,
                what, figures.messages, figures.allocations, figures.time.median, figures.time.percentile99);
}

void printPerNotification(testing::StandInHost& host)
{
    using testing::HostState;
    using testing::HostWindow;
    // Line and column repeat every 80 calls, but the position does not within a row's 4000, so
    // each call sees a moved caret. For i = 85 the line is 15, the column 5 and the position 1085.
    const auto caretTo = [](HostState& state, int i) {
        state.line = 10 + i % 40;
        state.column = i % 80;
        state.mainDocument.position = 1000 + i;
    };
    // Each kind pairs an edit with the change told for it, and the two must agree: a reader told
    // of a selection alone cannot be expected to notice a new file name. Two kinds edit nothing
    // and so show the cost of a notification without news.
    const NotificationKind kinds[] = {
        {"a caret move", caretTo, changeOfUpdateUi(updateFlag::selection), HostWindow::mainView},
        {"a caret move that changes nothing", [](HostState&, int) {}, changeOfUpdateUi(updateFlag::selection),
         HostWindow::mainView},
        {"a typed character",
         [&](HostState& state, int i) {
             caretTo(state, i);
             state.mainDocument.length = 5000 + i;
         },
         changeOfUpdateUi(updateFlag::content | updateFlag::selection), HostWindow::mainView},
        {"a scroll", [](HostState&, int) {}, changeOfUpdateUi(updateFlag::verticalScroll),
         HostWindow::mainView},
        {"an activation",
         [](HostState& state, int i) { state.fileName = i % 2 == 0 ? L"main.cpp" : L"other.cpp"; },
         EditorChange::everything, HostWindow::main},
    };
    std::printf("per notification, %d calls each (full read: what every notification cost before)\n", rounds);
    // The engine's workers are not started here, so the updatePresence rows hold the work done on
    // the calling thread.
    PresenceEngine engine;
    EditorReader reader;
    // One full read first, so that the partial reads below start from a complete snapshot and the
    // first row does not pay for filling it. The engine gets its full update for the same reason.
    reader.read(EditorChange::everything);
    engine.updatePresence();
    for (const NotificationKind& kind : kinds) {
        const HWND sender = host.window(kind.sender);
        printPerCall(kind.name, "full read", perCall(host, kind, [] { readEditorSnapshot(); }));
        printPerCall(kind.name, "reader", perCall(host, kind, [&] { reader.read(kind.change, sender); }));
        printPerCall(kind.name, "updatePresence",
                     perCall(host, kind, [&] { engine.updatePresence(kind.change, sender); }));
    }
    // The activation rows end on an odd call, 3999, which leaves other.cpp as the file name.
    host.state().fileName = L"main.cpp";
}

// The messages a call sends to the host, in order.
std::vector<std::pair<testing::HostWindow, UINT>> messagesSentBy(testing::StandInHost& host,
                                                                 const std::function<void()>& call)
{
    // Drops what earlier calls left in the record, so that the result holds this call's messages
    // alone.
    host.clearMessages();
    call();
    // Copied out before the record is cleared again. Only window and message number are kept, so
    // two calls compare equal even if their parameters differ.
    std::vector<std::pair<testing::HostWindow, UINT>> sent;
    for (const testing::ReceivedMessage& received : host.messages())
        sent.emplace_back(received.window, received.message);
    host.clearMessages();
    return sent;
}

void run()
{
    const testing::ScratchDirectory scratch;
    scratch.writeFile("workspace/.gitignore", gitignoreWith200Patterns());
    scratch.writeFile(
        "workspace/.git/config",
        "[core]\r\n\tbare = false\r\n[remote \"origin\"]\r\n\turl = git@host:me/workspace.git\r\n"
        "\tfetch = +refs/heads/*:refs/remotes/origin/*\r\n");
    const std::filesystem::path directory = scratch.makeDirectory("workspace/d1/d2/d3/d4/d5/d6/d7/d8");
    scratch.writeFile("workspace/d1/d2/d3/d4/d5/d6/d7/d8/main.cpp", "int main() {}\n");

    testing::StandInHost host;
    host.state().currentDirectory = directory.native();
    host.state().fileName = L"main.cpp";
    host.state().extension = L".cpp";
    host.state().languageType = 3;
    host.state().mainDocument = {14, 3, 2};

    const std::string directoryText = testing::utf8(directory);
    // Looked up once before anything is timed, to prove that the scratch tree gives the intended
    // case: the root is found, the address is read and no pattern hides the file. Otherwise the
    // rows below would time a different path through the lookup.
    const FileLookup first = lookUpFile(systemFileSystem(), directoryText, "main.cpp", true, true);
    if (first.workspaceName != "workspace" || first.privateFile || first.repositoryUrl.empty()) {
        std::fprintf(stderr, "unexpected lookup: workspace '%s', private %d, url '%s'\n",
                     first.workspaceName.c_str(), first.privateFile, first.repositoryUrl.c_str());
        return;
    }

    // Vector equality asks for the same messages in the same order and number, which is what
    // allows the last row to be called a floor.
    if (messagesSentBy(host, [] { readEditorSnapshot(); }) != messagesSentBy(host, sendBareHostMessages)) {
        std::fprintf(stderr, "the floor does not send the snapshot's host messages\n");
        return;
    }

    std::printf("editor snapshot, file 8 directories below the root, 200 patterns, %d calls each\n", rounds);
    print("editor's thread: readEditorSnapshot", measure([] { readEditorSnapshot(); }));
    print("lookup thread: lookUpFile",
          measure([&] { lookUpFile(systemFileSystem(), directoryText, "main.cpp", true, true); }));
    // Differs from the row above only in the last argument, so the gap between the two is the cost
    // of the private test.
    print("  lookUpFile without the private test",
          measure([&] { lookUpFile(systemFileSystem(), directoryText, "main.cpp", true, false); }));
    const std::string patterns = gitignoreWith200Patterns();
    print("  of which parsing the 200 patterns", measure([&] { IgnoreFile parsed(patterns); }));
    // Parsed outside the timed call, so that the next row holds matching alone, while the row
    // above holds parsing alone.
    const IgnoreSource sources[] = {{"", IgnoreFile(patterns)}};
    // The path is given relative to the workspace root and with forward slashes, as the patterns
    // are written.
    print("  of which matching the 200 patterns",
          measure([&] { isIgnored(sources, "d1/d2/d3/d4/d5/d6/d7/d8/main.cpp", false); }));
    print("bare host messages alone (floor)", measure(sendBareHostMessages));
    printPerNotification(host);
}

} // namespace

int main()
{
    try {
        run();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
