#include "config/plugin_config.h"
#include "presence/pending_error.h"
#include "presence/presence_engine.h"

// The plug-in's globals share one file so that they are built in this order when the DLL
// loads and destroyed in the reverse order when it unloads. The engine comes last: its
// workers and client use the settings and the pending error until the engine is gone.
namespace quillcast {

PluginConfig pluginConfig{};
CriticalSection configLock;

std::string pendingErrorText;
std::atomic<bool> hasPendingError{false};
std::mutex pendingErrorMutex;

PresenceEngine presenceEngine;

} // namespace quillcast
