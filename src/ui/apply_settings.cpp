#include "ui/apply_settings.h"

#include "presence/presence_engine.h"

#include <exception>

namespace quillcast {
namespace {

bool fileUnread = false;

// A presence switched off or a folder newly hidden must not reach Discord while a box about
// the file waits for the user, so this comes before the save.
void putInForce(const PluginConfig& next)
{
    if (!next.enable) {
        presenceEngine.stopPresence();
        return;
    }
    // A new application ID reaches the refresh worker with the presence, which reconnects.
    presenceEngine.startWorkers();
    presenceEngine.updatePresence();
}

} // namespace

bool applySettings(const PluginConfig& next, SettingsFile file)
{
    {
        CriticalSectionGuard guard(configLock);
        if (sameSettings(next, pluginConfig))
            return true;
        pluginConfig = next;
    }
    // Every box comes after the lock is released: the workers take it every second. A
    // presence that cannot start is the caller's to report once the wish is saved.
    std::exception_ptr notStarted;
    try {
        putInForce(next);
    } catch (...) {
        notStarted = std::current_exception();
    }
    bool saved = true;
    if (file == SettingsFile::write) {
        saved = saveConfig();
        if (saved)
            fileUnread = false;
    }
    if (notStarted)
        std::rethrow_exception(notStarted);
    return saved;
}

void setSettingsFileUnread(bool unread) noexcept
{
    fileUnread = unread;
}

bool settingsFileUnread() noexcept
{
    return fileUnread;
}

} // namespace quillcast
