/*
 * Lets settings tests work on a real file in a scratch directory and on the global pluginConfig
 * without affecting one another. A test puts bytes on disk or sets the global, runs the code under
 * test, then reads the file back or takes a copy of the global and passes it to sameRecords, which
 * prints both sides through describe when they differ. Access to the global here goes through
 * configLock.
 */
#pragma once

#include "scratch_directory.h"
#include "stand_in_host.h"

#include "config/plugin_config.h"
#include "util/critical_section.h"
#include "util/unicode.h"
#include "util/win32_handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillcast::testing {

// A stand-in host whose configuration directory lies in a fresh temporary directory (not
// created), with pluginConfig put back after each test.
class ConfigFileTest : public ::testing::Test {
public:
    ConfigFileTest()
    {
        configDirectory_ = scratch_.path() / L"editor" / L"plugins" / L"Config";
        host_.state().configDirectory = configDirectory_.native();
        const CriticalSectionGuard guard(configLock);
        savedConfig_ = pluginConfig;
    }

    ~ConfigFileTest() override
    {
        // The guard is released when this body ends, before the members are destroyed, so
        // savedConfig_ is still alive for the copy back.
        const CriticalSectionGuard guard(configLock);
        pluginConfig = savedConfig_;
    }

    const std::filesystem::path& root() const { return scratch_.path(); }
    // The file as the messages name it.
    std::string configFileText() const { return pathToUtf8(configFile()); }
    const std::filesystem::path& configDirectory() const { return configDirectory_; }
    std::filesystem::path configFile() const { return configDirectory_ / L"Quillcast.yaml"; }

    void writeConfigFile(const std::string& bytes) const
    {
        // Creates the missing parents too and accepts a directory that already exists, so a test
        // may write repeatedly.
        std::filesystem::create_directories(configDirectory_);
        // Binary mode keeps "\n" as one byte, so a test controls the exact line endings; the
        // stream closes on return, which flushes the bytes before the file is read.
        std::ofstream file(configFile(), std::ios::binary | std::ios::trunc);
        file << bytes;
    }

    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::string readConfigFile() const
    {
        std::ifstream file(configFile(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Names in the configuration directory, to see that no temporary file is left behind.
    std::vector<std::string> configDirectoryEntries() const
    {
        std::vector<std::string> names;
        // Throws when the directory does not exist, and the order of the names is unspecified, so
        // compare several names without relying on it.
        for (const auto& entry : std::filesystem::directory_iterator(configDirectory_))
            names.push_back(pathToUtf8(entry.path().filename()));
        return names;
    }

    static PluginConfig defaults()
    {
        PluginConfig config;
        setDefaultConfig(config);
        return config;
    }

    static PluginConfig currentConfig()
    {
        // The returned copy is made before the guard is released, so another thread that takes the
        // lock cannot change it halfway.
        const CriticalSectionGuard guard(configLock);
        return pluginConfig;
    }

    static void setCurrentConfig(const PluginConfig& config)
    {
        const CriticalSectionGuard guard(configLock);
        pluginConfig = config;
    }

    // Asked from another thread because a Windows critical section lets its owner enter again: a
    // try on the holding thread would succeed and hide a lock left held.
    static bool configLockFreeElsewhere() { return freeOnOtherThread(configLock); }

    StandInHost host_;

private:
    ScratchDirectory scratch_;
    std::filesystem::path configDirectory_;
    PluginConfig savedConfig_{};
};

inline std::string describe(const PluginConfig& config)
{
    std::ostringstream text;
    text << "clientId " << config.clientId << ", refreshTime " << config.refreshTime << ", detailsFormat \""
         << configText(config.detailsFormat) << "\", stateFormat \"" << configText(config.stateFormat)
         << "\", largeTextFormat \"" << configText(config.largeTextFormat) << "\", enable " << config.enable
         << ", hideState " << config.hideState << ", langImage " << config.langImage << ", elapsedTime "
         << config.elapsedTime << ", hideDetails " << config.hideDetails << ", buttonRepository "
         << config.buttonRepository << ", hideIfPrivate " << config.hideIfPrivate << ", hideIdleStatus "
         << config.hideIdleStatus << ", idleTime " << config.idleTime << ", hiddenWorkspaces [";
    for (const std::string& folder : config.hiddenWorkspaces)
        text << " \"" << folder << "\"";
    text << " ], imageBaseUrl \"" << config.imageBaseUrl << "\", statusDisplay "
         << static_cast<int>(config.statusDisplay) << ", linkFile " << config.linkFile << ", buttons [";
    for (const ConfigButton& button : config.buttons)
        text << " {\"" << button.label << "\", \"" << button.url << "\", line " << button.line << "}";
    text << " ]";
    return text.str();
}

// The system's text for an error code, as the settings file's messages give it.
inline std::string systemText(DWORD error)
{
    // Zeroed so that a failed FormatMessageA leaves an empty string.
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof(text), nullptr);
    std::string reason = text;
    // Cuts the line break that system messages end with: "Denied.\r\n" becomes "Denied.". For text
    // with nothing to keep the search gives npos, npos + 1 wraps to 0, and the whole string is
    // erased.
    reason.erase(reason.find_last_not_of("\r\n ") + 1);
    return reason;
}

inline ::testing::AssertionResult sameRecords(const PluginConfig& actual, const PluginConfig& expected)
{
    if (sameSettings(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n  actual:   " << describe(actual) << "\n  expected: " << describe(expected);
}

} // namespace quillcast::testing
