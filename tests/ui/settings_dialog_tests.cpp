// The settings dialog, opened from its template and driven through its controls under Wine.
#include "dialog_harness.h"
#include "presence_probe.h"
#include "repeated_text.h"
#include "stand_in_discord.h"

#include "build_config.h"
#include "host/host.h"
#include "presence/presence_engine.h"
#include "ui/apply_settings.h"
#include "ui/resource_ids.h"
#include "ui/settings_dialog.h"
#include "util/messages.h"
#include "util/unicode.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace quillcast::testing {
namespace {

// The wording is spelled out here instead of being taken from the plug-in's message table, so a
// change to what the user reads makes a test fail.
const std::string invalidIdMessage = "The ID entered is invalid. The ID must be 17-19 digits";
const std::string largeIdMessage = "The application ID is a very large number. Enter a valid ID";
const std::string formatCharactersMessage = "Format can only contain ANSI and Extended ANSI characters";
const std::string resetQuestion = "Are you sure to reset the configuration to its original state?";

constexpr std::int64_t customClientId = 111111111111111111;

const std::array<int, 8> switchIds{
    IDC_ENABLE,       IDC_HIDE_STATE,      IDC_LANG_IMAGE,       IDC_BUTTON_REPOSITORY,
    IDC_HIDE_DETAILS, IDC_HIDE_IF_PRIVATE, IDC_HIDE_IDLE_STATUS, IDC_LINK_FILE};

// The status display's entries as the list shows them, in the order of their choices.
const std::array<std::wstring, 3> statusDisplayEntries{L"The application's name (Notepad++)",
                                                       L"The details line", L"The state line"};

// Returns a reference, so one helper serves both to read and to set a switch. Any ID without a
// case of its own lands on hideIdleStatus, so pass only IDs from switchIds, and give a new switch
// its own case.
bool& switchField(PluginConfig& config, int id)
{
    switch (id) {
    case IDC_ENABLE:
        return config.enable;
    case IDC_HIDE_STATE:
        return config.hideState;
    case IDC_LANG_IMAGE:
        return config.langImage;
    case IDC_BUTTON_REPOSITORY:
        return config.buttonRepository;
    case IDC_HIDE_DETAILS:
        return config.hideDetails;
    case IDC_HIDE_IF_PRIVATE:
        return config.hideIfPrivate;
    case IDC_LINK_FILE:
        return config.linkFile;
    default:
        return config.hideIdleStatus;
    }
}

// Returns a reference to the array itself, not a pointer, because setField and fieldText take the
// size as part of the type. An ID other than details or state gives the large text.
char (&formatField(PluginConfig& config, int id))[configTextSize]
{
    if (id == IDC_DETAILS_FORMAT)
        return config.detailsFormat;
    if (id == IDC_STATE_FORMAT)
        return config.stateFormat;
    return config.largeTextFormat;
}

std::string fieldText(const char (&field)[configTextSize])
{
    // strnlen stops at the end of the array, so a field filled to its last byte without a
    // terminator is still read within bounds.
    return std::string(field, strnlen(field, configTextSize));
}

// A configuration unlike the defaults in every field that has a control.
PluginConfig customConfig()
{
    PluginConfig config = defaultsWithPresenceOff();
    config.clientId = customClientId;
    config.hideState = true;
    config.langImage = false;
    config.buttonRepository = true;
    config.hideIfPrivate = true;
    config.hideIdleStatus = true;
    // The two escaped bytes are the UTF-8 form of one letter, U+00E9. The dialog must show it as a
    // single character, which the opening test checks.
    setField(config.detailsFormat, "Caf\xC3\xA9 %(file)");
    setField(config.stateFormat, "Line %(line) of %(line_count)");
    setField(config.largeTextFormat, "A %(lang) file");
    config.statusDisplay = StatusDisplayChoice::state;
    config.linkFile = true;
    // The settings from here to idleTime and elapsedTime, and the folders, address and buttons
    // below, have no control. Values of their own let the tests see whether Accept and Reset carry
    // them through.
    config.refreshTime = 20000;
    config.idleTime = 45;
    config.elapsedTime = false;
    config.hiddenWorkspaces = {"C:\\work\\secret"};
    config.imageBaseUrl = "https://example.com/pictures/";
    config.buttons = {{"Docs", "https://example.com/docs/%(file)"}};
    return config;
}

// The entry the status display's list shows.
std::wstring selectedStatusDisplay(const DialogDriver& dialog)
{
    const HWND list = dialog.control(IDC_STATUS_DISPLAY);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selected < 0)
        return L"(none)";
    wchar_t entry[128] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(entry));
    return entry;
}

// Not the opposite of workersStopped: with just one of the two workers present, both functions
// return false. Tests therefore ask for the state they mean instead of negating the other.
bool workersRunning()
{
    return PresenceProbe::refreshWorker(presenceEngine) != nullptr &&
           PresenceProbe::idleWorker(presenceEngine) != nullptr;
}

bool workersStopped()
{
    return PresenceProbe::refreshWorker(presenceEngine) == nullptr &&
           PresenceProbe::idleWorker(presenceEngine) == nullptr;
}

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the line ends as they are on disk, which a test that looks for "\r\n"
    // needs. A file that cannot be opened gives an empty string, so a search in it fails.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

class SettingsDialog : public SettingsDialogTest {
protected:
    void expectOneBox(const std::string& text, const std::string& caption, MessageBoxIcon icon, HWND owner)
    {
        // A failed ASSERT leaves this helper only, not the test that called it. It stands first
        // because the checks below read the first box.
        ASSERT_EQ(boxes_.shown().size(), 1u);
        const ShownMessageBox& box = boxes_.shown()[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.icon, icon);
        EXPECT_EQ(box.owner, owner);
    }

    // Relies on the test's directory starting out empty: the settings file exists only if a save
    // made it. A test that has already saved must remove the file before it calls this.
    void expectNothingStored(const PluginConfig& before)
    {
        EXPECT_TRUE(sameSettings(currentConfig(), before));
        EXPECT_FALSE(std::filesystem::exists(configFile()));
    }
};

TEST_F(SettingsDialog, OpeningShowsEverySettingInItsControl)
{
    const PluginConfig config = customConfig();
    setCurrentConfig(config);
    // switchField takes a configuration that may be changed, so the comparison works on a copy and
    // config stays constant.
    PluginConfig shown = config;

    const INT_PTR result = runDialog([&](DialogDriver& dialog) {
        EXPECT_EQ(dialog.text(IDC_CLIENT_ID), L"111111111111111111");
        for (int id : switchIds)
            EXPECT_EQ(dialog.checked(id), switchField(shown, id)) << "check box " << id;
        EXPECT_EQ(dialog.text(IDC_DETAILS_FORMAT), L"Caf\u00E9 %(file)");
        EXPECT_EQ(dialog.text(IDC_STATE_FORMAT), L"Line %(line) of %(line_count)");
        EXPECT_EQ(dialog.text(IDC_LARGE_TEXT_FORMAT), L"A %(lang) file");
        EXPECT_EQ(selectedStatusDisplay(dialog), L"The state line");
        // The focus starts on Cancel, and Reset must bring it back there, as the Reset test
        // checks.
        EXPECT_EQ(GetFocus(), dialog.control(IDCANCEL));

        // Twenty digits typed into the box: the twentieth is refused.
        dialog.setText(IDC_CLIENT_ID, L"");
        // The characters are sent one by one because the length limit of an edit control holds for
        // typing. Text set by a program, as setText does, is not cut by it.
        for (int i = 0; i < 20; ++i)
            SendMessageW(dialog.control(IDC_CLIENT_ID), WM_CHAR, L'7', 0);
        EXPECT_EQ(dialog.text(IDC_CLIENT_ID), std::wstring(19, L'7'));

        dialog.press(IDCANCEL);
    });

    // 1 means that the dialog opened and was closed by the user. Cancel and Accept both give it,
    // while a dialog that fails to open gives 0.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes_.shown().empty());
    expectNothingStored(config);
}

