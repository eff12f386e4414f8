#include "config/plugin_config.h"
#include "presence/presence_engine.h"

// The plug-in's globals share one file so that they are built in this order when the DLL
// loads and destroyed in the reverse order when it unloads. The engine comes last: its
// workers use the settings until the engine is gone.
namespace quillcast {

PluginConfig pluginConfig{};
CriticalSection configLock;

PresenceEngine presenceEngine;

} // namespace quillcast
