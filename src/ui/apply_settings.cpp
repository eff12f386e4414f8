#include "ui/apply_settings.h"

#include "presence/presence_engine.h"

namespace quillcast {

bool applySettings(const PluginConfig& next, SettingsFile file)
{
    {
        CriticalSectionGuard guard(configLock);
        if (sameSettings(next, pluginConfig))
            return true;
        pluginConfig = next;
    }
    // Every box comes after the lock is released: the workers take it every second.
    if (file == SettingsFile::write && !saveConfig())
        return false;

    if (!next.enable) {
        presenceEngine.stopPresence();
        return true;
    }
    // A new application ID reaches the refresh worker with the presence, which reconnects.
    presenceEngine.startWorkers();
    presenceEngine.updatePresence();
    return true;
}

} // namespace quillcast
