#include "config/plugin_config.h"
#include "presence/presence_engine.h"

// The plug-in's globals share one file so that they are built in this order when the DLL
// loads and destroyed in the reverse order when it unloads. The engine comes last: its
// workers use the settings until the engine is gone. Its destructor is no stop: NPPN_SHUTDOWN
// stops the presence. Each worker holds a reference to the DLL, so the unload, and with it
// the destructor, comes only after the workers have ended or the process has ended them.
namespace quillcast {

PluginConfig pluginConfig{};
CriticalSection configLock;

PresenceEngine presenceEngine;

} // namespace quillcast
