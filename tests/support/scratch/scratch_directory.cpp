/*
 * Makes a uniquely named directory under the system's temporary path for each object and deletes
 * its whole tree when the object goes. The constructor either leaves path_ naming a directory it
 * created itself or throws. The two making methods resolve their UTF-8 names against that path,
 * create missing parents and return the full path.
 */
#include "scratch_directory.h"

#include "util/unicode.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <windows.h>

namespace quillcast::testing {

ScratchDirectory::ScratchDirectory()
{
    // Shared by all objects of the process, so two made within the same clock tick still get
    // different names.
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) == 0)
        throw std::runtime_error("no temporary directory");
    // CreateDirectoryW fails on a directory that exists, so success proves this one is new. A
    // taken name leads to another round with the next counter value; other errors end the loop.
    for (;;) {
        const std::wstring name = L"quillcast-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter++);
        path_ = std::filesystem::path(temp) / name;
        if (CreateDirectoryW(path_.c_str(), nullptr))
            return;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create a temporary directory");
    }
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as a destructor needs.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::makeDirectory(std::string_view relative) const
{
    // Normalising also turns "/" into the preferred separator: "a/b" ends as "a\b".
    const std::filesystem::path directory = (path_ / pathFromUtf8(relative)).lexically_normal();
    std::filesystem::create_directories(directory);
    return directory;
}

std::filesystem::path ScratchDirectory::writeFile(std::string_view relative, std::string_view bytes) const
{
    const std::filesystem::path file = (path_ / pathFromUtf8(relative)).lexically_normal();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + pathToUtf8(file));
    return file;
}

std::string utf8(const std::filesystem::path& path)
{
    return pathToUtf8(path);
}

} // namespace quillcast::testing
