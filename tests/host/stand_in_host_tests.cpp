/*
 * Checks the helpers that stand in for the editor and for the user: StandInHost answers window
 * messages from a state the test fills in, and MessageBoxWatcher records and answers message
 * boxes. The host tests change host.state(), send messages to the handles in the shared
 * hostBinding, and compare the replies and the recorded messages. A bound StandInHost must
 * therefore be alive before those handles are read. A watcher serves the thread it was made on and
 * has to exist before a box opens, as a modal box would otherwise wait for a user.
 */
#include "message_box_watcher.h"
#include "stand_in_host.h"

#include "host/host.h"

#include <gtest/gtest.h>

namespace quillcast {
namespace {

using testing::HostView;
using testing::HostWindow;
using testing::MessageBoxIcon;
using testing::MessageBoxWatcher;
using testing::StandInHost;
using testing::ToolbarRegistration;

TEST(StandInHost, BindsItsWindowsAndPutsTheOldBindingBack)
{
    const NppData before = hostBinding.npp;
    {
        StandInHost host;
        EXPECT_EQ(hostBinding.npp.nppHandle, host.mainWindow());
        EXPECT_EQ(hostBinding.npp.scintillaMainHandle, host.window(HostWindow::mainView));
        EXPECT_EQ(hostBinding.npp.scintillaSecondHandle, host.window(HostWindow::secondaryView));
        // A second host without a binding must leave hostBinding alone, so the handle below is
        // still that of the first host.
        StandInHost unbound(StandInHost::Binding::none);
        EXPECT_EQ(hostBinding.npp.nppHandle, host.mainWindow());
    }
    // Both hosts are destroyed at the end of the block, the unbound one first, and only then is
    // the earlier binding compared.
    EXPECT_EQ(hostBinding.npp.nppHandle, before.nppHandle);
}

TEST(StandInHost, AnswersTheCurrentViewAndLanguageThroughOutParameters)
{
    StandInHost host;
    // The view comes back through the pointer, not as the result. Starting from -1 on each call
    // keeps an earlier answer from passing for a new one; with HostView::none the caller ends up
    // with -1.
    const auto currentView = [] {
        int view = -1;
        NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentScintilla, 0,
                       reinterpret_cast<LPARAM>(&view));
        return view;
    };
    EXPECT_EQ(currentView(), 0);
    host.state().currentView = HostView::secondary;
    EXPECT_EQ(currentView(), 1);
    host.state().currentView = HostView::none;
    EXPECT_EQ(currentView(), -1);

    host.state().languageType = 22;
    int language = -1;
    NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLangType, 0,
                   reinterpret_cast<LPARAM>(&language));
    EXPECT_EQ(language, 22);
}

TEST(StandInHost, EachViewAnswersForItsOwnDocument)
{
    StandInHost host;
    // The three values are length, caret position and line count. They differ between the two
    // views, so an answer taken from the other document would show.
    host.state().mainDocument = {120, 7, 4};
    host.state().secondaryDocument = {9, 2, 1};
    host.state().line = 3;
    host.state().column = 5;
    const HWND mainView = hostBinding.npp.scintillaMainHandle;
    const HWND secondaryView = hostBinding.npp.scintillaSecondHandle;
    EXPECT_EQ(NppSendMessage(mainView, msg::sciGetLength), 120);
    EXPECT_EQ(NppSendMessage(mainView, msg::sciGetCurrentPos), 7);
    EXPECT_EQ(NppSendMessage(mainView, msg::sciGetLineCount), 4);
    EXPECT_EQ(NppSendMessage(secondaryView, msg::sciGetLength), 9);
    EXPECT_EQ(NppSendMessage(secondaryView, msg::sciGetLineCount), 1);
    EXPECT_EQ(NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLine), 3);
    EXPECT_EQ(NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentColumn), 5);

    // The same message is counted three ways: over all windows (one per view makes 2), for one
    // view (1), and for the editor's main window, which never received it (0).
    EXPECT_EQ(host.messageCount(msg::sciGetLength), 2);
    EXPECT_EQ(host.messageCount(HostWindow::secondaryView, msg::sciGetLength), 1);
    EXPECT_EQ(host.messageCount(HostWindow::main, msg::sciGetLength), 0);
    // Three messages went to the main view, two to the secondary view and two to the editor
    // window.
    EXPECT_EQ(host.totalMessageCount(), 7);
    host.clearMessages();
    EXPECT_EQ(host.totalMessageCount(), 0);
}

