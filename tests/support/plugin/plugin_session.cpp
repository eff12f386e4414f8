#include "plugin_session.h"

#include "util/unicode.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace quillcast::testing {
PluginSession::PluginSession()
{
    // Only names the directory; writeConfig creates it when a test wants a configuration file.
    host.state().configDirectory = (scratch.path() / L"plugins" / L"Config").wstring();
}

void PluginSession::writeConfig(const std::string& yaml) const
{
    std::filesystem::create_directories(configDirectory());
    // Binary mode keeps the line ends as given, and the temporary stream closes the file at the
    // end of this statement.
    std::ofstream(configDirectory() / L"Quillcast.yaml", std::ios::binary) << yaml;
}

void PluginSession::start()
{
    // A second start() unloads the earlier DLL before loading it again.
    dll.emplace();
    dll->setInfo(host.nppData());
    dll->getName();
    int count = 0;
    dll->getFuncsArray(&count);
    dll->isUnicode();
}

void PluginSession::showFile(const std::filesystem::path& file, int languageType, LRESULT length)
{
    HostState& state = host.state();
    // Everything is set before the notification at the end. The extension is cleared so that it
    // follows the new file name, and the line count is made up from the length: 100 bytes give 1 +
    // 6 = 7 lines, 0 bytes give 1.
    state.currentDirectory = file.parent_path().wstring();
    state.fileName = file.filename().wstring();
    state.extension.reset();
    state.languageType = languageType;
    state.line = 0;
    state.column = 0;
    state.mainDocument = ViewDocument{length, 0, 1 + length / 16};
    dll->notify(notify::bufferActivated);
}

void PluginSession::showNewBuffer()
{
    // Only the configuration directory survives; the view, buffer paths, dark mode answer and the
    // rest return to their defaults, so a test must set its own values after this.
    HostState fresh;
    fresh.configDirectory = host.state().configDirectory;
    host.state() = fresh;
    dll->notify(notify::bufferActivated);
}

void PluginSession::openAtStart(const std::filesystem::path& file, int languageType, LRESULT length)
{
    showNewBuffer();
    showFile(file, languageType, length);
    dll->notify(notify::ready);
    dll->notify(notify::updateUi);
}

void PluginSession::restoreAtStart(const std::vector<std::filesystem::path>& files, int languageType,
                                   LRESULT length)
{
    // The files are activated one after another before ready, so the last one is current when it
    // arrives; with no files the new buffer is.
    showNewBuffer();
    for (const std::filesystem::path& file : files)
        showFile(file, languageType, length);
    dll->notify(notify::ready);
    dll->notify(notify::updateUi);
}

void PluginSession::switchTo(const std::filesystem::path& file, int languageType, LRESULT length)
{
    showFile(file, languageType, length);
    dll->notify(notify::updateUi);
}

void PluginSession::moveCaret(LRESULT line, LRESULT column)
{
    host.state().line = line;
    host.state().column = column;
    dll->notify(notify::updateUi);
}

void PluginSession::saveFile(const std::filesystem::path& file, UINT_PTR bufferId)
{
    // The path is stored before the first notification, so a query for this id can already be
    // answered during it.
    host.state().bufferPaths[bufferId] = file.wstring();
    dll->notify(notify::fileBeforeSave, nullptr, bufferId);
    dll->notify(notify::fileSaved, nullptr, bufferId);
}

void PluginSession::shutdown()
{
    dll->notify(notify::beforeShutdown);
    // A new buffer becomes active between the two shutdown notifications, so host state set by the
    // test is reset here.
    showNewBuffer();
    dll->notify(notify::shutdown);
}

void PluginSession::cancelShutdown()
{
    dll->notify(notify::beforeShutdown);
    dll->notify(notify::cancelShutdown);
}

std::vector<SentActivity> PluginSession::sentActivities() const
{
    std::vector<SentActivity> sent;
    const auto frames = discord.frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Parsing without exceptions turns a bad payload into a discarded value, which is no
        // object and is skipped. The index kept counts all frames, not just activities.
        const auto command = nlohmann::json::parse(frames[i].payload, nullptr, false);
        if (command.is_object() && command.value("cmd", "") == "SET_ACTIVITY")
            sent.push_back({i, command["args"]["activity"]});
    }
    return sent;
}

bool PluginSession::waitDispatching(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline, so the condition is checked at least once even with a
        // timeout of 0.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<SentActivity>
PluginSession::waitForActivity(const std::function<bool(const nlohmann::json&)>& test, std::size_t since,
                               DWORD timeoutMs)
{
    std::optional<SentActivity> found;
    waitDispatching(
        [&] {
            for (const SentActivity& sent : sentActivities()) {
                // Pass the frame count taken before an action as since to ignore older activities.
                // The earliest match wins.
                if (sent.frameIndex >= since && test(sent.activity)) {
                    found = sent;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

HWND findOptionsDialog()
{
    HWND found = nullptr;
    // Looks only at top-level windows of the calling thread and stops at the first match.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t caption[32] = {};
            GetWindowTextW(window, caption, 32);
            // 1003, the application ID box, tells the dialog from a message box.
            if (std::wstring(caption) != L"Quillcast" || !GetDlgItem(window, 1003))
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool PluginSession::waitForDetails(const std::string& details, std::size_t since)
{
    return waitForActivity(
               [&](const nlohmann::json& activity) {
                   // A null activity must be ruled out first, because value() throws on anything
                   // but an object. A missing field reads as an empty string.
                   return activity.is_object() && activity.value("details", "") == details;
               },
               since)
        .has_value();
}

} // namespace quillcast::testing
