#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

// Every text the user reads: the boxes, the About box and the "Discord Error:" lines. Each
// names the file or the action, says in plain words what went wrong, and what Quillcast did
// next. Reasons are sentence parts without a final full stop unless they say so; the texts
// that end a message end with one.
namespace quillcast {

// A failure whose text is already written for the user; what() of any other exception
// (a library's, the C++ runtime's) is never shown.
class UserFacingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace message {

// What Quillcast did next, the endings of the settings file's messages.
inline constexpr char runsWithDefaults[] = "Quillcast runs with the defaults.";
inline constexpr char settingsInForceKept[] = "The settings in force are kept.";

// A failure as a whole sentence: the text of a UserFacingError, or a plain description of
// any other exception.
std::string describeFailure(const std::exception& error);
inline constexpr char outOfMemory[] = "Quillcast ran out of memory.";
inline constexpr char unexpectedError[] = "Quillcast met an unexpected error.";

// ---- The settings file, "Quillcast.yaml"

// "Quillcast could not read its settings file "<file>": <reason>"; reason ends with a full stop.
std::string settingsNotRead(std::string_view file, std::string_view reason);
inline constexpr char settingsFolderUnknown[] =
    "Quillcast could not find its settings file: Notepad++ did not name its plug-in configuration folder.";
inline constexpr char settingsFileTooLarge[] = "the file is larger than 1 MB, too large to hold settings.";
inline constexpr char settingsFileEmpty[] = "the file holds no settings.";
// "line <line>, column <column>[, key "<key>"]: <description>", counted from 1 as Notepad++
// shows them; an empty key is left out.
std::string settingsErrorAt(std::size_t line, std::size_t column, std::string_view key,
                            std::string_view description);

// What is wrong at the place a settings file's error is found.
namespace settingsSyntax {
inline constexpr char unclosedList[] = "a list that starts with \"[\" has no closing \"]\".";
inline constexpr char unclosedGroup[] = "a group that starts with \"{\" has no closing \"}\".";
inline constexpr char strayClosing[] = "a closing \"]\" or \"}\" has no opening one.";
inline constexpr char indentation[] = "this line does not line up with the lines above it.";
inline constexpr char strayListItem[] = "a list item (\"- \") stands where a setting is expected.";
inline constexpr char strayKey[] = "a key stands where it cannot.";
inline constexpr char secondColon[] =
    "a second colon followed by a space; put a text that holds \": \" in quotes.";
inline constexpr char tabIndentation[] = "a tab indents this line, and YAML does not allow tabs for "
                                         "indentation; indent with spaces.";
inline constexpr char unknownEscape[] =
    "a backslash in double quotes starts an unknown escape; write \\\\ for a backslash, or use single "
    "quotes.";
inline constexpr char badCharacterEscape[] =
    "a \\x, \\u or \\U escape in double quotes is not a valid character.";
inline constexpr char unclosedQuote[] = "a quoted text has no closing quote.";
inline constexpr char badCharacter[] = "a character that cannot stand here; put the text in quotes.";
inline constexpr char badReference[] =
    "a \"*\" or \"&\" that is not a valid reference; put the text in quotes.";
inline constexpr char badDirective[] =
    "a \"%\" line or a \"!\" tag that is not valid; put the text in quotes.";
inline constexpr char badBlockText[] = "a block of text after \"|\" or \">\" is not written correctly.";
inline constexpr char tooDeep[] = "lists or groups are nested too deeply.";
inline constexpr char notYaml[] = "the text is not written in the form \"key: value\".";
inline constexpr char rootNotMapping[] =
    "a single value stands where settings of the form \"key: value\" are expected.";
} // namespace settingsSyntax

// What is wrong with a value the file holds, at its place.
namespace settingsValue {
inline constexpr char duplicateKey[] = "this key appears twice in the file; keep one of the two.";
inline constexpr char folderListExpected[] =
    "a group stands where a list of folders is expected; write each folder on a line of its own, "
    "as \"  - C:\\notes\".";
inline constexpr char folderNotText[] =
    "this list entry is not a folder path; write each folder on a line of its own after \"- \", and put "
    "a path that holds \": \" in single quotes.";
inline constexpr char folderHoldsControlCharacter[] =
    "this folder path holds a line end, a tab or another control character, which a backslash in double "
    "quotes makes (\"\\n\" is a line end, \"\\t\" a tab); write the path in single quotes, or without "
    "quotes.";
inline constexpr char folderNotAbsolute[] =
    "this entry is not a whole folder path, so it can never match; write the folder with its drive, as "
    "C:\\notes, or as a network path, as \\\\server\\share.";
// The limits of the list, as the loader takes them.
std::string folderPathTooLong(std::size_t maximumBytes);
std::string tooManyFolders(std::size_t maximumCount);
inline constexpr char buttonListExpected[] =
    "a single value or a group stands where a list of buttons is expected; write each button below the "
    "key as \"  - label: Docs\", with its \"    url: https://example.com\" on the next line.";
inline constexpr char buttonNotGroup[] =
    "this button is not a label with an address; write it as \"- label: Docs\", with \"url: "
    "https://example.com\" on the next line, lined up with \"label\".";
inline constexpr char buttonUnknownKey[] =
    "a button holds only a \"label\" and a \"url\"; remove this key or correct its spelling.";
inline constexpr char buttonTextExpected[] =
    "a button's label and url are texts; write the text on the key's line, in quotes if it holds \": \".";
// The key the entry lacks: "label" or "url".
std::string buttonKeyMissing(std::string_view key);
std::string buttonLabelTooLong(std::size_t maximumBytes);
std::string buttonUrlTooLong(std::size_t maximumBytes);
std::string tooManyButtons(std::size_t maximumCount);
} // namespace settingsValue

// "Quillcast does not use a setting of its settings file "<file>": <reason>", for a file that
// was read otherwise; reason ends with a full stop.
std::string settingNotUsed(std::string_view file, std::string_view reason);

// Why a setting is not used as written, at its place.
namespace settingsNote {
inline constexpr char pictureBaseNotHttps[] =
    "this picture address is not an absolute https address, such as https://example.com/pictures/; the "
    "pictures go out by their keys, as the Art Assets of the Discord application, instead.";
// The longest address that leaves room for every picture's key and ".png".
std::string pictureBaseTooLong(std::size_t maximumCharacters);
} // namespace settingsNote

// The settings file could not be read: at start-up, and after the user saved it in the editor.
std::string settingsNotLoaded(std::string_view problem);       // ends with runsWithDefaults
std::string savedSettingsNotApplied(std::string_view problem); // ends with settingsInForceKept

// "Quillcast could not save its settings to "<file>": <reason> The file is left as it was."
std::string settingsNotWritten(std::string_view file, std::string_view reason);
// The file's place is unknown: <problem> "The settings were not saved."
std::string settingsNotSaved(std::string_view problem);

// ---- The Options dialog (its validation warnings are the dialog's own texts)
std::string optionsNotOpened(std::string_view reason);
std::string optionsStepFailed(std::string_view reason);
// The same, written out whole for a lack of memory, when no text can be built.
inline constexpr char optionsNotOpenedOutOfMemory[] =
    "The Options dialog could not be opened: Quillcast ran out of memory. The settings in force are kept.";
inline constexpr char optionsStepFailedOutOfMemory[] =
    "The Options dialog could not finish this step: Quillcast ran out of memory. The dialog stays open.";
// The system's text for the error that stopped the Options dialog from opening.
std::string optionsNotOpenedBySystem(std::string_view systemReason);

// ---- The plug-in shell
// A menu command that failed, by the name the menu shows.
std::string commandFailed(std::string_view command, std::string_view reason);
// A notification of the editor that could not be handled.
std::string notificationFailed(std::string_view reason);
// A toggle while the settings file read at start-up failed: told once.
inline constexpr char settingsFileLeftAsItIs[] =
    "Quillcast could not read its settings file when Notepad++ started, so it leaves the file as it is: "
    "this change holds until Notepad++ closes. Saving from the Options dialog writes the settings in force "
    "to the file.";
// "Hide this workspace" could not learn the workspace in time and hid the file's own folder.
std::string narrowerFolderHidden(std::string_view folder);
// The About box.
inline constexpr char aboutDescription[] =
    "Shows the file you are editing in Notepad++ in your Discord profile.";
inline constexpr char presenceOff[] = "Rich presence is off";
inline constexpr char connected[] = "Connected to Discord";
std::string connectedAs(std::string_view userName);
inline constexpr char notConnected[] = "Not connected to Discord";
std::string notConnectedBecause(std::string_view lastError);

// ---- The connection to Discord: the "Discord Error:" lines and the About box's last error
inline constexpr char discordNotFound[] =
    "Could not connect to Discord. Is Discord running? Quillcast keeps trying.";
// Discord closed the handshake: it refused this application ID, with its own reason.
std::string discordRefusedClientId(std::int64_t clientId, std::string_view reason);
std::string discordHandshakeFailed(std::string_view reason);
std::string discordRefusedUpdate(std::string_view reason);
std::string discordUpdateFailed(std::string_view reason);
std::string discordClearFailed(std::string_view reason);
inline constexpr char discordNotConnected[] =
    "The presence was not sent: Quillcast is not connected to Discord. It goes out once Quillcast connects.";
inline constexpr char discordUpdateNotBuilt[] =
    "The presence update could not be prepared: Quillcast ran out of memory. Discord keeps showing the "
    "previous one.";

// Why an exchange with Discord failed.
// Discord's own reason: its message and code as it sent them, "<message> (code <code>)";
// without a code, the message alone.
std::string discordReason(std::string_view code, std::string_view text);
inline constexpr char discordGaveNoReason[] = "Discord gave no reason";
inline constexpr char discordNoAnswer[] = "Discord did not answer";
inline constexpr char discordAnswerTooLarge[] = "Discord announced an answer larger than 1 MB";
std::string discordOutOfStep(std::uint32_t opcode);
inline constexpr char discordAnswerCut[] = "Discord's answer broke off";
inline constexpr char discordAnswerNotJson[] = "Discord's answer is not valid JSON";
std::string discordAnswerTooDeep(int levels);
inline constexpr char discordAnswerNumberTooLarge[] = "Discord's answer holds a number too large to read";
inline constexpr char discordAnswerNoMemory[] = "there was not enough memory to read Discord's answer";

} // namespace message
} // namespace quillcast