TEST_F(SettingsDialog, VariablesListShowsTheNineteenNamesOnceInAlphabeticalOrderWithTheFirstSelected)
{
    runDialog([&](DialogDriver& dialog) {
        HWND list = dialog.control(IDC_VARIABLES);
        // A failed ASSERT inside a script returns from the script alone. The dialog is then still
        // open, so runDialog ends it and fails the test.
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 19);
        std::vector<std::wstring> names;
        for (int i = 0; i < 19; ++i) {
            wchar_t name[64] = {};
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            names.emplace_back(name);
        }
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
        // The comparison ignores case, so %(lang), %(Lang) and %(LANG) count as equal, and "not
        // greater" leaves their order among themselves free.
        for (std::size_t i = 1; i < names.size(); ++i)
            EXPECT_LE(_wcsicmp(names[i - 1].c_str(), names[i].c_str()), 0)
                << toUtf8(names[i - 1]) << " is listed before " << toUtf8(names[i]);
        std::vector<std::wstring> expected{L"%(file)",       L"%(line)",      L"%(column)", L"%(size)",
                                           L"%(line_count)", L"%(extension)", L"%(lang)",   L"%(Lang)",
                                           L"%(LANG)",       L"%(a_lang)",    L"%(a_Lang)", L"%(a_LANG)",
                                           L"%(position)",   L"%(workspace)", L"%(branch)", L"%(repo)",
                                           L"%(owner)",      L"%(path)",      L"%(folder)"};
        // The order has been checked by now. Sorting both lists the same way leaves a comparison
        // of contents, in which a missing, extra or repeated name shows up.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        dialog.press(IDCANCEL);
    });
}

// NPPM_DARKMODESUBCLASSANDTHEME requests, whatever the editor answered to them.
std::vector<ReceivedMessage> themeRequests(const StandInHost& host)
{
    // The requests keep their order of arrival, so the tests can take the first for the opening
    // and the second for a later change.
    std::vector<ReceivedMessage> requests;
    std::copy_if(host.messages().begin(), host.messages().end(), std::back_inserter(requests),
                 [](const ReceivedMessage& received) { return received.message == 2136; });
    return requests;
}

// One reply of the editor to the theming request. The name becomes part of the test's name, so it
// may hold only letters and digits.
struct ThemeAnswer {
    const char* name;
    LRESULT answer;
};

