// What one workspace lookup costs its thread, in time and in file-system calls, for a file in
// a checkout with a remote-tracking branch: the lookups the settings ask for, from none of the
// optional reads to the repository address, the private test and the link's remote check.
#include "scratch_directory.h"
#include "stand_in_file_system.h"
#include "workspace/workspace_lookup.h"

#include "util/unicode.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillcast;

// Needs at least one iteration, since an empty list has no middle; main sees to that. For an even
// count it takes the upper of the two middle samples: index 250 of 500.
double medianMicroseconds(const std::function<void()>& work, int iterations)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> samples;
    samples.reserve(iterations);
    for (int i = 0; i < iterations; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        work();
        QueryPerformanceCounter(&end);
        samples.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                          static_cast<double>(frequency.QuadPart));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Row {
    const char* label;
    std::function<FileLookup(const FileSystem&)> lookup;
};

std::vector<Row> rowsFor(const std::string& directory)
{
    // Each lambda keeps its own copy of the directory, so the rows do not depend on the reference
    // passed in. From row to row one more optional read is switched on, so neighbouring rows can
    // be subtracted.
    return {
        {"nothing optional",
         [directory](const FileSystem& fs) { return lookUpFile(fs, directory, "main.py", false, false); }},
        {"the repository address",
         [directory](const FileSystem& fs) { return lookUpFile(fs, directory, "main.py", true, false); }},
        {"the address and the private test",
         [directory](const FileSystem& fs) { return lookUpFile(fs, directory, "main.py", true, true); }},
        {"all, with the link's remote check",
         [directory](const FileSystem& fs) {
             return lookUpFile(fs, directory, "main.py", true, true, {}, true);
         }},
    };
}

int run(int iterations)
{
    testing::ScratchDirectory directory;
    directory.writeFile("workspace/.git/config",
                        "[remote \"origin\"]\n\turl = git@github.com:team/workspace.git\n");
    // HEAD names the branch main, and the tracking reference below carries the same branch name
    // under origin, so the remote check has something to find.
    directory.writeFile("workspace/.git/HEAD", "ref: refs/heads/main\n");
    directory.writeFile("workspace/.git/refs/remotes/origin/main",
                        "0123456789abcdef0123456789abcdef01234567\n");
    directory.writeFile("workspace/.gitignore", "*.tmp\nbuild/\n");
    const std::filesystem::path fileDirectory = directory.makeDirectory("workspace/src/app");
    // Turned into backslashes and UTF-8, the form in which the lookup gets its directory here.
    const std::string directoryText = toUtf8(fileDirectory.lexically_normal().make_preferred().wstring());

    const std::vector<Row> rows = rowsFor(directoryText);
    std::printf("one lookup of workspace\\src\\app\\main.py, median of %d:\n", iterations);
    for (const Row& row : rows) {
        testing::StandInFileSystem counting;
        row.lookup(counting);
        const std::size_t calls = counting.callCount();
        const double median = medianMicroseconds([&] { row.lookup(counting); }, iterations);
        std::printf("  %-44s %8.1f us  %2zu file-system calls\n", row.label, median, calls);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // atoi gives 0 for text that is not a number, which max turns into one iteration.
        return run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 500);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
