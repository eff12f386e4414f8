#include "ui/apply_settings.h"

#include "host/message_box.h"
#include "presence/presence_engine.h"

namespace quillcast {

bool applySettings(const PluginConfig& next, HWND owner, SettingsFile file)
{
    PluginConfig previous;
    {
        CriticalSectionGuard guard(configLock);
        if (sameSettings(next, pluginConfig))
            return true;
        previous = pluginConfig;
        pluginConfig = next;
    }
    // Every box comes after the lock is released: the workers take it every second.
    if (file == SettingsFile::write && !saveConfig())
        return false;

    if (!next.enable) {
        presenceEngine.stopPresence();
        return true;
    }
    if (next.clientId != previous.clientId)
        showMessageBox(MessageBoxKind::information,
                       "For the new application ID to work, you must close and reopen Notepad++", owner);
    presenceEngine.startWorkers();
    presenceEngine.updatePresence();
    return true;
}

} // namespace quillcast