TEST(StandInHost, AnswersTextQueriesOnlyWhenTheTextAndItsTerminatorFit)
{
    StandInHost host;
    host.state().configDirectory = L"Z:\\npp\\plugins\\Config";
    const HWND main = hostBinding.npp.nppHandle;
    // With no size and no buffer the answer is the length without the terminator: 21 characters
    // for this path.
    EXPECT_EQ(NppSendMessage(main, msg::getPluginsConfigDir, 0, 0), 21);

    wchar_t buffer[32];
    // The filler makes it visible whether a refused query has written anything.
    wmemset(buffer, L'x', 32);
    // 21 characters leave no room for the terminator, so the answer is 0 and the buffer stays as
    // it was. With 22 the text is copied and the answer is 1, not the length.
    EXPECT_EQ(NppSendMessage(main, msg::getPluginsConfigDir, 21, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], L'x');
    EXPECT_EQ(NppSendMessage(main, msg::getPluginsConfigDir, 22, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_STREQ(buffer, L"Z:\\npp\\plugins\\Config");

    host.state().configDirectory.clear();
    // An empty directory has length 0, which a caller cannot tell from a refusal.
    EXPECT_EQ(NppSendMessage(main, msg::getPluginsConfigDir, 0, 0), 0);
}

TEST(StandInHost, AnswersBufferPathsFromItsTableAndMinusOneForOtherIds)
{
    StandInHost host;
    host.state().bufferPaths[7] = L"Z:\\work\\main.py";
    const HWND main = hostBinding.npp.nppHandle;
    EXPECT_EQ(NppSendMessage(main, msg::getFullPathFromBufferId, 7, 0), 15);
    // Exactly the 15 characters of the path and a terminator. This query carries the buffer id
    // where the other one carries a size, so the caller must ask for the length first and provide
    // the room.
    wchar_t buffer[16];
    wmemset(buffer, L'x', 16);
    EXPECT_EQ(NppSendMessage(main, msg::getFullPathFromBufferId, 7, reinterpret_cast<LPARAM>(buffer)), 15);
    EXPECT_STREQ(buffer, L"Z:\\work\\main.py");
    // An unknown id gives -1, distinct from the length of an empty path, and leaves a passed
    // buffer unchanged: it still holds the path copied before.
    EXPECT_EQ(NppSendMessage(main, msg::getFullPathFromBufferId, 8, 0), -1);
    EXPECT_EQ(NppSendMessage(main, msg::getFullPathFromBufferId, 8, reinterpret_cast<LPARAM>(buffer)), -1);
    EXPECT_STREQ(buffer, L"Z:\\work\\main.py");
}

TEST(StandInHost, RecordsTheFilesAskedToOpen)
{
    StandInHost host;
    NppSendMessage(hostBinding.npp.nppHandle, msg::doOpen, 0,
                   reinterpret_cast<LPARAM>(L"C:\\a\\Quillcast.yaml"));
    ASSERT_EQ(host.openedFiles().size(), 1u);
    EXPECT_EQ(host.openedFiles()[0], L"C:\\a\\Quillcast.yaml");
}

TEST(StandInHost, AnswersTheDarkModeRequestAsAnOldEditorUnlessTheTestSaysOtherwise)
{
    StandInHost host;
    const HWND main = hostBinding.npp.nppHandle;
    // The default answer is 0, and darkModeAnswer replaces it from then on. Both requests are
    // recorded with their parameters either way.
    EXPECT_EQ(NppSendMessage(main, 2136, 0x0B, 42), 0);
    host.state().darkModeAnswer = 7;
    EXPECT_EQ(NppSendMessage(main, 2136, 0x0B, 42), 7);
    ASSERT_EQ(host.messageCount(HostWindow::main, 2136), 2);
    EXPECT_EQ(host.messages()[1].wParam, 0x0Bu);
    EXPECT_EQ(host.messages()[1].lParam, 42);
}

// Pictures made on the spot, each freed with the test.
class Pictures {
public:
    // Makes one real handle of each kind the toolbar test mixes up. Only the kind of a handle
    // matters there, so the mask's bits may stay undefined.
    Pictures()
    {
        const std::vector<DWORD> pixels(16 * 16, 0xFF5865F2);
        bitmap_ = CreateBitmap(16, 16, 1, 32, pixels.data());
        mask_ = CreateBitmap(16, 16, 1, 1, nullptr);
        // CreateIconIndirect copies the two bitmaps, so they still belong to this class and are
        // deleted separately.
        ICONINFO info{TRUE, 0, 0, mask_, bitmap_};
        icon_ = CreateIconIndirect(&info);
        // The same description with fIcon off yields a cursor. It is kept as an HICON so that it
        // can be put into an icon field.
        info.fIcon = FALSE;
        cursor_ = reinterpret_cast<HICON>(CreateIconIndirect(&info));
        // Deleted at once but its value kept, to have a handle that no longer names anything.
        // Being made last, it cannot be reused by another picture of this class, and the
        // destructor must not delete it again.
        stale_ = CreateBitmap(16, 16, 1, 32, pixels.data());
        DeleteObject(stale_);
    }
    ~Pictures()
    {
        DestroyIcon(icon_);
        DestroyCursor(reinterpret_cast<HCURSOR>(cursor_));
        DeleteObject(mask_);
        DeleteObject(bitmap_);
    }
    // A copy would release the same handles a second time.
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    HBITMAP bitmap() const { return bitmap_; }
    HBITMAP staleBitmap() const { return stale_; }
    HICON icon() const { return icon_; }
    HICON cursor() const { return cursor_; }

private:
    HBITMAP bitmap_ = nullptr;
    HBITMAP mask_ = nullptr;
    HBITMAP stale_ = nullptr;
    HICON icon_ = nullptr;
    HICON cursor_ = nullptr;
};

// The handles one button is registered with, and the verdict expected for each of them.
struct ToolbarCase {
    const char* name;
    ToolbarIconsWithDarkMode icons;
    bool bitmapValid;
    bool iconValid;
    bool darkIconValid;
};

TEST(StandInHost, KeepsEachToolbarButtonWithTheKindsOfItsHandlesChecked)
{
    StandInHost host;
    const Pictures pictures;
    ASSERT_NE(pictures.icon(), nullptr);
    ASSERT_NE(pictures.cursor(), nullptr);
    // A handle of another kind makes only its own field invalid, and null counts as invalid too.
    // In the third row the bitmap field holds an icon and the dark icon is null, which gives
    // false, true, false.
    const std::vector<ToolbarCase> cases = {
        {"all three", {pictures.bitmap(), pictures.icon(), pictures.icon()}, true, true, true},
        {"none", {nullptr, nullptr, nullptr}, false, false, false},
        {"an icon for the bitmap",
         {reinterpret_cast<HBITMAP>(pictures.icon()), pictures.icon(), nullptr},
         false,
         true,
         false},
        {"a bitmap for an icon",
         {pictures.bitmap(), reinterpret_cast<HICON>(pictures.bitmap()), pictures.icon()},
         true,
         false,
         true},
        {"a cursor for the dark icon",
         {pictures.bitmap(), pictures.icon(), pictures.cursor()},
         true,
         true,
         false},
        {"a bitmap already freed",
         {pictures.staleBitmap(), pictures.icon(), pictures.icon()},
         false,
         true,
         true},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const ToolbarCase& testCase = cases[index];
        SCOPED_TRACE(testCase.name);
        // The host gets a copy, so the comparisons below are against handles it cannot have
        // changed.
        ToolbarIconsWithDarkMode icons = testCase.icons;
        const WPARAM command = 22001 + index;
        EXPECT_EQ(NppSendMessage(host.mainWindow(), msg::addToolbarIconForDarkMode, command,
                                 reinterpret_cast<LPARAM>(&icons)),
                  TRUE);
        // Buttons with invalid handles are kept as well, and the message is still answered TRUE:
        // the host records its verdict instead of refusing.
        ASSERT_EQ(host.toolbarRegistrations().size(), index + 1);
        const ToolbarRegistration& button = host.toolbarRegistrations().back();
        EXPECT_EQ(button.commandId, static_cast<int>(command));
        EXPECT_EQ(button.icons.hToolbarBmp, testCase.icons.hToolbarBmp);
        EXPECT_EQ(button.icons.hToolbarIcon, testCase.icons.hToolbarIcon);
        EXPECT_EQ(button.icons.hToolbarIconDarkMode, testCase.icons.hToolbarIconDarkMode);
        EXPECT_EQ(button.bitmapValid, testCase.bitmapValid);
        EXPECT_EQ(button.iconValid, testCase.iconValid);
        EXPECT_EQ(button.darkIconValid, testCase.darkIconValid);
    }
    EXPECT_EQ(host.messageCount(HostWindow::main, msg::addToolbarIconForDarkMode), 6);
}

TEST(StandInHost, KeepsTheLastCheckStateOfEachCommand)
{
    StandInHost host;
    const HWND main = host.mainWindow();
    // An empty result means no check state was ever sent, which differs from a command that was
    // explicitly unchecked.
    EXPECT_EQ(host.menuItemChecked(5), std::nullopt);
    EXPECT_EQ(NppSendMessage(main, msg::setMenuItemCheck, 5, TRUE), TRUE);
    NppSendMessage(main, msg::setMenuItemCheck, 6, FALSE);
    EXPECT_EQ(host.menuItemChecked(5), true);
    EXPECT_EQ(host.menuItemChecked(6), false);
    NppSendMessage(main, msg::setMenuItemCheck, 5, FALSE);
    EXPECT_EQ(host.menuItemChecked(5), false);
    EXPECT_EQ(host.menuItemChecked(7), std::nullopt);
    EXPECT_EQ(host.messageCount(msg::setMenuItemCheck), 3);
}

TEST(StandInHost, RunOnOtherThreadKeepsTheCallersWindowsAnswering)
{
    StandInHost host;
    LRESULT line = -1;
    host.state().line = 12;
    const HWND main = host.mainWindow();
    // A message sent to a window of another thread waits until that thread handles it. The helper
    // must therefore keep this thread handling messages while it waits, or both would block for
    // good.
    testing::runOnOtherThread([&] { line = SendMessageW(main, msg::getCurrentLine, 0, 0); });
    EXPECT_EQ(line, 12);
    // An exception thrown on the other thread comes out of the helper on the calling one, so
    // failures there are not lost.
    EXPECT_THROW(testing::runOnOtherThread([] { throw std::runtime_error("passed on"); }),
                 std::runtime_error);
}

TEST(MessageBoxWatcher, RecordsAndAnswersEachBox)
{
    StandInHost host;
    MessageBoxWatcher boxes;
    EXPECT_EQ(MessageBoxA(host.mainWindow(), "Something failed.", "Quillcast", MB_ICONERROR | MB_OK), IDOK);
    // The answer counts for boxes opened from now on; those already recorded keep the one they
    // were given.
    boxes.setAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, L"Sure? \u00E9", L"", MB_ICONWARNING | MB_OKCANCEL), IDCANCEL);
    boxes.setAnswer(IDOK);
    MessageBoxW(nullptr, L"About", L"Quillcast", MB_ICONINFORMATION | MB_OK);
    MessageBoxW(nullptr, L"Plain", L"Quillcast", MB_OK);

    ASSERT_EQ(boxes.shown().size(), 4u);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(boxes.shown()[0].text, "Something failed.");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
    EXPECT_EQ(boxes.shown()[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(boxes.shown()[1].caption, "");
    // Texts are recorded as UTF-8 whichever form of MessageBox was called, so U+00E9 reads back as
    // the bytes C3 A9.
    EXPECT_EQ(boxes.shown()[1].text, "Sure? \xC3\xA9");
    EXPECT_EQ(boxes.shown()[1].icon, MessageBoxIcon::warning);
    EXPECT_EQ(boxes.shown()[1].buttons, (std::vector<int>{IDOK, IDCANCEL}));
    EXPECT_EQ(boxes.shown()[1].answer, IDCANCEL);
    EXPECT_EQ(boxes.shown()[2].icon, MessageBoxIcon::information);
    // Without an icon flag the box has no icon, and that is recorded as a value of its own.
    EXPECT_EQ(boxes.shown()[3].icon, MessageBoxIcon::none);
}

// A dialog with an edit control, from an in-memory template: a box it raises is answered,
// the dialog itself is left to end on its own.
std::vector<WORD> editDialogTemplate()
{
    // The three extra words stay zero and say: no menu, the default dialog class, an empty title.
    // They must follow the header directly.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
    // Valid only until the vector grows, so the header is filled in before anything is appended.
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // Has to match the number of item templates that follow, here the single edit control.
    dialog->cdit = 1;
    dialog->cx = 100;
    dialog->cy = 50;
    // Each item template must start on a four-byte boundary, that is, at an even word index. The
    // header's 9 words and the 3 zeros make 12, so no padding is added at present.
    if (words.size() % 2 != 0)
        words.push_back(0);
    // Kept as an index, since the resize may move the storage.
    const std::size_t item = words.size();
    words.resize(item + sizeof(DLGITEMTEMPLATE) / sizeof(WORD), 0);
    auto* edit = reinterpret_cast<DLGITEMTEMPLATE*>(words.data() + item);
    edit->style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    edit->cx = 80;
    edit->cy = 12;
    edit->id = 1001;
    // 0xFFFF announces a predefined window class by number and 0x0081 is the edit control. The two
    // zeros are an empty text and no creation data.
    words.insert(words.end(), {0xFFFF, 0x0081, 0, 0});
    return words;
}

INT_PTR CALLBACK editDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Posted so that the box opens from the dialog's running message loop and not in the
        // middle of its creation.
        PostMessageW(dialog, WM_APP, 0, 0);
        return TRUE;
    case WM_APP:
        MessageBoxW(dialog, L"Inside the dialog", L"", MB_ICONWARNING | MB_OK);
        // Reached only after the box has been answered; 42 differs from both button ids handled
        // below.
        EndDialog(dialog, 42);
        return TRUE;
    case WM_COMMAND:
        // If the watcher took the dialog for a box and answered it, the dialog would end here with
        // a button id, and the test would not get its 42.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

TEST(MessageBoxWatcher, AnswersABoxOfADialogButNotTheDialog)
{
    MessageBoxWatcher boxes;
    const std::vector<WORD> dialogTemplate = editDialogTemplate();
    EXPECT_EQ(DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), nullptr,
                                      editDialogProc, 0),
              42);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Inside the dialog");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::warning);
    // The owner is the dialog, whose handle the test does not have, so only its presence is
    // checked.
    EXPECT_NE(boxes.shown()[0].owner, nullptr);
}

TEST(MessageBoxWatcher, OneWatcherPerThread)
{
    MessageBoxWatcher boxes;
    // A second watcher on the same thread is refused by its constructor, while another thread may
    // have its own, as below.
    EXPECT_THROW(MessageBoxWatcher second, std::logic_error);
    testing::runOnOtherThread([] {
        MessageBoxWatcher own;
        MessageBoxA(nullptr, "elsewhere", "Quillcast", MB_OK);
        EXPECT_EQ(own.shown().size(), 1u);
    });
    // The box opened on the other thread went to that thread's watcher alone.
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
} // namespace quillcast
