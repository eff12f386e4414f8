// Reads the resources back from the built Quillcast.dll: the settings dialog as its template
// builds it, and the version block.
#include "build_config.h"
#include "ui/resource_ids.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// The L"" prefix joins the narrow path macro by literal concatenation, which makes the whole path
// a wide string for the W functions.
const wchar_t dllPath[] = L"" QUILLCAST_DLL_PATH;

// Keeps the DLL mapped as long as the object lives. Resource pointers taken from the module point
// into that mapping, so the object must outlive them.
class DataFileModule {
public:
    // With these flags the DLL's DllMain does not run and its imports are not resolved, so the
    // resources can be read without starting the plug-in.
    DataFileModule()
        : module_(LoadLibraryExW(dllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~DataFileModule()
    {
        // A failed load leaves a null handle, and the destructor still runs after SetUp has
        // reported it.
        if (module_)
            FreeLibrary(module_);
    }
    // A copy would free the same module handle a second time.
    DataFileModule(const DataFileModule&) = delete;
    DataFileModule& operator=(const DataFileModule&) = delete;

    [[nodiscard]] HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

INT_PTR CALLBACK inertDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE on WM_INITDIALOG lets Windows set the default focus. FALSE elsewhere leaves the message
    // to the default dialog handling, so what the tests see comes from the template and the
    // controls.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The DLL's settings dialog, built from its template with none of the plug-in's code behind
// it: what the template alone gives the user.
class DllDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, which is why it
        // checks dialog_ before destroying it.
        ASSERT_NE(module_.get(), nullptr) << "cannot load " << QUILLCAST_DLL_PATH;
        // The editor has the common controls ready before it loads plug-ins.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
        // The link controls' window class has to be registered first. Without it their creation
        // fails, and the dialog's with it.
        InitCommonControlsEx(&controls);
        const HRSRC info = FindResourceW(module_.get(), MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG);
        ASSERT_NE(info, nullptr) << "no dialog " << IDD_SETTINGS;
        // The locked resource needs no release of its own: it stays valid while module_ holds the
        // DLL.
        const auto* dialogTemplate =
            static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module_.get(), info)));
        // The dialog is modeless, so this returns at once and the tests need no message loop.
        // SendMessageW reaches the controls directly, on the same thread.
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, nullptr,
                                             inertDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
    }

    void TearDown() override
    {
        if (dialog_)
            DestroyWindow(dialog_);
    }

    [[nodiscard]] HWND control(int id) const { return GetDlgItem(dialog_, id); }

    DataFileModule module_;
    HWND dialog_ = nullptr;
};

