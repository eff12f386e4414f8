// Times the private-file test on the hostile .gitignore lines that once hung or crashed the
// expression-based matcher: each line parsed and matched against paths of about 4,000 bytes,
// the slowest path printed per line (median and slowest of the runs). The paths end in the
// line's last byte and the near misses come as close to a match as they can, so the whole
// match runs.
#include "repeated_text.h"
#include "workspace/ignore_rules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quillcast;
using quillcast::testing::repeated;
using Clock = std::chrono::steady_clock;

constexpr int runs = 200;
constexpr std::size_t pathBytes = 4000;

// name repeated as directories up to about 4,000 bytes, then name again as the file.
std::string levelsOf(const std::string& name)
{
    std::string path;
    while (path.size() + 2 * name.size() + 1 <= pathBytes)
        path += name + "/";
    return path + name;
}

struct Line {
    const char* what;
    std::string text;
    // A name of 4,000 bytes that misses the line by a little, or nothing.
    std::string nearMiss;
};

struct Figures {
    double median;
    double slowest;
};

Figures measure(const std::string& gitignore, const std::string& path)
{
    std::vector<double> micros;
    micros.reserve(runs);
    int ignored = 0;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        const IgnoreSource sources[] = {{"", IgnoreFile(gitignore)}};
        ignored += isIgnored(sources, path, false) ? 1 : 0;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros.back()};
}

} // namespace

int main()
{
    const std::string parentheses = repeated("(", 2000) + repeated(")", 2000);
    const std::vector<Line> lines = {
        {"2,000 nested parentheses", parentheses, parentheses.substr(0, 3999) + "("},
        {"a 10 KB line holding a + (skipped)", repeated("a+", 5000), ""},
        {"(a|b)**z", "(a|b)**z", ""},
        {"x[.]**q", "x[.]**q", ""},
        {"[a]*a*a*a*a*c", "[a]*a*a*a*a*c", "a" + std::string(3995, 'b') + "aaac"},
        {"[a]*a*a*a*a*a*c", "[a]*a*a*a*a*a*c", "a" + std::string(3994, 'b') + "aaaac"},
        {"^**a**a**a**a**a**a**a**a**a**a$", "^**a**a**a**a**a**a**a**a**a**a$",
         "^" + std::string(3989, 'b') + std::string(9, 'a') + "$"},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", repeated("*a", 15) + "*b",
         std::string(3985, 'b') + std::string(14, 'a') + "b"},
        {"/**/a/**/a/**/a/**/a/**/b", "/**/a/**/a/**/a/**/a/**/b", ""},
        {"**/a*a*a*a*a*a*a*b/**", "**/" + repeated("a*", 7) + "b/**", ""},
    };

    std::printf("one .gitignore line, parsed and matched against a path of about %zu bytes; %d runs each\n",
                pathBytes, runs);
    std::printf("%-34s %-28s %12s %12s\n", "line", "slowest path", "median", "slowest");
    double worst = 0;
    for (const Line& line : lines) {
        const char last = line.text.back();
        std::vector<std::pair<const char*, std::string>> paths = {
            {"one 4,000-byte name", std::string(pathBytes - 1, 'a') + last},
            {"2,000 names of 1 byte", levelsOf(std::string(1, last))},
            {"1,333 names of 2 bytes", levelsOf(std::string("a") + last)},
            {"153 names of 25 bytes", levelsOf("(a|b)x.aaaaaaaaaaaaaaaaa" + std::string(1, last))},
            {"2,000 names a", levelsOf("a")},
        };
        if (!line.nearMiss.empty())
            paths.push_back({"a near miss of 4,000 bytes", line.nearMiss});
        const char* slowestPath = "";
        Figures slowest{0, 0};
        for (const auto& [shape, path] : paths) {
            const Figures figures = measure(line.text, path);
            worst = std::max(worst, figures.slowest);
            if (figures.median >= slowest.median) {
                slowest = figures;
                slowestPath = shape;
            }
        }
        std::printf("%-34s %-28s %9.1f us %9.1f us\n", line.what, slowestPath, slowest.median,
                    slowest.slowest);
    }
    std::printf("slowest single run of every path: %.1f us (goal: under 1 ms)\n", worst);

    // The largest file that is read at all: 1 MB of short lines, none of them matching.
    std::string largest;
    for (int i = 0; largest.size() < (1 << 20) - 16; ++i)
        largest += "*.x" + std::to_string(i) + "\n";
    std::printf("\na 1 MB .gitignore of short lines that do not match, parsed and matched:\n");
    const std::pair<const char*, std::string> largePaths[] = {
        {"one 4,000-byte name", std::string(pathBytes, 'a')},
        {"2,000 names of 1 byte", levelsOf("a")},
        {"a file 10 levels down", levelsOf("a").substr(0, 19)},
    };
    for (const auto& [shape, path] : largePaths) {
        std::vector<double> millis;
        for (int i = 0; i < 5; ++i) {
            const Clock::time_point start = Clock::now();
            const IgnoreSource sources[] = {{"", IgnoreFile(largest)}};
            isIgnored(sources, path, false);
            millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(millis.begin(), millis.end());
        std::printf("%-24s median %8.1f ms   slowest %8.1f ms\n", shape, millis[millis.size() / 2],
                    millis.back());
    }
    return 0;
}
