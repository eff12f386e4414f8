#pragma once

#include "config/plugin_config.h"
#include "presence/composition.h"
#include "presence/refresh_worker.h"
#include "stand_in_discord.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The set-up the presence tests and benchmarks share: the settings, short intervals in
// place of the product's, and the activity a frame carries.
namespace quillcast::testing {

// Long enough that a test never sees the interval end; a stop must cut it short.
inline constexpr DWORD forever = 600000;

// The refresh worker's clock, which only a test moves on, at once instead of waiting: the
// worker's pace, its answers' ages and its pauses then follow the test's steps, not the
// machine's speed.
//
//     EngineTimings t = timings(forever, forever, forever, forever);
//     t.tick = SteppedClock::now;
//     ... PresenceProbe::step(engine, *waits, forever);  // the gap has passed
struct SteppedClock {
    static inline std::atomic<ULONGLONG> offset{0};
    // Far from 0, which the pace takes as "no frame yet".
    static ULONGLONG WINAPI now() { return (1ull << 32) + offset.load(); }
    static void step(ULONGLONG milliseconds) { offset += milliseconds; }
};

// The two ways a Discord that hangs was seen to: answers before its replies are held.
struct DiscordHang {
    const char* name;
    std::size_t answersFirst; // for StandInDiscord::holdReplies
};
inline constexpr DiscordHang discordHangs[] = {{"no READY", 0}, {"READY and then silence", 1}};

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

// What the editor shows of an unsaved buffer of that name, with the settings in force: a
// request that needs no file system, composed as "Editing: <name>".
inline CompositionRequest editingRequest(const std::string& fileName = "notes.txt", std::int64_t size = 12)
{
    CompositionRequest request;
    request.editor.fileName = fileName;
    request.editor.extension = ".txt";
    request.editor.language = languageImageFor(0, ".txt");
    request.editor.line = 1;
    request.editor.column = 1;
    request.editor.documentSize = size;
    request.editor.variables[slotIndex(FormatSlot::file)].value = fileName;
    request.editor.variables[slotIndex(FormatSlot::size)].value = std::to_string(size) + " bytes";
    const CriticalSectionGuard guard(configLock);
    request.config = pluginConfig;
    return request;
}

// The "activity" of a SET_ACTIVITY frame: an object, or null for the clear command.
inline nlohmann::json activityOf(const ReceivedFrame& frame)
{
    return nlohmann::json::parse(frame.payload).at("args").at("activity");
}

} // namespace quillcast::testing
