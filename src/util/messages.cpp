/*
 * Builds the texts shown to the user by joining fixed wording with values from the caller. The
 * functions keep no state and return new strings, so they may run on any thread, but each can
 * throw when memory runs out. describeFailure turns an exception into a reason that other
 * functions embed, as the settings dialog does with optionsNotOpened and optionsStepFailed.
 * Whether a reason must bring its own full stop depends on the wording that follows it.
 */
#include "util/messages.h"

#include <initializer_list>
#include <new>

namespace quillcast::message {

namespace {

// Adds up the lengths first, so that one reservation holds the whole text. The views must stay
// valid until it returns; temporaries such as those of std::to_string do, because they live to the
// end of the calling expression.
std::string concat(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

} // namespace

// Only a UserFacingError has its own text shown. Any other exception except a lack of memory gets
// the general wording, so the technical text of a library does not reach the user.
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
    return concat({"Quillcast could not read its settings file \"", file, "\": ", reason});
}

std::string settingsErrorAt(std::size_t line, std::size_t column, std::string_view key,
                            std::string_view description)
{
    const std::string place = concat({"line ", std::to_string(line), ", column ", std::to_string(column)});
    if (key.empty())
        return concat({place, ": ", description});
    return concat({place, ", key \"", key, "\": ", description});
}

std::string settingsValue::folderPathTooLong(std::size_t maximumBytes)
{
    return concat({"this folder path is longer than ", std::to_string(maximumBytes),
                   " bytes, the most Quillcast reads; hide a folder with a shorter path that holds it."});
}

std::string settingsValue::tooManyFolders(std::size_t maximumCount)
{
    return concat({"more than ", std::to_string(maximumCount),
                   " folders are listed, the most Quillcast reads; hide a folder that holds several of them "
                   "instead."});
}

std::string settingsValue::buttonKeyMissing(std::string_view key)
{
    return concat({"this button has no \"", key, "\"; give every button a \"label\" and a \"url\"."});
}

// The limit passed in counts bytes while Discord's counts characters, so the text names both: 32
// letters é already take 64 bytes.
std::string settingsValue::buttonLabelTooLong(std::size_t maximumBytes)
{
    return concat({"this label is longer than ", std::to_string(maximumBytes),
                   " bytes, the most Quillcast reads; Discord shows at most 32 characters."});
}

std::string settingsValue::buttonUrlTooLong(std::size_t maximumBytes)
{
    return concat({"this address is longer than ", std::to_string(maximumBytes),
                   " bytes, the most Quillcast reads; Discord takes at most 512 characters."});
}

// The wording calls the number Discord's own limit, so the caller must pass that and not some
// other maximum.
std::string settingsValue::tooManyButtons(std::size_t maximumCount)
{
    return concat({"more than ", std::to_string(maximumCount),
                   " buttons are listed, the most Discord shows; remove the others."});
}

std::string settingNotUsed(std::string_view file, std::string_view reason)
{
    return concat({"Quillcast does not use a setting of its settings file \"", file, "\": ", reason});
}

std::string settingsNote::pictureBaseTooLong(std::size_t maximumCharacters)
{
    return concat({"this picture address is longer than ", std::to_string(maximumCharacters),
                   " characters, which leaves too little room for a picture's key within Discord's 256; the "
                   "pictures go out by their keys, as the Art Assets of the Discord application, instead."});
}

// The problem must be a finished sentence, since another one follows it after a space.
std::string settingsNotLoaded(std::string_view problem)
{
    return concat({problem, " ", runsWithDefaults});
}

std::string savedSettingsNotApplied(std::string_view problem)
{
    return concat({problem, " ", settingsInForceKept});
}

// Expects a reason that ends with its own full stop. The last sentence is a promise, so use this
// only when the failed save has not touched the file.
std::string settingsNotWritten(std::string_view file, std::string_view reason)
{
    return concat({"Quillcast could not save its settings to \"", file, "\": ", reason,
                   " The file is left as it was."});
}

std::string settingsNotSaved(std::string_view problem)
{
    return concat({problem, " The settings were not saved."});
}

std::string optionsNotOpened(std::string_view reason)
{
    return concat({"The Options dialog could not be opened: ", reason, " ", settingsInForceKept});
}

std::string optionsStepFailed(std::string_view reason)
{
    return concat({"The Options dialog could not finish this step: ", reason, " The dialog stays open."});
}

// The system's text stands between blank lines, so it may have its own punctuation and language.
std::string optionsNotOpenedBySystem(std::string_view systemReason)
{
    return concat({"The Options dialog could not be opened. Windows says:\n\n", systemReason, "\n\n",
                   settingsInForceKept});
}

std::string commandFailed(std::string_view command, std::string_view reason)
{
    return concat(
        {"The command \"", command, "\" could not be completed: ", reason, " Quillcast goes on running."});
}

std::string notificationFailed(std::string_view reason)
{
    return concat({"Quillcast could not follow the last change in Notepad++: ", reason,
                   " It goes on with the next one."});
}

// The folder stands in quotation marks with the full stop after them, so a path can be read and
// copied exactly.
std::string narrowerFolderHidden(std::string_view folder)
{
    return concat({"Quillcast could not find the workspace of this file in time, so it hid the file's own "
                   "folder, \"",
                   folder,
                   "\". Files elsewhere in the workspace still show; to hide all of it, add the workspace's "
                   "folder to hiddenWorkspaces in Quillcast.yaml."});
}

std::string connectedAs(std::string_view userName)
{
    return concat({connected, " as ", userName});
}

std::string notConnectedBecause(std::string_view lastError)
{
    return concat({notConnected, ": ", lastError});
}

// Adds the full stop itself, so the reason must come without one, as discordReason gives it when
// Discord's text has none. The same holds for the handshake, update and clear messages below.
std::string discordRefusedClientId(std::int64_t clientId, std::string_view reason)
{
    return concat({"Discord refused the application ID ", std::to_string(clientId), ": ", reason,
                   ". Check the ID in Options; Quillcast keeps trying."});
}

std::string discordHandshakeFailed(std::string_view reason)
{
    return concat({"Could not connect to Discord: ", reason, ". Quillcast keeps trying."});
}

// Says that the connection has been closed, so it fits only where the caller does close it; the
// next two messages say so too.
std::string discordRefusedUpdate(std::string_view reason)
{
    return concat({"Discord refused the presence update: ", reason,
                   ". Quillcast closed the connection and connects again."});
}

std::string discordUpdateFailed(std::string_view reason)
{
    return concat(
        {"The presence update failed: ", reason, ". Quillcast closed the connection and connects again."});
}

std::string discordClearFailed(std::string_view reason)
{
    return concat({"Clearing the presence failed: ", reason,
                   ". Quillcast closed the connection, which clears the presence too."});
}

// Code 4000 with the text "Invalid Client ID" becomes: Invalid Client ID (code 4000). Without a
// code the text is returned alone, so that no empty brackets appear.
std::string discordReason(std::string_view code, std::string_view text)
{
    if (code.empty())
        return std::string(text);
    return concat({text, " (code ", code, ")"});
}

// Has no closing full stop, so it can serve as the reason in the messages above that add one.
std::string discordOutOfStep(std::uint32_t opcode)
{
    return concat({"Discord answered out of step, with a frame of kind ", std::to_string(opcode)});
}

std::string discordAnswerTooDeep(int levels)
{
    return concat({"Discord's answer is nested deeper than ", std::to_string(levels), " levels"});
}

} // namespace quillcast::message