// GoogleTest finds this by the argument's type and prints the name in its reports, where it would
// otherwise dump the raw bytes of the structure.
void PrintTo(const ThemeAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class DarkMode : public SettingsDialog, public ::testing::WithParamInterface<ThemeAnswer> {};

TEST_P(DarkMode, OpeningAsksTheEditorOnceToThemeTheDialogAndWorksWhateverTheAnswer)
{
    // Set before runDialog, because the request is sent while the dialog opens, before the script
    // gets to run.
    host_.state().darkModeAnswer = GetParam().answer;
    HWND dialogWindow = nullptr;
    runDialog([&](DialogDriver& dialog) {
        // The handle is kept for the comparison after the dialog has ended. By then it is just a
        // value to compare and must not be used as a window.
        dialogWindow = dialog.dialog();
        EXPECT_EQ(dialog.text(IDC_STATE_FORMAT), L"Size: %(size)");
        dialog.setText(IDC_STATE_FORMAT, L"Line %(line)");
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });

    const std::vector<ReceivedMessage> requests = themeRequests(host_);
    // Counted after Accept, so this also shows that neither the edit nor the save asked for the
    // theme again.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].window, HostWindow::main);
    EXPECT_EQ(requests[0].wParam, 0x0000000Bu); // dmfInit: subclass the dialog, theme its controls
    EXPECT_EQ(requests[0].lParam, reinterpret_cast<LPARAM>(dialogWindow));
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(fieldText(currentConfig().stateFormat), "Line %(line)");
}

INSTANTIATE_TEST_SUITE_P(EditorAnswers, DarkMode,
                         ::testing::Values(ThemeAnswer{"EditorBefore854", 0},
                                           ThemeAnswer{"ThemingEditor", 1}),
                         [](const ::testing::TestParamInfo<ThemeAnswer>& info) {
                             return std::string(info.param.name);
                         });

// NPPN_DARKMODECHANGED reaches the dialog through the shell while the dialog is open.
TEST_F(SettingsDialog, AChangeOfDarkModeThemesTheOpenDialogAgainAndNothingElse)
{
    // Called with no dialog open, this must send nothing to the editor.
    settingsDialogDarkModeChanged();
    EXPECT_TRUE(themeRequests(host_).empty()) << "no dialog is open yet";

    HWND dialogWindow = nullptr;
    runDialog([&](DialogDriver& dialog) {
        dialogWindow = dialog.dialog();
        // The answer changes while the dialog is open: the editor returned its earlier answer at
        // the opening and says yes to this second request.
        host_.state().darkModeAnswer = 1;
        settingsDialogDarkModeChanged();
        EXPECT_TRUE(dialog.isOpen());
        EXPECT_EQ(dialog.text(IDC_STATE_FORMAT), L"Size: %(size)");
        dialog.press(IDCANCEL);
    });
    // The dialog has ended, so the call must no longer reach its window. A handle kept too long
    // would show as a third request below.
    settingsDialogDarkModeChanged();

    const std::vector<ReceivedMessage> requests = themeRequests(host_);
    // One request from the opening and one from the change inside the script. The calls before and
    // after the dialog add none.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].wParam, 0x0000000Bu);
    EXPECT_EQ(requests[1].window, HostWindow::main);
    EXPECT_EQ(requests[1].wParam, 0x0000000Cu); // dmfHandleChange: theme the controls and the title bar anew
    EXPECT_EQ(requests[1].lParam, reinterpret_cast<LPARAM>(dialogWindow));
    EXPECT_TRUE(boxes_.shown().empty());
}

// Carries the dialog to look for and the results through the single LPARAM that the enumeration
// hands to its callback.
struct TooltipSearch {
    HWND dialog;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTooltip(HWND window, LPARAM lParam)
{
    auto& search = *reinterpret_cast<TooltipSearch*>(lParam);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // A tooltip is a top-level window owned by the dialog, not a child of it, so GetDlgItem cannot
    // find it. The owner check leaves out tooltips that belong to other windows of the thread.
    if (std::wstring(name) == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == search.dialog)
        search.found.push_back(window);
    // TRUE continues the enumeration. Stopping at the first match would hide a second tooltip
    // window, which the callers' count of one is there to catch.
    return TRUE;
}

std::vector<HWND> tooltipsOf(HWND dialog)
{
    TooltipSearch search{dialog, {}};
    // The enumeration finishes before it returns, so the callback may safely write to this local
    // variable through its address.
    EnumThreadWindows(GetCurrentThreadId(), &collectTooltip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Wide enough for the text on one line, in the tooltip's own font.
int oneLineWidth(HWND tooltip, const std::wstring& text)
{
    // A fresh device context has the system font selected, so the tooltip's own font must go in
    // before measuring. The previous one goes back before the context is released.
    const HDC context = GetDC(tooltip);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(tooltip, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(tooltip, context);
    return size.cx;
}

TEST_F(SettingsDialog, EachControlShowsItsTipAndLongTipsWrap)
{
    struct Tip {
        int control;
        std::wstring text;
    };
    // The first row must stay the application ID's tip, since the wrapping check below measures
    // tips[0]. The table has 17 rows, and the Reset test expects the same number of tools, so a
    // new tip changes both places.
    const Tip tips[] = {
        {IDC_CLIENT_ID, L"The discord application ID. The length of the ID must be 17-19 digits and must not "
                        L"contain letters or any other character that is not a number."},
        {IDC_ENABLE, L"Enable or disable rich presence in discord"},
        {IDC_HIDE_STATE, L"Hide state of the file being edited"},
        {IDC_LANG_IMAGE,
         L"Shows the icon of the programming language that is being applied to the file that is "
         L"being edited"},
        {IDC_HIDE_DETAILS, L"Hide details of the file being edited"},
        {IDC_RESET, L"Assign all default values including application id. Press accept to save the changes"},
        {IDC_VARIABLES, L"All variables for details and state"},
        {IDC_DETAILS_FORMAT, L"File details in the rich presence"},
        {IDC_STATE_FORMAT, L"State of the file in the rich presence"},
        {IDC_LARGE_TEXT_FORMAT, L"Extra info file details in the rich presence"},
        {IDC_CREATE_APPLICATION_LINK, quillcast::build::developerPortalUrl},
        {IDC_HELP_LINK, quillcast::build::settingsDocsUrl},
        {IDC_BUTTON_REPOSITORY, L"Enable a button that redirects the user to the remote repository"},
        {IDC_HIDE_IF_PRIVATE, L"Hide private files from a workspace based on gitignore file"},
        {IDC_HIDE_IDLE_STATUS, L"Hide the idle status after a certain amount of time has passed"},
        {IDC_STATUS_DISPLAY,
         L"What Discord's member list shows after \"Playing\": the application's name, the "
         L"details line or the state line"},
        {IDC_LINK_FILE,
         L"Make the details line a link to the file's page on GitHub, GitLab, Bitbucket, Codeberg "
         L"or Azure DevOps, for a file in a repository whose origin is there"},
    };
    runDialog([&](DialogDriver& dialog) {
        const std::vector<HWND> tooltips = tooltipsOf(dialog.dialog());
        ASSERT_EQ(tooltips.size(), 1u);
        // The loop below checks only the controls in the table. This count catches a tip on a
        // control that the table leaves out.
        EXPECT_EQ(SendMessageW(tooltips[0], TTM_GETTOOLCOUNT, 0, 0), static_cast<LRESULT>(std::size(tips)))
            << "a tip on some other control";
        for (const Tip& tip : tips) {
            wchar_t text[512] = {};
            TOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            // The tooltip identifies a tool by the dialog and uId together. The tips are
            // registered under the control's window handle, so uId is that handle and not the
            // control's ID.
            tool.hwnd = dialog.dialog();
            tool.uId = reinterpret_cast<UINT_PTR>(dialog.control(tip.control));
            // The tooltip copies its text into this buffer, and the 512 in the message is the room
            // it has.
            tool.lpszText = text;
            SendMessageW(tooltips[0], TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
            EXPECT_EQ(std::wstring(text), tip.text) << "tip of control " << tip.control;

            // A link's tip names the address the link opens.
            if (tip.control == IDC_CREATE_APPLICATION_LINK || tip.control == IDC_HELP_LINK) {
                // Zeroed, so iLink is 0 and the first link in the control is the one read.
                LITEM item{};
                item.mask = LIF_ITEMINDEX | LIF_URL;
                SendMessageW(dialog.control(tip.control), LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
                EXPECT_EQ(std::wstring(text), std::wstring(item.szUrl)) << "tip of link " << tip.control;
            }
        }

        // The application ID's tip, the longest, would run across the screen on one line.
        const LRESULT wrapWidth = SendMessageW(tooltips[0], TTM_GETMAXTIPWIDTH, 0, 0);
        // Without a maximum width the tooltip answers -1 and keeps its text on one line, however
        // long it is.
        EXPECT_GT(wrapWidth, 0) << "tips never wrap";
        // With the check above and the one below, the width has to be positive, less than the
        // longest tip needs on one line, and no more than the dialog's own width.
        EXPECT_LT(wrapWidth, oneLineWidth(tooltips[0], tips[0].text));
        RECT dialogRect{};
        GetWindowRect(dialog.dialog(), &dialogRect);
        EXPECT_LE(wrapWidth, dialogRect.right - dialogRect.left) << "a wrapped tip is wider than the dialog";
        dialog.press(IDCANCEL);
    });
}

// One typed ID and its outcome: either stored holds the ID to expect, or it is empty and error
// holds the text of the box. The accepted cases leave error unused.
struct IdCase {
    const char* name;
    std::wstring typed;
    std::optional<std::int64_t> stored; // empty when refused
    std::string error;
};

void PrintTo(const IdCase& idCase, std::ostream* out)
{
    *out << idCase.name;
}

class ApplicationIdBox : public SettingsDialog, public ::testing::WithParamInterface<IdCase> {};

TEST_P(ApplicationIdBox, AcceptStoresOrRefusesTheId)
{
    const IdCase& idCase = GetParam();
    PluginConfig start = defaultsWithPresenceOff();
    // Starting from an ID of its own makes each accepted case a real change, so the file must be
    // written. A refused case can then be recognised by this ID still being in force.
    start.clientId = customClientId;
    setCurrentConfig(start);

    bool openAfterAccept = false;
    HWND dialogWindow = nullptr;
    runDialog([&](DialogDriver& dialog) {
        dialogWindow = dialog.dialog();
        dialog.setText(IDC_CLIENT_ID, idCase.typed);
        dialog.press(IDOK);
        // Read before Cancel, which would hide the dialog in either case. A refused Accept leaves
        // it open, and the script has to close it itself or runDialog fails the test.
        openAfterAccept = dialog.isOpen();
        if (openAfterAccept)
            dialog.press(IDCANCEL);
    });

    if (idCase.stored) {
        EXPECT_FALSE(openAfterAccept);
        EXPECT_TRUE(boxes_.shown().empty());
        EXPECT_EQ(currentConfig().clientId, *idCase.stored);
        EXPECT_TRUE(std::filesystem::exists(configFile()));
    } else {
        EXPECT_TRUE(openAfterAccept);
        // The owner must be the dialog, so that the box blocks the dialog while the user reads it.
        expectOneBox(idCase.error, "Quillcast", MessageBoxIcon::error, dialogWindow);
        expectNothingStored(start);
    }
}

// Both length and value count. Seventeen characters worth 17 are refused, and so is
// 09999999999999999, which is one below 10000000000000000, the smallest accepted. At nineteen
// digits, 9223372036854775807 is the largest signed 64-bit number and passes, while nineteen nines
// exceed it and get the message about a very large number instead of the one about digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationIdBox,
    ::testing::Values(
        IdCase{"EmptyMeansBuiltIn", L"", quillcast::build::defaultClientId, ""},
        IdCase{"SixteenDigits", L"1234567890123456", std::nullopt, invalidIdMessage},
        IdCase{"OneDigit", L"5", std::nullopt, invalidIdMessage},
        IdCase{"SeventeenDigits", L"12345678901234567", 12345678901234567, ""},
        IdCase{"SmallestOfSeventeen", L"10000000000000000", 10000000000000000, ""},
        IdCase{"LargestOfSixtyFourBits", L"9223372036854775807", 9223372036854775807, ""},
        IdCase{"NineteenNines", L"9999999999999999999", std::nullopt, largeIdMessage},
        IdCase{"SeventeenZeros", L"00000000000000000", std::nullopt, invalidIdMessage},
        IdCase{"SeventeenCharactersWorthSeventeen", L"00000000000000017", std::nullopt, invalidIdMessage},
        IdCase{"SeventeenCharactersBelowTheSmallest", L"09999999999999999", std::nullopt, invalidIdMessage},
        // Pasted text passes ES_NUMBER.
        IdCase{"PastedWithTrailingLetters", L"12345678901234567abc", std::nullopt, invalidIdMessage},
        IdCase{"PastedWithLeadingSpace", L" 12345678901234567", std::nullopt, invalidIdMessage},
        IdCase{"PastedWithASign", L"+12345678901234567", std::nullopt, invalidIdMessage},
        IdCase{"BuiltInTyped", std::to_wstring(quillcast::build::defaultClientId),
               quillcast::build::defaultClientId, ""}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsDialog, BuiltInIdIsShownAsAnEmptyBoxAndKeptByAcceptingIt)
{
    PluginConfig start = defaultsWithPresenceOff();
    // The first run has to start from another ID: accepting the built-in one over itself would
    // change nothing and would not test the typed value.
    start.clientId = customClientId;
    setCurrentConfig(start);
    runDialog([&](DialogDriver& dialog) {
        dialog.setText(IDC_CLIENT_ID, std::to_wstring(quillcast::build::defaultClientId));
        dialog.press(IDOK);
    });
    ASSERT_EQ(currentConfig().clientId, quillcast::build::defaultClientId);
    // The first Accept wrote the file. Once it is removed, a file found after the second run could
    // come only from that run.
    std::filesystem::remove(configFile());

    runDialog([&](DialogDriver& dialog) {
        // An empty box and the built-in ID stand for each other in both directions, so an Accept
        // without edits finds no change and writes nothing.
        EXPECT_EQ(dialog.text(IDC_CLIENT_ID), L"");
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });
    EXPECT_EQ(currentConfig().clientId, quillcast::build::defaultClientId);
    EXPECT_FALSE(std::filesystem::exists(configFile()));
    EXPECT_TRUE(boxes_.shown().empty());
}

// One text for one format box and its outcome. An empty warning marks an accepted case, in which
// stored is what the field must hold. A refused case leaves stored unused.
struct FormatCase {
    const char* name;
    int box;
    std::wstring typed;
    std::string stored;  // the field's UTF-8 text when accepted
    std::string warning; // the warning when refused
};

void PrintTo(const FormatCase& formatCase, std::ostream* out)
{
    *out << formatCase.name;
}

class FormatBox : public SettingsDialog, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatBox, AcceptStoresOrRefusesTheFormat)
{
    const FormatCase& formatCase = GetParam();
    PluginConfig start = defaultsWithPresenceOff();
    // Texts that are neither the defaults nor a typed case. A default found afterwards was
    // therefore put there by Accept, and a refused case shows by these texts still standing.
    setField(start.detailsFormat, "Start details");
    setField(start.stateFormat, "Start state");
    setField(start.largeTextFormat, "Start large text");
    setCurrentConfig(start);

    bool openAfterAccept = false;
    HWND dialogWindow = nullptr;
    runDialog([&](DialogDriver& dialog) {
        dialogWindow = dialog.dialog();
        dialog.setText(formatCase.box, formatCase.typed);
        dialog.press(IDOK);
        openAfterAccept = dialog.isOpen();
        if (openAfterAccept)
            dialog.press(IDCANCEL);
    });

    if (formatCase.warning.empty()) {
        EXPECT_FALSE(openAfterAccept);
        EXPECT_TRUE(boxes_.shown().empty());
        // Only the box under test may differ from the start. Comparing the complete settings
        // catches an Accept that also altered one of the other formats.
        PluginConfig expected = start;
        setField(formatField(expected, formatCase.box), formatCase.stored);
        PluginConfig stored = currentConfig();
        EXPECT_EQ(fieldText(formatField(stored, formatCase.box)), formatCase.stored);
        EXPECT_TRUE(sameSettings(stored, expected));
        EXPECT_TRUE(std::filesystem::exists(configFile()));
    } else {
        EXPECT_TRUE(openAfterAccept);
        // A refused format gives a warning without a caption, unlike a refused ID, which gives an
        // error box captioned "Quillcast".
        expectOneBox(formatCase.warning, "", MessageBoxIcon::warning, dialogWindow);
        expectNothingStored(start);
    }
}

// The limit counts UTF-8 bytes, not characters. An accented letter such as U+00E9 takes two, so 64
// of them make 128 bytes and are refused, while 63 and one plain letter make 2 * 63 + 1 = 127 and
// fit.
const std::string detailsTooLong =
    "The text box for details is too long: at most 127 bytes (accented letters take two)";
const std::string stateTooLong =
    "The text box for state is too long: at most 127 bytes (accented letters take two)";
const std::string largeTextTooLong =
    "The text box for large text is too long: at most 127 bytes (accented letters take two)";

// An empty box takes the default, while one with nothing but white space is refused. Trimming
// comes before the length check: 2 + 127 + 2 characters shrink to 127 and pass, and white space
// between words stays. The euro sign, U+20AC, lies beyond U+00FF and is refused for its character,
// not its length.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatBox,
    ::testing::Values(
        FormatCase{"DetailsOfSpaces", IDC_DETAILS_FORMAT, L"   ", "",
                   "The text box for details cannot be empty"},
        FormatCase{"StateOfWhiteSpace", IDC_STATE_FORMAT, L" \t \t ", "",
                   "The text box for state cannot be empty"},
        FormatCase{"LargeTextOfSpaces", IDC_LARGE_TEXT_FORMAT, L"  ", "",
                   "The text box for large text cannot be empty"},
        FormatCase{"EmptyDetailsGetsTheDefault", IDC_DETAILS_FORMAT, L"", "Editing: %(file)", ""},
        FormatCase{"EmptyStateGetsTheDefault", IDC_STATE_FORMAT, L"", "Size: %(size)", ""},
        FormatCase{"EmptyLargeTextGetsTheDefault", IDC_LARGE_TEXT_FORMAT, L"", "Editing a %(LANG) file", ""},
        FormatCase{"SurroundingSpaceIsRemoved", IDC_STATE_FORMAT, L" \t %(line) \t %(column)  ",
                   "%(line) \t %(column)", ""},
        FormatCase{"AccentedLetterTakesTwoBytes", IDC_DETAILS_FORMAT, L"Caf\u00E9 %(file)",
                   "Caf\xC3\xA9 %(file)", ""},
        FormatCase{"EuroSignIsRefused", IDC_DETAILS_FORMAT, L"5 \u20AC %(file)", "", formatCharactersMessage},
        FormatCase{"CharacterBeyondTheBasicPlaneIsRefused", IDC_LARGE_TEXT_FORMAT, L"\U0001F600", "",
                   formatCharactersMessage},
        FormatCase{"ExactlyOneHundredTwentySevenBytes", IDC_LARGE_TEXT_FORMAT,
                   std::wstring(63, L'\u00E9') + L"a", repeated("\xC3\xA9", 63) + "a", ""},
        FormatCase{"AccentedLettersBeyondTheLimit", IDC_DETAILS_FORMAT, std::wstring(64, L'\u00E9'), "",
                   detailsTooLong},
        FormatCase{"PlainLettersBeyondTheLimit", IDC_STATE_FORMAT, std::wstring(128, L'x'), "", stateTooLong},
        FormatCase{"LongOnlyBeforeTrimming", IDC_LARGE_TEXT_FORMAT, L"  " + std::wstring(127, L'x') + L"  ",
                   std::string(127, 'x'), ""},
        FormatCase{"LargeTextBeyondTheLimit", IDC_LARGE_TEXT_FORMAT, std::wstring(200, L'y'), "",
                   largeTextTooLong}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsDialog, EachAcceptShowsOnlyTheFirstFailure)
{
    // No setCurrentConfig is needed, since the fixture already starts from these settings. This
    // copy is what the final check compares with.
    const PluginConfig start = defaultsWithPresenceOff();
    runDialog([&](DialogDriver& dialog) {
        // Three boxes are wrong at once. Each Accept must report one of them, in the order ID,
        // details, state, and each correction below brings up the next.
        dialog.setText(IDC_CLIENT_ID, L"123");
        dialog.setText(IDC_DETAILS_FORMAT, L"   ");
        dialog.setText(IDC_STATE_FORMAT, L"\u20AC");
        dialog.press(IDOK);
        // The watcher keeps its boxes for the length of the test, so the counts grow by one with
        // each Accept and the newest box is the last.
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text, invalidIdMessage);

        dialog.setText(IDC_CLIENT_ID, L"");
        dialog.press(IDOK);
        ASSERT_EQ(boxes_.shown().size(), 2u);
        EXPECT_EQ(boxes_.shown()[1].text, "The text box for details cannot be empty");

        dialog.setText(IDC_DETAILS_FORMAT, L"%(file)");
        dialog.press(IDOK);
        ASSERT_EQ(boxes_.shown().size(), 3u);
        EXPECT_EQ(boxes_.shown()[2].text, formatCharactersMessage);
        EXPECT_TRUE(dialog.isOpen());
        dialog.press(IDCANCEL);
    });
    // Two of the three boxes were valid by the last Accept, yet nothing of them may be stored: a
    // single refusal holds back all the settings.
    expectNothingStored(start);
}

TEST_F(SettingsDialog, FormatFromTheFileBeyondLatinOneIsShownButRefusedUntilRemoved)
{
    PluginConfig start = defaultsWithPresenceOff();
    setField(start.detailsFormat, "\xE2\x86\x92 %(file)"); // an arrow, U+2192
    setCurrentConfig(start);

    runDialog([&](DialogDriver& dialog) {
        EXPECT_EQ(dialog.text(IDC_DETAILS_FORMAT), L"\u2192 %(file)");
        // A valid change next to the refused format. The check that follows shows that it was not
        // stored on its own.
        dialog.setChecked(IDC_HIDE_STATE, true);
        dialog.press(IDOK);
        EXPECT_TRUE(dialog.isOpen());
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text, formatCharactersMessage);
        // Checked inside the script, between the two Accepts, because the second one does change
        // the settings.
        EXPECT_TRUE(sameSettings(currentConfig(), start));

        dialog.setText(IDC_DETAILS_FORMAT, L"> %(file)");
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });

    // Still the one box from the refusal: the second Accept showed none.
    EXPECT_EQ(boxes_.shown().size(), 1u);
    const PluginConfig stored = currentConfig();
    EXPECT_TRUE(stored.hideState);
    EXPECT_EQ(fieldText(stored.detailsFormat), "> %(file)");
}

TEST_F(SettingsDialog, AcceptWithoutChangesWritesNothingAndLeavesThePresenceAlone)
{
    // Presence on but no workers yet: an Accept that went on would start them.
    PluginConfig start = customConfig();
    // With the presence off, missing workers would prove nothing. Switched on, they stay away only
    // if Accept stops before applying the settings.
    start.enable = true;
    setCurrentConfig(start);

    const INT_PTR result = runDialog([&](DialogDriver& dialog) {
        // Opening has asked for the editor's theme; the Accept itself must ask nothing.
        host_.clearMessages();
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes_.shown().empty());
    expectNothingStored(start);
    // Together with the message count below, this shows that neither the workers nor the editor
    // were touched.
    EXPECT_TRUE(workersStopped());
    EXPECT_EQ(host_.totalMessageCount(), 0);
}

TEST_F(SettingsDialog, ResetThenCancelChangesNothing)
{
    const PluginConfig start = customConfig();
    setCurrentConfig(start);

    runDialog([&](DialogDriver& dialog) {
        dialog.press(IDC_RESET);
        ASSERT_EQ(boxes_.shown().size(), 1u);
        const ShownMessageBox& question = boxes_.shown()[0];
        EXPECT_EQ(question.text, resetQuestion);
        EXPECT_EQ(question.caption, "");
        EXPECT_EQ(question.icon, MessageBoxIcon::information);
        EXPECT_EQ(question.owner, dialog.dialog());
        // The order in which the buttons are found does not matter, so a sorted copy is compared.
        std::vector<int> buttons = question.buttons;
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(buttons, (std::vector<int>{IDOK, IDCANCEL}));

        PluginConfig defaults{};
        // The expected switches come from the plug-in's own defaults, so this part follows them
        // when they change. The three format texts below are spelled out and do not.
        setDefaultConfig(defaults);
        EXPECT_EQ(dialog.text(IDC_CLIENT_ID), L"");
        for (int id : switchIds)
            EXPECT_EQ(dialog.checked(id), switchField(defaults, id)) << "check box " << id;
        EXPECT_EQ(dialog.text(IDC_DETAILS_FORMAT), L"Editing: %(file)");
        EXPECT_EQ(dialog.text(IDC_STATE_FORMAT), L"Size: %(size)");
        EXPECT_EQ(dialog.text(IDC_LARGE_TEXT_FORMAT), L"Editing a %(LANG) file");
        // Reset fills the controls again. Lists that were added to instead of refilled would show
        // here as 38 variables, or as 6 status entries below.
        EXPECT_EQ(SendMessageW(dialog.control(IDC_VARIABLES), CB_GETCOUNT, 0, 0), 19);
        EXPECT_EQ(SendMessageW(dialog.control(IDC_VARIABLES), CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendMessageW(dialog.control(IDC_STATUS_DISPLAY), CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(selectedStatusDisplay(dialog), L"The application's name (Notepad++)");
        const std::vector<HWND> tooltips = tooltipsOf(dialog.dialog());
        ASSERT_EQ(tooltips.size(), 1u);
        // Filling the controls again must neither create a second tooltip window nor register the
        // tools twice. The number is the row count of the table in the tips test.
        EXPECT_EQ(SendMessageW(tooltips[0], TTM_GETTOOLCOUNT, 0, 0), 17);
        EXPECT_EQ(GetFocus(), dialog.control(IDCANCEL));
        // Reset works on the controls alone. The settings in force change only with an Accept, so
        // the Cancel below has nothing to undo.
        EXPECT_TRUE(sameSettings(currentConfig(), start));

        dialog.press(IDCANCEL);
    });

    expectNothingStored(start);
}

TEST_F(SettingsDialog, ResetDeclinedKeepsTheControls)
{
    setCurrentConfig(customConfig());
    // The answer has to be set before Reset is pressed, since the watcher replies while the
    // question is open. Other tests that press Reset leave it alone and count on the question
    // being confirmed.
    boxes_.setAnswer(IDCANCEL);
    runDialog([&](DialogDriver& dialog) {
        dialog.press(IDC_RESET);
        EXPECT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(dialog.text(IDC_CLIENT_ID), L"111111111111111111");
        EXPECT_EQ(dialog.text(IDC_DETAILS_FORMAT), L"Caf\u00E9 %(file)");
        EXPECT_TRUE(dialog.checked(IDC_HIDE_STATE));
        dialog.press(IDCANCEL);
    });
}

// The folders, the picture address and the buttons have no control: Accept carries those in
// force into the new settings and the file, and Reset leaves them as they are, as it leaves the
// other settings without a control.
TEST_F(SettingsDialog, SettingsEditedInTheFileSurviveAcceptAndReset)
{
    PluginConfig start = defaultsWithPresenceOff();
    // The two folders differ in slashes, letter case and trailing slash on purpose: they must come
    // back exactly as written, without being tidied.
    start.hiddenWorkspaces = {"C:\\work\\secret", "d:/Client/"};
    start.imageBaseUrl = "";
    start.buttons = {{"Docs", "https://example.com/docs/%(file)"},
                     {"On %(workspace)", "https://example.com/"}};
    setCurrentConfig(start);
    // Used on the settings in memory and on those loaded from the file, because a value could
    // survive in one and be lost in the other.
    const auto expectKept = [&](const PluginConfig& config) {
        EXPECT_EQ(config.hiddenWorkspaces, start.hiddenWorkspaces);
        EXPECT_EQ(config.imageBaseUrl, "");
        EXPECT_EQ(config.buttons, start.buttons);
    };

    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_HIDE_STATE, true);
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });
    EXPECT_TRUE(currentConfig().hideState);
    expectKept(currentConfig());
    expectKept(loadConfigFile(configFile().wstring()));

    runDialog([&](DialogDriver& dialog) {
        dialog.press(IDC_RESET);
        // The defaults switch the presence on. Turning it off again keeps the workers out of this
        // test, which is about stored settings.
        dialog.setChecked(IDC_ENABLE, false);
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });
    // The first run switched this on, so finding it off shows that Reset and Accept did take
    // effect while the other settings were kept.
    EXPECT_FALSE(currentConfig().hideState);
    expectKept(currentConfig());
    expectKept(loadConfigFile(configFile().wstring()));
}

struct StatusDisplayCase {
    StatusDisplayChoice choice;
    const char* name;
};

void PrintTo(const StatusDisplayCase& displayCase, std::ostream* out)
{
    *out << displayCase.name;
}

class StatusDisplayList : public SettingsDialog, public ::testing::WithParamInterface<StatusDisplayCase> {};

// The list holds the three entries in their order, shows the choice in force, and Accept
// stores the entry chosen from any other one.
TEST_P(StatusDisplayList, ShowsTheChoiceInForceAndAcceptStoresTheOneChosen)
{
    const StatusDisplayChoice choice = GetParam().choice;
    // The choice doubles as the position in the list, so the enumeration, the list and
    // statusDisplayEntries must keep the same order.
    const auto index = static_cast<std::size_t>(choice);
    for (std::size_t from = 0; from < statusDisplayEntries.size(); ++from) {
        // Choosing the entry already in force would change nothing, and Accept would write no
        // file. Each of the three choices is thus reached from the other two, in two runs of the
        // dialog.
        if (from == index)
            continue;
        SCOPED_TRACE("from " + toUtf8(statusDisplayEntries[from]));
        PluginConfig start = defaultsWithPresenceOff();
        start.statusDisplay = static_cast<StatusDisplayChoice>(from);
        setCurrentConfig(start);
        runDialog([&](DialogDriver& dialog) {
            const HWND list = dialog.control(IDC_STATUS_DISPLAY);
            ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
            for (std::size_t i = 0; i < statusDisplayEntries.size(); ++i) {
                wchar_t entry[128] = {};
                SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
                EXPECT_EQ(std::wstring(entry), statusDisplayEntries[i]);
            }
            EXPECT_EQ(selectedStatusDisplay(dialog), statusDisplayEntries[from]);
            // Selecting by message sends the dialog no notice of a change, so the choice is stored
            // only if Accept reads the list itself.
            SendMessageW(list, CB_SETCURSEL, index, 0);
            dialog.press(IDOK);
            EXPECT_FALSE(dialog.isOpen());
        });
        PluginConfig expected = start;
        expected.statusDisplay = choice;
        EXPECT_TRUE(sameSettings(currentConfig(), expected));
        // On the second pass the file from the first is still there and holds the same choice, so
        // the check of the settings in memory above is what tells the two passes apart.
        EXPECT_EQ(loadConfigFile(configFile().wstring()).statusDisplay, choice);
    }
    EXPECT_TRUE(boxes_.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, StatusDisplayList,
                         ::testing::Values(StatusDisplayCase{StatusDisplayChoice::name, "Name"},
                                           StatusDisplayCase{StatusDisplayChoice::details, "Details"},
                                           StatusDisplayCase{StatusDisplayChoice::state, "State"}),
                         [](const ::testing::TestParamInfo<StatusDisplayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SettingsDialog, ResetThenAcceptStoresTheDefaultsAndKeepsTheHiddenSettings)
{
    const PluginConfig start = customConfig();
    setCurrentConfig(start);

    runDialog([&](DialogDriver& dialog) {
        dialog.press(IDC_RESET);
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });

    PluginConfig expected{};
    setDefaultConfig(expected);
    // These six settings have no control, so they must come from the start and not from the
    // defaults, even after a Reset.
    expected.refreshTime = start.refreshTime;
    expected.idleTime = start.idleTime;
    expected.elapsedTime = start.elapsedTime;
    expected.hiddenWorkspaces = start.hiddenWorkspaces;
    expected.imageBaseUrl = start.imageBaseUrl;
    expected.buttons = start.buttons;
    EXPECT_TRUE(sameSettings(currentConfig(), expected));
    EXPECT_TRUE(std::filesystem::exists(configFile()));
    // The defaults switch the presence on under the built-in ID, which applies at once: only
    // the question was asked.
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_TRUE(workersRunning());
}

TEST_F(SettingsDialog, NewIdWithThePresenceOnAppliesWithoutANoticeAndRecomposes)
{
    PluginConfig start = defaultsWithPresenceOff();
    start.enable = true;
    setCurrentConfig(start);
    // Started before the messages are cleared, so that the requests counted at the end do not
    // include those made by the start itself.
    presenceEngine.startWorkers();
    ASSERT_TRUE(workersRunning());
    host_.clearMessages();

    runDialog([&](DialogDriver& dialog) {
        dialog.setText(IDC_CLIENT_ID, L"22222222222222222");
        dialog.press(IDOK);
        EXPECT_FALSE(dialog.isOpen());
    });

    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(currentConfig().clientId, 22222222222222222);
    EXPECT_TRUE(workersRunning());
    EXPECT_GT(host_.messageCount(msg::getFileName), 0); // the presence was recomposed
    // Looks for the setting as text, so this checks the name and form in which it is written, not
    // just that it can be loaded again.
    EXPECT_NE(readFile(configFile()).find("clientId: 22222222222222222"), std::string::npos);
}

TEST_F(SettingsDialog, ChangedFormatWithThePresenceOnRecomposesWithoutNotice)
{
    PluginConfig start = defaultsWithPresenceOff();
    start.enable = true;
    setCurrentConfig(start);
    presenceEngine.startWorkers();
    // Leaves the requests of the start out of the count, so that those found below belong to the
    // time after it.
    host_.clearMessages();

    runDialog([&](DialogDriver& dialog) {
        dialog.setText(IDC_STATE_FORMAT, L"Line %(line)");
        dialog.press(IDOK);
    });

    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(fieldText(currentConfig().stateFormat), "Line %(line)");
    EXPECT_TRUE(std::filesystem::exists(configFile()));
    EXPECT_TRUE(workersRunning());
    EXPECT_GT(host_.messageCount(msg::getFileName), 0);
}

TEST_F(SettingsDialog, SwitchingThePresenceOnStartsTheWorkers)
{
    // A precondition: workers left over from elsewhere would make the final check pass without the
    // dialog having started them.
    ASSERT_TRUE(workersStopped());
    host_.clearMessages();
    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_ENABLE, true);
        dialog.press(IDOK);
    });

    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_TRUE(currentConfig().enable);
    EXPECT_TRUE(workersRunning());
    EXPECT_GT(host_.messageCount(msg::getFileName), 0);
}

TEST_F(SettingsDialog, NewIdWithThePresenceSwitchedOffShowsNoNoticeAndStops)
{
    PluginConfig start = defaultsWithPresenceOff();
    start.enable = true;
    setCurrentConfig(start);
    presenceEngine.startWorkers();
    // Workers have to be running first, or finding none at the end would prove nothing.
    ASSERT_TRUE(workersRunning());

    runDialog([&](DialogDriver& dialog) {
        dialog.setText(IDC_CLIENT_ID, L"22222222222222222");
        // Two changes in a single Accept. The new ID alone would keep the presence running, so
        // this shows that the switch decides while the ID is still stored.
        dialog.setChecked(IDC_ENABLE, false);
        dialog.press(IDOK);
    });

    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(currentConfig().clientId, 22222222222222222);
    EXPECT_FALSE(currentConfig().enable);
    EXPECT_TRUE(workersStopped());
}

bool isClearCommand(const std::string& payload)
{
    // The last argument turns parse exceptions off: text that is not JSON gives a value that is
    // not an object, so the function returns false instead of throwing.
    const nlohmann::json command = nlohmann::json::parse(payload, nullptr, false);
    // The order of the tests matters, because [] on a constant JSON object requires the key to
    // exist. An activity that is present and null counts as a clear, while one that is missing
    // does not.
    return command.is_object() && command.value("cmd", "") == "SET_ACTIVITY" && command.contains("args") &&
           command["args"].contains("activity") && command["args"]["activity"].is_null();
}

// The file that could not be read at start-up is replaced by the first save from the dialog
// that succeeds, and is the user's from then on; a failed one leaves it as it was.
TEST_F(SettingsDialog, OnlyASuccessfulSaveReplacesAFileThatCouldNotBeRead)
{
    setSettingsFileUnread(true);
    // A directory under the file's name cannot be opened as a file, so the save fails whatever
    // rights the test runs with.
    std::filesystem::create_directory(configFile());
    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_HIDE_STATE, true);
        dialog.press(IDOK);
        // The failed save leaves the dialog open, so the script has to close it.
        dialog.press(IDCANCEL);
    });
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_TRUE(settingsFileUnread());

    // Clears the way for the second save. This works because the directory is empty.
    std::filesystem::remove(configFile());
    runDialog([&](DialogDriver& dialog) {
        // Another switch than before: hideState is already in force in spite of the failed save,
        // so setting it again would change nothing and no save would be tried.
        dialog.setChecked(IDC_HIDE_DETAILS, true);
        dialog.press(IDOK);
    });
    EXPECT_FALSE(settingsFileUnread());
    EXPECT_NE(readFile(configFile()).find("hideDetails: true\r\n"), std::string::npos);
    boxes_.clear();
}

TEST_F(SettingsDialog, SwitchingThePresenceOffClearsTheActivityAndClosesThePipe)
{
    // Created before the workers start, so that it is there when they try to connect.
    StandInDiscord discord(0);
    PluginConfig start = defaultsWithPresenceOff();
    start.enable = true;
    setCurrentConfig(start);
    presenceEngine.startWorkers();
    ASSERT_TRUE(discord.waitForHandshakes(1));
    // Waiting for the publication makes sure that an activity has been sent. Switching off earlier
    // could leave nothing to clear.
    ASSERT_TRUE(discord.waitForFrames(2)); // the handshake and the first publication

    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_ENABLE, false);
        dialog.press(IDOK);
    });

    EXPECT_TRUE(workersStopped());
    // Once the connection has closed, no more frames can arrive on it, so the last frame read
    // below really is the final one.
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    const std::vector<ReceivedFrame> frames = discord.frames();
    ASSERT_FALSE(frames.empty());
    // The clear has to be the last frame: an activity sent after it would leave the presence
    // showing.
    EXPECT_TRUE(isClearCommand(frames.back().payload)) << frames.back().payload;
    EXPECT_NE(readFile(configFile()).find("enable: false"), std::string::npos);
}

