/*
 * Gives a test a directory of its own for as long as an object lives: the constructor creates it,
 * the helpers add directories and files by UTF-8 relative path, and the destructor removes the
 * tree. Copying is disabled, since a second owner would remove the same tree.
 */
#pragma once

#include "plugin/unicode.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace quillcast::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        // Shared by the whole process; process 4242 gets quillcast-presence-4242-0, then
        // quillcast-presence-4242-1.
        static std::atomic<unsigned> counter{0};
        wchar_t temp[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, temp) == 0)
            throw std::runtime_error("no temporary directory");
        for (;;) {
            path_ = std::filesystem::path(temp) /
                    (L"quillcast-presence-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(counter++));
            // Creation fails on an existing name, so success proves the directory is new. A
            // leftover of an earlier process with the same id just moves the loop to the next
            // number.
            if (CreateDirectoryW(path_.c_str(), nullptr))
                return;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot create a temporary directory");
        }
    }
    ~TemporaryDirectory()
    {
        // With an error code, a file that cannot be removed does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

    std::filesystem::path makeDirectory(std::string_view relative) const
    {
        const std::filesystem::path directory = path_ / pathFromUtf8(relative);
        std::filesystem::create_directories(directory);
        return directory;
    }

    void writeFile(std::string_view relative, std::string_view bytes) const
    {
        const std::filesystem::path file = path_ / pathFromUtf8(relative);
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps a line feed from becoming two bytes on Windows.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + pathToUtf8(file));
    }

private:
    std::filesystem::path path_;
};

} // namespace quillcast::testing
