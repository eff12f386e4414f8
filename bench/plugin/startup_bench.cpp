// What the plug-in's start costs the editor's thread, from the LoadLibrary of Quillcast.dll to
// the return of NPPN_READY, step by step in the order Notepad++ starts with a file named on
// its command line. The DLL is the one beside this program, or the path given as the first
// argument (another build's, to compare). Each run loads the DLL afresh, starts, shuts down
// and unloads it; the first run is shown apart, as the editor's own start is a first load.
#include "plugin_dll.h"
#include "scratch_directory.h"
#include "stand_in_discord.h"
#include "stand_in_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillcast;
using namespace quillcast::testing;

// The first run is printed apart, so the other columns rest on 29 samples: sorted, the median is
// at index 14 and the p90 at 29 * 9 / 10 = 26.
constexpr int runs = 30;

// Tab and rebar notifications of the editor's own controls, which the plug-in ignores.
constexpr UINT tabNotification = static_cast<UINT>(-551);
constexpr UINT focusIn = 2028;          // SCN_FOCUSIN
constexpr UINT bufferBeforeLoad = 1014; // NPPN_FILEBEFORELOAD
constexpr UINT savePointReached = 2002; // SCN_SAVEPOINTREACHED
constexpr UINT fileBeforeOpen = 1006;   // NPPN_FILEBEFOREOPEN
constexpr UINT fileOpened = 1004;       // NPPN_FILEOPENED

// The name must be a string literal or live as long as one, because run keeps the pointer after
// the round's steps are gone.
struct Step {
    const char* name;
    std::function<void()> run;
};

// Ticks become milliseconds through the counter's frequency: at 10,000,000 ticks a second, 25,000
// ticks are 2.5 ms. The frequency is read before the start, so it is not part of the time.
double millisecondsOf(const std::function<void()>& run)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    run();
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

int run(const std::filesystem::path& dllPath)
{
    const ScratchDirectory scratch;
    const std::filesystem::path config = scratch.makeDirectory("plugins/Config");
    scratch.writeFile("plugins/Config/Quillcast.yaml", "enable: true\nidleTime: 300\nhideIfPrivate: true\n");
    const std::filesystem::path file = scratch.writeFile("work/src/main.cpp", "int main() {}\n");
    StandInDiscord discord{0};
    StandInHost host{StandInHost::Binding::none};

    std::vector<std::vector<double>> times;
    std::vector<const char*> names;
    for (int round = 0; round < runs; ++round) {
        // Each round begins with a fresh state; otherwise main.cpp from the round before would
        // still be showing when the "new 1" activation is sent.
        HostState fresh;
        fresh.configDirectory = config.wstring();
        host.state() = fresh;
        host.clearMessages();
        // Left empty so that the loading happens inside the first timed step. Everything below
        // dereferences it, so that step has to stay first.
        std::optional<PluginDll> dll;
        // The lambda shares its name with the notify namespace. In notify::ready the compiler
        // looks only for namespaces and types before the ::, so both can be used side by side.
        const auto notify = [&dll](UINT code, HWND sender = nullptr) { dll->notify(code, sender); };
        const auto showFile = [&] {
            host.state().currentDirectory = file.parent_path().wstring();
            host.state().fileName = L"main.cpp";
            host.state().languageType = 3;
            host.state().mainDocument = {14, 0, 2};
        };
        // The array order is the order of the calls. It is built anew each round because the steps
        // refer to that round's dll and lambdas.
        const Step steps[] = {
            {"LoadLibrary", [&] { dll.emplace(dllPath); }},
            {"setInfo", [&] { dll->setInfo(host.nppData()); }},
            {"getName, getFuncsArray, isUnicode",
             [&] {
                 int count = 0;
                 dll->getName();
                 dll->getFuncsArray(&count);
                 dll->isUnicode();
             }},
            {"1002 NPPN_TBMODIFICATION", [&] { notify(notify::toolbarModification); }},
            {"a tab notification (ignored)", [&] { notify(tabNotification); }},
            {"1010 NPPN_BUFFERACTIVATED \"new 1\"", [&] { notify(notify::bufferActivated); }},
            {"2028 SCN_FOCUSIN", [&] { notify(focusIn, host.window(HostWindow::mainView)); }},
            {"1014", [&] { notify(bufferBeforeLoad); }},
            {"2002 SCN_SAVEPOINTREACHED",
             [&] { notify(savePointReached, host.window(HostWindow::mainView)); }},
            {"1006", [&] { notify(fileBeforeOpen); }},
            {"1010 NPPN_BUFFERACTIVATED main.cpp",
             [&] {
                 showFile();
                 notify(notify::bufferActivated);
             }},
            {"1004 NPPN_FILEOPENED", [&] { notify(fileOpened); }},
            {"1010 NPPN_BUFFERACTIVATED again", [&] { notify(notify::bufferActivated); }},
            {"1001 NPPN_READY", [&] { notify(notify::ready); }},
        };
        // True in the first round only. One row more than there are steps is made: the last holds
        // the round's total, and its name is added after the loop.
        if (times.empty()) {
            times.resize(std::size(steps) + 1);
            for (const Step& step : steps)
                names.push_back(step.name);
        }
        double total = 0;
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const double ms = millisecondsOf(steps[i].run);
            times[i].push_back(ms);
            total += ms;
        }
        times.back().push_back(total);
        // Shutting down and unloading are not timed. Both notifications must come before the
        // reset, while the DLL is still loaded.
        notify(notify::beforeShutdown);
        notify(notify::shutdown);
        // Unloads the DLL, so that the next round's first step has a real load to time.
        dll.reset();
    }
    names.push_back("LoadLibrary to the return of NPPN_READY");

    std::printf("start-up of %s, %d runs (load, start, shut down, unload each)\n", dllPath.string().c_str(),
                runs);
    std::printf("%-42s %9s %9s %9s %9s\n", "step", "first ms", "median", "p90", "max");
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double first = times[i].front();
        // Skips the first run, which has its own column. This needs at least two runs, or later
        // would be empty when its median is read.
        std::vector<double> later(times[i].begin() + 1, times[i].end());
        std::sort(later.begin(), later.end());
        std::printf("%-42s %9.3f %9.3f %9.3f %9.3f\n", names[i], first, later[later.size() / 2],
                    later[later.size() * 9 / 10], later.back());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc > 1 ? std::filesystem::path(argv[1]) : PluginDll::besideExecutable());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