// The user's wish holds in memory whatever the save gives: switched off, the presence stops
// at once; switched on again, it runs, with the file still unwritable.
TEST_F(SettingsDialog, FailedSaveKeepsTheDialogOpenWithTheNewSettingsAlreadyInForce)
{
    StandInDiscord discord(0);
    PluginConfig start = defaultsWithPresenceOff();
    start.enable = true;
    setCurrentConfig(start);
    presenceEngine.startWorkers();
    ASSERT_TRUE(discord.waitForHandshakes(1));
    // A directory where the file should be: it cannot be opened for writing.
    std::filesystem::create_directory(configFile());

    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_ENABLE, false);
        dialog.press(IDOK);
        EXPECT_TRUE(dialog.isOpen());
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].caption, "Quillcast");
        EXPECT_EQ(boxes_.shown()[0].icon, MessageBoxIcon::error);
        // The box names the file; the system's reason follows.
        const std::string failure = message::settingsNotWritten(pathToUtf8(configFile()), "\x01");
        // The reason given by the system varies, so the expected text is built with \x01 in its
        // place and cut there. rfind from position 0 then tests whether the box begins with what
        // is left.
        EXPECT_EQ(boxes_.shown()[0].text.rfind(failure.substr(0, failure.find('\x01')), 0), 0u)
            << boxes_.shown()[0].text;
        // The dialog is still open and the save has failed, yet the switch already holds and the
        // workers are gone.
        EXPECT_FALSE(currentConfig().enable);
        EXPECT_TRUE(workersStopped());

        // The settings are already in force, so a second Accept finds nothing changed.
        dialog.press(IDOK);
        // With nothing changed there is no save to fail, so this Accept closes the dialog even
        // though the file is still unwritable.
        EXPECT_FALSE(dialog.isOpen());
    });
    EXPECT_TRUE(discord.waitForOpenConnections(0));
    // Still one box, so the second Accept did not try to save.
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_TRUE(workersStopped());

    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_ENABLE, true);
        dialog.press(IDOK);
        EXPECT_TRUE(dialog.isOpen());
        // Cancel closes the dialog without taking back what the failed Accept put in force, as the
        // checks below show.
        dialog.press(IDCANCEL);
    });
    EXPECT_EQ(boxes_.shown().size(), 2u);
    EXPECT_TRUE(currentConfig().enable);
    EXPECT_TRUE(workersRunning());
    // The count covers both connections: the first was closed when the presence was switched off,
    // and this one belongs to the new start.
    EXPECT_TRUE(discord.waitForHandshakes(2));
    // The directory is untouched, so both saves really did fail.
    EXPECT_TRUE(std::filesystem::is_directory(configFile()));
}