std::wstring windowText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Lists direct children only, so the inner windows of a combo box are left out of the checks on
// position and overlap.
std::vector<HWND> childrenOf(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// One expected control. windowClass is compared without regard to case, and caption is the text
// left once link markup is removed.
struct Control {
    int id;
    const wchar_t* windowClass;
    const wchar_t* caption;
};

// Every control the plug-in reads, fills or answers, with the caption the user reads on it.
const Control pluginControls[] = {
    {IDOK, L"Button", L"Accept"},
    {IDCANCEL, L"Button", L"Cancel"},
    {IDC_RESET, L"Button", L"Reset"},
    {IDC_ENABLE, L"Button", L"Enable rich presence"},
    {IDC_HIDE_DETAILS, L"Button", L"Hide details"},
    {IDC_LANG_IMAGE, L"Button", L"Show language icon"},
    {IDC_HIDE_STATE, L"Button", L"Hide state"},
    {IDC_BUTTON_REPOSITORY, L"Button", L"Button view repository"},
    {IDC_HIDE_IF_PRIVATE, L"Button", L"Hide private files"},
    {IDC_HIDE_IDLE_STATUS, L"Button", L"Hide idle status"},
    {IDC_LINK_FILE, L"Button", L"Link details to the file on its forge"},
    {IDC_STATUS_DISPLAY, L"ComboBox", L""},
    {IDC_CLIENT_ID, L"Edit", L""},
    {IDC_DETAILS_FORMAT, L"Edit", L""},
    {IDC_STATE_FORMAT, L"Edit", L""},
    {IDC_LARGE_TEXT_FORMAT, L"Edit", L""},
    {IDC_VARIABLES, L"ComboBox", L""},
    {IDC_CREATE_APPLICATION_LINK, WC_LINK, L"Create Discord Application"},
    {IDC_HELP_LINK, WC_LINK, L"Help"},
};

// The check boxes that the click test toggles. Each must also stand in pluginControls to have its
// caption and its Tab stop checked.
constexpr int switchIds[] = {IDC_ENABLE,           IDC_HIDE_DETAILS,      IDC_LANG_IMAGE,
                             IDC_HIDE_STATE,       IDC_BUTTON_REPOSITORY, IDC_HIDE_IF_PRIVATE,
                             IDC_HIDE_IDLE_STATUS, IDC_LINK_FILE};
constexpr int formatBoxIds[] = {IDC_DETAILS_FORMAT, IDC_STATE_FORMAT, IDC_LARGE_TEXT_FORMAT};

// What a link control shows: its markup without the tags.
std::wstring shownText(HWND window)
{
    // For <a>Help</a>, '<' turns skipping on and '>' turns it off, and neither is kept, so "Help"
    // remains. A caption without tags comes through unchanged, so the same helper serves every
    // control in the table.
    std::wstring shown;
    bool inTag = false;
    for (const wchar_t c : windowText(window)) {
        if (c == L'<' || c == L'>')
            inTag = c == L'<';
        else if (!inTag)
            shown.push_back(c);
    }
    return shown;
}

TEST_F(DllDialog, HasEveryControlThePluginDrivesWithItsCaption)
{
    EXPECT_EQ(windowText(dialog_), L"Quillcast");
    for (const Control& expected : pluginControls) {
        SCOPED_TRACE("control " + std::to_string(expected.id));
        const HWND window = control(expected.id);
        // An ASSERT, because the class and caption checks below need a real window.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(_wcsicmp(className(window).c_str(), expected.windowClass), 0)
            << "a " << className(window).c_str();
        EXPECT_EQ(shownText(window), expected.caption);
    }

    // Labels are found by their text instead of an ID. The set merges equal texts, so a count of 1
    // means that the label is present, not that it occurs once.
    std::set<std::wstring> labels;
    for (const HWND child : childrenOf(dialog_)) {
        if (_wcsicmp(className(child).c_str(), L"Static") == 0)
            labels.insert(windowText(child));
    }
    for (const wchar_t* label : {L"Custom Application id:", L"Variables:", L"Details:", L"State:",
                                 L"Large text:", L"Member list shows:"})
        EXPECT_EQ(labels.count(label), 1u)
            << "no label \"" << std::string(label, label + wcslen(label)) << "\"";
}

TEST_F(DllDialog, EveryControlLiesInsideTheDialogAndTabReachesEachOneTheUserSets)
{
    RECT client{};
    GetClientRect(dialog_, &client);
    for (const HWND child : childrenOf(dialog_)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        // A RECT is two consecutive points, hence the count of 2. The mapping turns screen
        // coordinates into the dialog's client coordinates, where client.left and client.top are
        // 0.
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_TRUE(rect.left >= client.left && rect.top >= client.top && rect.right <= client.right &&
                    rect.bottom <= client.bottom)
            << "control " << GetDlgCtrlID(child) << " reaches outside the dialog";
    }

    // Group boxes frame other controls; any other two that meet hide part of each other.
    const auto isGroupBox = [](HWND window) {
        // The button type is a number within the mask, not a single bit. BS_AUTOCHECKBOX (3)
        // shares bits with BS_GROUPBOX (7), so a plain bit test would take check boxes for group
        // boxes.
        return _wcsicmp(className(window).c_str(), L"Button") == 0 &&
               (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    };
    const std::vector<HWND> children = childrenOf(dialog_);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Starting at i + 1 compares each pair once and no control with itself.
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            if (isGroupBox(children[i]) || isGroupBox(children[j]))
                continue;
            RECT first{};
            RECT second{};
            RECT common{};
            GetWindowRect(children[i], &first);
            GetWindowRect(children[j], &second);
            // Controls that merely touch pass: a right edge at 50 and a left edge at 50 have no
            // common area.
            EXPECT_FALSE(IntersectRect(&common, &first, &second))
                << "controls " << GetDlgCtrlID(children[i]) << " and " << GetDlgCtrlID(children[j])
                << " overlap";
        }
    }

    std::set<HWND> reached;
    // Follows Tab from the first stop until a window comes up a second time. insert then reports
    // false, which ends the loop even if the cycle does not return to its start.
    const HWND first = GetNextDlgTabItem(dialog_, nullptr, FALSE);
    for (HWND at = first; at && reached.insert(at).second;)
        at = GetNextDlgTabItem(dialog_, at, FALSE);
    for (const Control& expected : pluginControls)
        EXPECT_EQ(reached.count(control(expected.id)), 1u) << "Tab never reaches control " << expected.id;
}

