#include "util/messages.h"

#include <new>

namespace quillcast::message {

namespace {

std::string joined(std::string_view first, std::string_view second)
{
    std::string text;
    text.reserve(first.size() + 1 + second.size());
    text.append(first).append(" ").append(second);
    return text;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

std::string describeFailure(const std::exception& error)
{
    if (dynamic_cast<const UserFacingError*>(&error) != nullptr)
        return error.what();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return outOfMemory;
    return unexpectedError;
}

std::string settingsNotRead(std::string_view file, std::string_view reason)
{
    return "Quillcast could not read its settings file " + quoted(file) + ": " + std::string(reason);
}

std::string settingsErrorAt(std::size_t line, std::size_t column, std::string_view key,
                            std::string_view description)
{
    std::string text = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (!key.empty())
        text += ", key " + quoted(key);
    return text + ": " + std::string(description);
}

std::string settingsNotLoaded(std::string_view problem)
{
    return joined(problem, runsWithDefaults);
}

std::string savedSettingsNotApplied(std::string_view problem)
{
    return joined(problem, settingsInForceKept);
}

std::string settingsNotWritten(std::string_view file, std::string_view reason)
{
    return "Quillcast could not save its settings to " + quoted(file) + ": " +
           joined(reason, "The file is left as it was.");
}

std::string settingsNotSaved(std::string_view problem)
{
    return joined(problem, "The settings were not saved.");
}

std::string optionsNotOpened(std::string_view reason)
{
    return "The Options dialog could not be opened: " + joined(reason, settingsInForceKept);
}

std::string optionsStepFailed(std::string_view reason)
{
    return "The Options dialog could not finish this step: " + joined(reason, "The dialog stays open.");
}

std::string optionsNotOpenedBySystem(std::string_view systemReason)
{
    return "The Options dialog could not be opened. Windows says:\n\n" + std::string(systemReason) + "\n\n" +
           settingsInForceKept;
}

std::string commandFailed(std::string_view command, std::string_view reason)
{
    return "The command " + quoted(command) +
           " could not be completed: " + joined(reason, "Quillcast goes on running.");
}

std::string notificationFailed(std::string_view reason)
{
    return "Quillcast could not follow the last change in Notepad++: " +
           joined(reason, "It goes on with the next one.");
}

std::string connectedAs(std::string_view userName)
{
    return std::string(connected) + " as " + std::string(userName);
}

std::string notConnectedBecause(std::string_view lastError)
{
    return std::string(notConnected) + ": " + std::string(lastError);
}

std::string discordRefusedClientId(std::int64_t clientId, std::string_view reason)
{
    return "Discord refused the application ID " + std::to_string(clientId) + ": " + std::string(reason) +
           ". Check the ID in Options; Quillcast keeps trying.";
}

std::string discordHandshakeFailed(std::string_view reason)
{
    return "Could not connect to Discord: " + std::string(reason) + ". Quillcast keeps trying.";
}

std::string discordRefusedUpdate(std::string_view reason)
{
    return "Discord refused the presence update: " + std::string(reason) +
           ". Quillcast closed the connection and connects again.";
}

std::string discordUpdateFailed(std::string_view reason)
{
    return "The presence update failed: " + std::string(reason) +
           ". Quillcast closed the connection and connects again.";
}

std::string discordClearFailed(std::string_view reason)
{
    return "Clearing the presence failed: " + std::string(reason) +
           ". Quillcast closed the connection, which clears the presence too.";
}

std::string discordReason(std::string_view code, std::string_view text)
{
    if (code.empty())
        return std::string(text);
    return std::string(text) + " (code " + std::string(code) + ")";
}

std::string discordOutOfStep(std::uint32_t opcode)
{
    return "Discord answered out of step, with a frame of kind " + std::to_string(opcode);
}

std::string discordAnswerTooDeep(int levels)
{
    return "Discord's answer is nested deeper than " + std::to_string(levels) + " levels";
}

} // namespace quillcast::message