TEST_F(SettingsDialog, FailedSaveShowsItsBoxWithTheSettingsLockFree)
{
    // The workers read the settings every second; the box waits for the user.
    std::filesystem::create_directory(configFile());
    std::vector<bool> freeWhileOpen;
    // Runs while the box is on the screen. The lock is tried from another thread because that is
    // where the workers would have to wait for it.
    boxes_.whileOpen([&](const ShownMessageBox&) { freeWhileOpen.push_back(freeOnOtherThread(configLock)); });

    runDialog([&](DialogDriver& dialog) {
        dialog.setChecked(IDC_HIDE_STATE, true);
        dialog.press(IDOK);
        EXPECT_TRUE(dialog.isOpen());
        dialog.press(IDCANCEL);
    });

    // One entry is added for each box, so this comparison also proves that exactly one was shown.
    EXPECT_EQ(freeWhileOpen, std::vector<bool>{true});
    EXPECT_TRUE(freeOnOtherThread(configLock));
}

// Refuses to create tooltip windows on this thread while it exists.
class TooltipRefusal {
public:
    // The hook covers this thread only, which is where the dialog and its tooltip are created.
    // Windows made by other threads are not affected.
    TooltipRefusal() : hook_(SetWindowsHookExW(WH_CBT, &refuse, nullptr, GetCurrentThreadId())) {}
    ~TooltipRefusal() { UnhookWindowsHookEx(hook_); }
    // A copy would remove the same hook twice.
    TooltipRefusal(const TooltipRefusal&) = delete;
    TooltipRefusal& operator=(const TooltipRefusal&) = delete;

private:
    static LRESULT CALLBACK refuse(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND) {
            wchar_t name[64] = {};
            // At this point the window exists far enough to have a handle and a class, though its
            // creation can still be stopped.
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
            if (std::wstring(name) == TOOLTIPS_CLASSW)
                return 1;
        }
        // Passing the other events on lets the dialog and its controls be created as usual, along
        // with whatever other hooks the thread has.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook_;
};

