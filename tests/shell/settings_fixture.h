#pragma once

#include "message_box_watcher.h"
#include "scratch_directory.h"
#include "stand_in_host.h"

#include "config/plugin_config.h"
#include "plugin/plugin_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quillcast::testing {

// The settings file lies in a scratch directory that the stand-in host names; the settings
// in force, unlike the defaults and with the presence off so that no worker starts, are
// put back after each test.
class SavedFile : public ::testing::Test {
protected:
    SavedFile()
    {
        host.state().configDirectory = scratch.path().wstring();
        const CriticalSectionGuard guard(configLock);
        previous_ = pluginConfig;
        pluginConfig = inForce();
    }

    ~SavedFile() override
    {
        const CriticalSectionGuard guard(configLock);
        pluginConfig = previous_;
    }

    static PluginConfig inForce()
    {
        PluginConfig config;
        setDefaultConfig(config);
        config.enable = false;
        config.hideState = true;
        config.idleTime = 45;
        copyConfigText(config.detailsFormat, "Before %(file)");
        return config;
    }

    static PluginConfig current()
    {
        const CriticalSectionGuard guard(configLock);
        return pluginConfig;
    }

    std::filesystem::path settingsFile() const { return scratch.path() / L"Quillcast.yaml"; }

    void writeSettings(const std::string& bytes) const
    {
        std::ofstream(settingsFile(), std::ios::binary) << bytes;
    }

    std::string readSettings() const
    {
        std::ifstream file(settingsFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The editor's notification for a saved buffer; the host knows the buffer when path is set.
    void notifySaved(UINT_PTR bufferId, const std::wstring& path)
    {
        if (!path.empty())
            host.state().bufferPaths[bufferId] = path;
        SCNotification notification{};
        notification.nmhdr.code = notify::fileSaved;
        notification.nmhdr.idFrom = bufferId;
        pluginBeNotified(notification);
    }

    StandInHost host;
    MessageBoxWatcher boxes;
    ScratchDirectory scratch;

private:
    PluginConfig previous_{};
};

} // namespace quillcast::testing
