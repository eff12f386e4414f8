/*
 * Moves settings between a PluginConfig and the dialog's controls, with tables that pair control
 * numbers with config fields so that filling and reading go through the same entries. Opening
 * creates the tooltips, fills the lists and shows a copy of the settings in force. Accept reads
 * the controls into another copy, stops at the first refused text, and hands the finished copy to
 * applySettings. Exceptions from any message end in settingsDialogProc, which shows them in a box.
 * openDialog is set once the set-up has succeeded and cleared on WM_DESTROY, so that a change of
 * dark mode finds the window.
 */
#include "ui/settings_dialog.h"

#include "editor/format_variables.h"
#include "host/host.h"
#include "host/message_box.h"
#include "ui/apply_settings.h"
#include "ui/resource_ids.h"
#include "util/messages.h"
#include "util/unicode.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <exception>
#include <string>

namespace quillcast {
namespace {

// Counts wide characters with the terminating null, so a resource string of more than 511
// characters is cut off.
constexpr int resourceStringCapacity = 512;
// In pixels. Setting a maximum width is also what lets a tooltip break its text over several
// lines.
constexpr LPARAM tooltipWidth = 340;

// The dialog while it is open, for a change of dark mode; the host's main thread only.
HWND openDialog = nullptr;

// Pairs a control with the string resource that createTooltips shows for it.
struct Tip {
    int controlId;
    UINT stringId;
};

// Keep the size equal to the number of entries: a size left too large compiles, and the missing
// entries become tips with control 0 and string 0.
constexpr std::array<Tip, 17> tips{{
    {IDC_CLIENT_ID, IDS_TIP_CLIENT_ID},
    {IDC_ENABLE, IDS_TIP_ENABLE},
    {IDC_HIDE_STATE, IDS_TIP_HIDE_STATE},
    {IDC_LANG_IMAGE, IDS_TIP_LANG_IMAGE},
    {IDC_HIDE_DETAILS, IDS_TIP_HIDE_DETAILS},
    {IDC_RESET, IDS_TIP_RESET},
    {IDC_VARIABLES, IDS_TIP_VARIABLES},
    {IDC_DETAILS_FORMAT, IDS_TIP_DETAILS_FORMAT},
    {IDC_STATE_FORMAT, IDS_TIP_STATE_FORMAT},
    {IDC_CREATE_APPLICATION_LINK, IDS_TIP_CREATE_APPLICATION},
    {IDC_LARGE_TEXT_FORMAT, IDS_TIP_LARGE_TEXT_FORMAT},
    {IDC_HELP_LINK, IDS_TIP_HELP},
    {IDC_BUTTON_REPOSITORY, IDS_TIP_BUTTON_REPOSITORY},
    {IDC_HIDE_IF_PRIVATE, IDS_TIP_HIDE_IF_PRIVATE},
    {IDC_HIDE_IDLE_STATUS, IDS_TIP_HIDE_IDLE_STATUS},
    {IDC_STATUS_DISPLAY, IDS_TIP_STATUS_DISPLAY},
    {IDC_LINK_FILE, IDS_TIP_LINK_FILE},
}};

// The pointer to member lets one loop read or write any of these flags, so a new check box needs a
// row in the table and no code of its own.
struct Switch {
    int controlId;
    bool PluginConfig::*field;
};

// Both fillSettingsControls and acceptSettings walk this table. A size larger than the list would
// leave null member pointers, which both would then dereference.
constexpr std::array<Switch, 8> switches{{
    {IDC_ENABLE, &PluginConfig::enable},
    {IDC_HIDE_STATE, &PluginConfig::hideState},
    {IDC_LANG_IMAGE, &PluginConfig::langImage},
    {IDC_BUTTON_REPOSITORY, &PluginConfig::buttonRepository},
    {IDC_HIDE_DETAILS, &PluginConfig::hideDetails},
    {IDC_HIDE_IF_PRIVATE, &PluginConfig::hideIfPrivate},
    {IDC_HIDE_IDLE_STATUS, &PluginConfig::hideIdleStatus},
    {IDC_LINK_FILE, &PluginConfig::linkFile},
}};

// The entries of the status display's list, at the index of their choice.
constexpr std::array<UINT, setting::statusDisplay.names.size()> statusDisplayEntries{
    IDS_STATUS_DISPLAY_NAME, IDS_STATUS_DISPLAY_DETAILS, IDS_STATUS_DISPLAY_STATE};

// Ties an edit box to its setting: entry gives the field to show and store, and the default that
// replaces an empty box.
struct FormatBox {
    int controlId;
    const TextSetting& entry;
    const char* boxName; // as the warnings name the box
};

constexpr std::array<FormatBox, 3> formatBoxes{{
    {IDC_DETAILS_FORMAT, setting::detailsFormat, "details"},
    {IDC_STATE_FORMAT, setting::stateFormat, "state"},
    {IDC_LARGE_TEXT_FORMAT, setting::largeTextFormat, "large text"},
}};

// Gives an empty string when the resource is missing, since LoadStringW then returns 0. Otherwise
// the returned length, which leaves out the null, sets the size.
std::wstring loadResourceString(UINT id)
{
    wchar_t buffer[resourceStringCapacity] = {};
    const int length = LoadStringW(hostBinding.module, id, buffer, resourceStringCapacity);
    return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Reads the application-ID box; false after showing why the text is refused.
bool readClientId(HWND dialog, std::int64_t& clientId)
{
    const int length = GetWindowTextLengthW(GetDlgItem(dialog, IDC_CLIENT_ID));
    // An empty box stands for the default ID, the counterpart of fillSettingsControls, which shows
    // the default as an empty box.
    if (length == 0) {
        clientId = setting::clientId.defaultValue;
        return true;
    }
    // The extra element takes the null that GetDlgItemTextW writes. The resize then keeps only the
    // characters really copied, because the length asked for beforehand may be larger than the
    // text.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetDlgItemTextW(dialog, IDC_CLIENT_ID, text.data(), length + 1)));
    // ES_NUMBER filters typing, not pasting, and wcstoll would stop quietly at a letter.
    const bool onlyDigits =
        std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (text.size() < clientIdShortestLength || !onlyDigits) {
        showMessageBox(MessageBoxKind::error, loadResourceString(IDS_INVALID_CLIENT_ID), dialog);
        return false;
    }
    // wcstoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // refuse a good number. The returned value alone tells nothing: 9223372036854775808, one above
    // the largest value, comes back as 9223372036854775807.
    errno = 0;
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        showMessageBox(MessageBoxKind::error, "The application ID is a very large number. Enter a valid ID",
                       dialog);
        return false;
    }
    // The length check does not cover this: leading zeros count as characters but add nothing to
    // the value.
    if (value < setting::clientId.lowest) {
        showMessageBox(MessageBoxKind::error, loadResourceString(IDS_INVALID_CLIENT_ID), dialog);
        return false;
    }
    clientId = value;
    return true;
}

// Changes the controls only. The settings in force and the file stay as they are until Accept, so
// Cancel still undoes a reset. Passing false for withTooltips keeps the two lists from getting
// their entries a second time.
void resetControls(HWND dialog)
{
    if (showMessageBox(MessageBoxKind::confirm,
                       "Are you sure to reset the configuration to its original state?", dialog) != IDOK)
        return;
    PluginConfig defaults{};
    setDefaultConfig(defaults);
    fillSettingsControls(dialog, defaults, false);
}

// Gets only the low word of wParam, the control's number. Notifications from edit boxes and lists
// arrive here too and fall through to the default case.
void onCommand(HWND dialog, WORD command)
{
    switch (command) {
    case IDOK:
        // A refused text or a failed save gives false, and the dialog stays open with what the
        // user typed.
        if (acceptSettings(dialog))
            EndDialog(dialog, 1);
        break;
    case IDCANCEL:
        EndDialog(dialog, 1);
        break;
    case IDC_RESET:
        resetControls(dialog);
        break;
    default:
        break;
    }
}

bool openLink(HWND dialog, const NMHDR& header)
{
    // The control is checked before the cast below: only a link control sends its notification
    // with an NMLINK around the header.
    if (header.idFrom != IDC_CREATE_APPLICATION_LINK && header.idFrom != IDC_HELP_LINK)
        return false;
    // NM_CLICK comes from the mouse and NM_RETURN from the keyboard; without the second, the links
    // could not be opened by the Enter key.
    if (header.code != NM_CLICK && header.code != NM_RETURN)
        return false;
    const auto& link = reinterpret_cast<const NMLINK&>(header);
    ShellExecuteW(dialog, L"open", link.item.szUrl, nullptr, nullptr, SW_SHOW);
    return true;
}

// The box for a failure; a lack of memory gets a text written out whole.
void showFailure(HWND dialog, bool opening, const std::exception* error) noexcept
{
    // Composing the text allocates, which can fail again just when memory has run out. The handler
    // therefore falls back on fixed texts, and nothing leaves this noexcept function that way.
    try {
        const std::string reason =
            error != nullptr ? message::describeFailure(*error) : message::unexpectedError;
        showMessageBox(MessageBoxKind::error,
                       opening ? message::optionsNotOpened(reason) : message::optionsStepFailed(reason),
                       dialog);
    } catch (const std::exception&) {
        showMessageBoxWithoutAllocating(
            MessageBoxKind::error,
            opening ? message::optionsNotOpenedOutOfMemory : message::optionsStepFailedOutOfMemory, dialog);
    }
}

// A half-filled dialog must not be accepted; a failed command leaves the dialog open, and
// whatever Accept had stored by then stays stored.
INT_PTR reportFailure(HWND dialog, UINT message, const std::exception* error) noexcept
{
    showFailure(dialog, message == WM_INITDIALOG, error);
    if (message == WM_INITDIALOG) {
        // The failure has been shown; the system-error box the caller shows for a result of 0
        // must find no stale code to add a second, unrelated box.
        SetLastError(ERROR_SUCCESS);
        EndDialog(dialog, 0);
    }
    // TRUE marks the message as dealt with. For any other message FALSE leaves the default
    // handling to the dialog manager.
    return message == WM_INITDIALOG || message == WM_COMMAND ? TRUE : FALSE;
}

INT_PTR handleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Works on a copy of the settings. When the tooltips cannot be created, the dialog ends
        // with 0 before it is themed or recorded in openDialog.
        if (!fillSettingsControls(dialog, copyCurrentConfig(), true)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        NppSendMessage(hostBinding.npp.nppHandle, darkMode::subclassAndTheme, darkMode::initialTheming,
                       reinterpret_cast<LPARAM>(dialog));
        // Comes last, so that settingsDialogDarkModeChanged never sees a dialog whose set-up
        // failed.
        openDialog = dialog;
        return TRUE;
    case WM_DESTROY:
        if (openDialog == dialog)
            openDialog = nullptr;
        return FALSE;
    case WM_COMMAND:
        onCommand(dialog, LOWORD(wParam));
        return TRUE;
    case WM_NOTIFY:
        // For WM_NOTIFY, lParam points to a header that is valid only during this message, so
        // openLink uses it at once.
        return openLink(dialog, *reinterpret_cast<const NMHDR*>(lParam)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No exception may pass through the Windows code that calls this procedure, so both handlers
    // turn it into a message box and a result. One that is not a std::exception has no text to ask
    // for and is passed on as null.
    try {
        return handleDialogMessage(dialog, message, wParam, lParam);
    } catch (const std::exception& error) {
        return reportFailure(dialog, message, &error);
    } catch (...) {
        return reportFailure(dialog, message, nullptr);
    }
}

void settingsDialogDarkModeChanged()
{
    if (openDialog == nullptr)
        return;
    NppSendMessage(hostBinding.npp.nppHandle, darkMode::subclassAndTheme, darkMode::changedTheming,
                   reinterpret_cast<LPARAM>(openDialog));
    // The new colours reach the controls only when they paint again.
    RedrawWindow(openDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

bool fillSettingsControls(HWND dialog, const PluginConfig& config, bool withTooltips)
{
    // Comes first, so that a failure returns before any control has been changed.
    if (withTooltips && !createTooltips(dialog))
        return false;

    const std::wstring clientId =
        config.clientId == setting::clientId.defaultValue ? std::wstring() : std::to_wstring(config.clientId);
    SetDlgItemTextW(dialog, IDC_CLIENT_ID, clientId.c_str());
    // Limits what the user can enter from now on; text set by the program is not cut by it.
    SendDlgItemMessageW(dialog, IDC_CLIENT_ID, EM_LIMITTEXT, clientIdLongestLength, 0);

    for (const Switch& item : switches)
        CheckDlgButton(dialog, item.controlId, config.*item.field ? BST_CHECKED : BST_UNCHECKED);

    if (withTooltips) {
        // Each converted string is a temporary that lives until the end of its statement. That is
        // long enough because SendDlgItemMessageW returns only after the list has handled the
        // message.
        for (const FormatVariableName& variable : formatVariableTable)
            SendDlgItemMessageW(dialog, IDC_VARIABLES, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(toWide(variable.name).c_str()));
        for (const UINT entry : statusDisplayEntries)
            SendDlgItemMessageW(dialog, IDC_STATUS_DISPLAY, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(loadResourceString(entry).c_str()));
    }
    // The selections follow the filling of the lists, as an index can be selected only once its
    // entry exists. The status display's index is the number of its choice, and acceptSettings
    // turns it back the same way.
    SendDlgItemMessageW(dialog, IDC_VARIABLES, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(dialog, IDC_STATUS_DISPLAY, CB_SETCURSEL, static_cast<WPARAM>(config.statusDisplay),
                        0);

    for (const FormatBox& box : formatBoxes)
        SetDlgItemTextW(dialog, box.controlId, toWide(configText(config.*box.entry.field)).c_str());

    SetFocus(GetDlgItem(dialog, IDCANCEL));
    return true;
}

bool createTooltips(HWND dialog)
{
    // The dialog owns this popup window, so Windows destroys it together with the dialog and no
    // handle needs keeping. TTS_NOPREFIX shows an ampersand in a tip as it is.
    HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_USEVISUALSTYLE, 0, 0, 0, 0,
                                   dialog, nullptr, nullptr, nullptr);
    if (!tooltip)
        return false;
    NppSendMessage(tooltip, TTM_SETMAXTIPWIDTH, 0, tooltipWidth);

    for (const Tip& tip : tips) {
        wchar_t text[resourceStringCapacity] = {};
        LoadStringW(hostBinding.module, tip.stringId, text, resourceStringCapacity);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // TTF_IDISHWND says that uId holds the control's window handle and not a number.
        // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself, so the dialog
        // need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, tip.controlId));
        tool.hinst = hostBinding.module;
        tool.lpszText = text;
        NppSendMessage(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return true;
}

bool readFormatBox(HWND dialog, int controlId, char (&target)[configTextSize], std::string_view emptyMessage,
                   std::string_view tooLongMessage, std::string_view defaultText)
{
    HWND box = GetDlgItem(dialog, controlId);
    const int length = GetWindowTextLengthW(box);
    // Only a box with no characters at all takes the default. One holding nothing but white space
    // goes on and is refused below with emptyMessage.
    if (length == 0) {
        copyConfigText(target, defaultText);
        return true;
    }

    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), length + 1)));
    for (wchar_t c : text) {
        // Accepts code units up to U+00FF: é (U+00E9) passes, while € (U+20AC) and the surrogate
        // pairs of emoji are refused.
        if (c > 0xFF) {
            showMessageBox(MessageBoxKind::warning, loadResourceString(IDS_FORMAT_CHARACTERS), dialog);
            return false;
        }
    }

    constexpr const wchar_t* whiteSpace = L" \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(whiteSpace);
    if (first == std::wstring::npos) {
        showMessageBox(MessageBoxKind::warning, emptyMessage, dialog);
        return false;
    }
    const std::size_t last = text.find_last_not_of(whiteSpace);

    // Drops white space at both ends and keeps it inside. For two spaces, "ab" and one space,
    // first is 2 and last is 3, so two characters are taken from index 2.
    const std::string utf8 = toUtf8(std::wstring_view(text).substr(first, last - first + 1));
    // The limit is on UTF-8 bytes and is checked after trimming and conversion: 100 letters é
    // count as 200 bytes.
    if (utf8.size() > configTextMaximumBytes) {
        showMessageBox(MessageBoxKind::warning, tooLongMessage, dialog);
        return false;
    }
    copyConfigText(target, utf8);
    return true;
}

bool acceptSettings(HWND dialog)
{
    // The values are gathered in locals, so a refusal at any box leaves the settings in force
    // untouched, even when earlier boxes were accepted.
    std::int64_t clientId = 0;
    if (!readClientId(dialog, clientId))
        return false;

    // The keys without a control keep the values in force.
    PluginConfig next = copyCurrentConfig();
    next.clientId = clientId;
    for (const Switch& item : switches)
        next.*item.field = IsDlgButtonChecked(dialog, item.controlId) == BST_CHECKED;
    // CB_GETCURSEL gives a negative value when nothing is selected. The range check then keeps the
    // choice already in next, so no invalid enum value is stored.
    const LRESULT statusDisplay = SendDlgItemMessageW(dialog, IDC_STATUS_DISPLAY, CB_GETCURSEL, 0, 0);
    if (statusDisplay >= 0 && static_cast<std::size_t>(statusDisplay) < statusDisplayEntries.size())
        next.statusDisplay = static_cast<StatusDisplayChoice>(statusDisplay);

    for (const FormatBox& box : formatBoxes) {
        const std::string name = box.boxName;
        const std::string emptyMessage = "The text box for " + name + " cannot be empty";
        const std::string tooLongMessage = "The text box for " + name + " is too long: at most " +
                                           std::to_string(configTextMaximumBytes) +
                                           " bytes (accented letters take two)";
        if (!readFormatBox(dialog, box.controlId, next.*box.entry.field, emptyMessage, tooLongMessage,
                           box.entry.defaultValue))
            return false;
    }

    // By now every box has been accepted. A false result means that the save failed, although the
    // new settings are already in force.
    return applySettings(next, SettingsFile::write);
}

} // namespace quillcast