TEST_F(SettingsDialog, DialogWithoutTooltipsEndsWithResultZero)
{
    const PluginConfig start = customConfig();
    setCurrentConfig(start);
    bool scriptRan = false;
    // Starts at a value that differs from both results of the dialog, so the 0 expected below must
    // come from runDialog.
    INT_PTR result = -1;
    {
        // The block ends the refusal as soon as the dialog is done, before the results are
        // checked.
        TooltipRefusal refusal;
        result = runDialog([&](DialogDriver& dialog) {
            scriptRan = true;
            dialog.press(IDCANCEL);
        });
    }
    EXPECT_EQ(result, 0);
    // The script runs once the dialog is up, so its absence shows that opening was given up, not
    // that the dialog was closed by Cancel.
    EXPECT_FALSE(scriptRan);
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_TRUE(themeRequests(host_).empty()) << "a dialog that does not open is not themed";
    expectNothingStored(start);
}

// A failure while the dialog opens is shown in the table's words, and the dialog does not open.
TEST_F(SettingsDialog, AFailureWhileOpeningIsShownInPlainWordsAndEndsTheDialog)
{
    const PluginConfig start = customConfig();
    setCurrentConfig(start);
    // A host window of another thread: the guarded theming request throws.
    const HWND hostWindow = hostBinding.npp.nppHandle;
    // The desktop window belongs to another thread, which is what the guard compares before it
    // sends anything.
    hostBinding.npp.nppHandle = GetDesktopWindow();
    bool scriptRan = false;
    const INT_PTR result = runDialog([&](DialogDriver& dialog) {
        scriptRan = true;
        dialog.press(IDCANCEL);
    });
    // Put back before the checks, because a failed ASSERT would leave the test early and later
    // tests would keep the wrong window.
    hostBinding.npp.nppHandle = hostWindow;

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(scriptRan);
    // An ASSERT, since the text and icon are read from the first box. One box also means that the
    // failure is not reported twice.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text,
              message::optionsNotOpened("NppSendMessage cannot be called from a background thread."));
    EXPECT_EQ(boxes_.shown()[0].icon, MessageBoxIcon::error);
    expectNothingStored(start);
}

