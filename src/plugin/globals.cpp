#include "config/plugin_config.h"
#include "presence/pending_error.h"
#include "presence/presence_engine.h"

// The plug-in's globals share one file so that they are built in this order when the DLL
// loads and destroyed in the reverse order when it unloads: the pending error and the
// settings lock go before the engine, whose client clears the activity last.
namespace quillcast {

PresenceEngine presenceEngine;

PluginConfig pluginConfig{};
CriticalSection configLock;

std::string pendingErrorText;
std::atomic<bool> hasPendingError{false};
std::mutex pendingErrorMutex;

} // namespace quillcast