TEST_F(DllDialog, ControlsTakeWhatTheUserGivesThemAsThePluginExpects)
{
    // The button itself reports whether it is drawn as the default one.
    EXPECT_NE(SendMessageW(control(IDOK), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0)
        << "Accept is shown as the button that Enter presses";

    for (const int id : switchIds) {
        SCOPED_TRACE("switch " + std::to_string(id));
        const HWND box = control(id);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        // The inert dialog procedure changes no check box, so the state flips only if the template
        // gives the button an automatic style.
        SendMessageW(box, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
        SendMessageW(box, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    }

    // The combo box kinds are the numbers 1 to 3 in the two lowest bits. An editable drop-down
    // gives 2 and fails.
    EXPECT_EQ(GetWindowLongW(control(IDC_STATUS_DISPLAY), GWL_STYLE) & 3, CBS_DROPDOWNLIST)
        << "the status display is chosen from its list, never typed";

    // The application ID box takes digits only from the keyboard.
    for (const wchar_t typed : {L'4', L'x', L'-', L'2'})
        SendMessageW(control(IDC_CLIENT_ID), WM_CHAR, typed, 0);
    // Of the four characters sent, the edit control drops 'x' and '-' by itself, which leaves
    // "42".
    EXPECT_EQ(windowText(control(IDC_CLIENT_ID)), L"42");

    // A format box scrolls: typing goes on past its visible width.
    const std::wstring format(120, L'm');
    // Without automatic horizontal scrolling an edit control refuses characters once its visible
    // width is full, and the text would come back shorter than 120.
    for (const int id : formatBoxIds) {
        for (const wchar_t typed : format)
            SendMessageW(control(id), WM_CHAR, typed, 0);
        EXPECT_EQ(windowText(control(id)), format) << "format box " << id;
    }
}

TEST(VersionResource, DescribesTheDllWithTheBuildsVersion)
{
    // sscanf must fill all four parts, since each goes into the packed numbers compared below.
    unsigned parts[4] = {};
    ASSERT_EQ(
        std::sscanf(quillcast::build::version, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]), 4)
        << quillcast::build::version;
    const std::string versionText = quillcast::build::version;
    // Widening char by char is enough for a version made of digits and dots.
    const std::wstring version(versionText.begin(), versionText.end());

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(dllPath, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(dllPath, 0, size, block.data()));

    // VerQueryValueW returns pointers into block, so block has to live as long as the values read
    // from it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    ASSERT_GE(fixedSize, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, (parts[0] << 16) | parts[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, (parts[2] << 16) | parts[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, (parts[0] << 16) | parts[1]);
    EXPECT_EQ(fixed->dwProductVersionLS, (parts[2] << 16) | parts[3]);
    // Only bits set in the mask are meaningful. None may be on, so the DLL is not marked as a
    // debug or prerelease build.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, DWORD{VOS_NT_WINDOWS32});
    EXPECT_EQ(fixed->dwFileType, DWORD{VFT_UNKNOWN});

    struct Value {
        const wchar_t* name;
        std::wstring text;
    };
    const Value values[] = {
        {L"FileDescription", L"Quillcast"},
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"InternalName", L"Quillcast.dll"},
        {L"OriginalFilename", L"Quillcast.dll"},
        {L"ProductName", L"Quillcast"},
    };
    for (const Value& value : values) {
        // The block's name is the language 0409 followed by the code page 04b0 in hexadecimal, the
        // same pair that the translation entry must give below.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + value.name;
        wchar_t* text = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
            << std::string(path.begin(), path.end());
        EXPECT_EQ(std::wstring(text), value.text);
    }

    DWORD* translation = nullptr;
    UINT translationSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &translationSize));
    // The size of one DWORD means exactly one language and code page pair. Its low word is the
    // language and its high word the code page: 1200 is 0x04b0.
    ASSERT_EQ(translationSize, sizeof(DWORD));
    EXPECT_EQ(LOWORD(*translation), 0x0409);
    EXPECT_EQ(HIWORD(*translation), 1200);
}

} // namespace