TEST_F(SettingsDialog, LinksCarryTheirAddresses)
{
    runDialog([&](DialogDriver& dialog) {
        struct Link {
            int id;
            std::wstring url;
        };
        // The expected addresses are the build's own constants, so the links in the template and
        // the addresses used in the code cannot drift apart unnoticed.
        const Link links[] = {{IDC_CREATE_APPLICATION_LINK, quillcast::build::developerPortalUrl},
                              {IDC_HELP_LINK, quillcast::build::settingsDocsUrl}};
        for (const Link& link : links) {
            LITEM item{};
            // LIF_ITEMINDEX says that iLink selects the link, and LIF_URL asks for its address.
            // The message returns zero if there is no such link, which the check below catches.
            item.mask = LIF_ITEMINDEX | LIF_URL;
            item.iLink = 0;
            EXPECT_TRUE(
                SendMessageW(dialog.control(link.id), LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(std::wstring(item.szUrl), link.url);
        }
        dialog.press(IDCANCEL);
    });
}

// A link's click opens its address with the shell; a script stands in for the browser.
TEST_F(SettingsDialog, ClickedLinkOpensItsTarget)
{
    // A full path, so the script writes the marker in the test's directory whatever its working
    // directory is when the shell starts it.
    const std::filesystem::path marker = directory() / L"opened.txt";
    const std::filesystem::path script = directory() / L"open.cmd";
    {
        std::ofstream file(script);
        // The quotes keep a path with spaces in one piece.
        file << "@echo opened> \"" << toUtf8(marker.wstring()) << "\"\r\n";
    }

    struct Notification {
        UINT_PTR id;
        UINT code;
        bool handled;
    };
    // A click and the Enter key on a link must both open it. The last two rows differ in one
    // respect each, first the control and then the notification code, and must be left unhandled.
    const Notification notifications[] = {
        {IDC_HELP_LINK, NM_CLICK, true},
        {IDC_CREATE_APPLICATION_LINK, NM_RETURN, true},
        {IDC_CLIENT_ID, NM_CLICK, false},
        {IDC_HELP_LINK, NM_HOVER, false},
    };
    runDialog([&](DialogDriver& dialog) {
        for (const Notification& notification : notifications) {
            NMLINK link{};
            // The notification is built by hand, since a real click would carry the link's own
            // address and open a browser.
            link.hdr.hwndFrom = dialog.control(static_cast<int>(notification.id));
            link.hdr.idFrom = notification.id;
            link.hdr.code = notification.code;
            // The address is replaced by the script's path. Copying one character less than the
            // limit leaves the last one zero, because link was zeroed, so the text stays
            // terminated.
            wcsncpy(link.item.szUrl, script.wstring().c_str(), L_MAX_URL_LENGTH - 1);
            // Two rows open the script. Without this, the marker of the first would pass for the
            // second. Removing a file that does not exist is no error.
            std::filesystem::remove(marker);

            // The dialog procedure is called directly, so the value it returns can be read as it
            // is.
            const INT_PTR handled = settingsDialogProc(dialog.dialog(), WM_NOTIFY, notification.id,
                                                       reinterpret_cast<LPARAM>(&link));
            EXPECT_EQ(handled != FALSE, notification.handled) << notification.id << " " << notification.code;
            if (notification.handled) {
                bool opened = false;
                // The shell starts the script without waiting for it to finish, so the marker is
                // polled: up to 500 tries 20 ms apart, about 10 seconds, ending as soon as it
                // appears.
                for (int i = 0; i < 500 && !opened; ++i) {
                    opened = std::filesystem::exists(marker);
                    if (!opened)
                        Sleep(20);
                }
                EXPECT_TRUE(opened) << "the link's target was not opened";
            }
        }
        dialog.press(IDCANCEL);
    });
}

} // namespace
} // namespace quillcast::testing
