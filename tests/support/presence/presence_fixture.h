#pragma once

#include "config/plugin_config.h"
#include "presence/refresh_worker.h"
#include "stand_in_discord.h"

#include <nlohmann/json.hpp>

#include <functional>

// The set-up the presence tests and benchmarks share: the settings, short intervals in
// place of the product's, and the activity a frame carries.
namespace quillcast::testing {

// Long enough that a test never sees the interval end; a stop must cut it short.
inline constexpr DWORD forever = 600000;

// The defaults, then change.
inline void configure(const std::function<void(PluginConfig&)>& change = {})
{
    const CriticalSectionGuard guard(configLock);
    setDefaultConfig(pluginConfig);
    if (change)
        change(pluginConfig);
}

inline EngineTimings timings(DWORD connectRetryMs, DWORD keepAliveMs, DWORD idleCheckMs,
                             DWORD activityGapMs = 0)
{
    EngineTimings result;
    result.connectRetryMs = connectRetryMs;
    result.keepAliveMs = keepAliveMs;
    result.idleCheckMs = idleCheckMs;
    result.activityGapMs = activityGapMs;
    return result;
}

// The "activity" of a SET_ACTIVITY frame: an object, or null for the clear command.
inline nlohmann::json activityOf(const ReceivedFrame& frame)
{
    return nlohmann::json::parse(frame.payload).at("args").at("activity");
}

} // namespace quillcast::testing
