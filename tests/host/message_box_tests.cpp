// The message boxes, shown for real under Wine and read back from the box windows.
#include "message_box_watcher.h"
#include "stand_in_host.h"

#include "host/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace quillcast::testing {
namespace {

// The flag and the count are per thread, so allocations made by other threads in the process
// neither change the count nor race on it.
thread_local bool countingAllocations = false;
thread_local int allocations = 0;

} // namespace
} // namespace quillcast::testing

// Counts the allocations the calling thread makes while countingAllocations is set. The
// process heap, unlike malloc, lets the compiler pair these with nothing else.
void* operator new(std::size_t size)
{
    if (quillcast::testing::countingAllocations)
        ++quillcast::testing::allocations;
    // A request for zero bytes must still give a usable, non-null pointer, so one byte is asked
    // for instead.
    if (void* memory = HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Replaced together with operator new, because memory taken with HeapAlloc must go back through
// HeapFree to the same heap. The library's array forms call these operators by default, so they
// follow along.
void operator delete(void* memory) noexcept
{
    if (memory != nullptr)
        HeapFree(GetProcessHeap(), 0, memory);
}

// The compiler may call this sized form when it knows the size. HeapFree needs no size, so it is
// dropped.
void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace quillcast::testing {
namespace {

// A path with Cyrillic, Latin-1 and CJK characters, as a Discord message or a path can hold.
const std::string nonAsciiText = "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0: C:\\Users\\Zo\xC3\xAB\\"
                                 "\xE4\xBD\x9C\xE4\xB8\x9A";

// One row of the table: the kind asked for and what the box must then look like. The answer is
// both given to the watcher and expected back from showMessageBox.
struct KindCase {
    const char* name;
    MessageBoxKind kind;
    std::string caption;
    MessageBoxIcon icon;
    std::vector<int> buttons; // sorted
    int answer;
};

// Lets GoogleTest name a failing row by its name instead of dumping its bytes. It is found through
// the namespace of KindCase, so it has to stay there.
void PrintTo(const KindCase& kindCase, std::ostream* out)
{
    *out << kindCase.name;
}

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, ShowTheirCaptionIconAndButtonsOwnedByTheMainWindowAndReturnTheAnswer)
{
    const KindCase& kindCase = GetParam();
    StandInHost host;
    // The watcher has to exist before the call: a message box is modal, so showMessageBox returns
    // only once something has answered the box.
    MessageBoxWatcher boxes(kindCase.answer);

    EXPECT_EQ(showMessageBox(kindCase.kind, "Something happened."), kindCase.answer);

    ASSERT_EQ(boxes.shown().size(), 1u);
    const ShownMessageBox& box = boxes.shown()[0];
    EXPECT_EQ(box.text, "Something happened.");
    EXPECT_EQ(box.caption, kindCase.caption);
    EXPECT_EQ(box.icon, kindCase.icon);
    // Sorted in a copy because the table lists buttons by id, IDOK (1) before IDCANCEL (2),
    // whatever order the box holds them in.
    std::vector<int> buttons = box.buttons;
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, kindCase.buttons);
    EXPECT_EQ(box.owner, host.mainWindow());
}

// The confirm kind has two rows, one for each answer, to show that the user's choice is passed
// through. The row names become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, Kinds,
    ::testing::Values(
        KindCase{"Error", MessageBoxKind::error, "Quillcast", MessageBoxIcon::error, {IDOK}, IDOK},
        KindCase{"PostedError",
                 MessageBoxKind::postedError,
                 "Quillcast Error",
                 MessageBoxIcon::error,
                 {IDOK},
                 IDOK},
        KindCase{"Information",
                 MessageBoxKind::information,
                 "Quillcast",
                 MessageBoxIcon::information,
                 {IDOK},
                 IDOK},
        KindCase{"Warning", MessageBoxKind::warning, "", MessageBoxIcon::warning, {IDOK}, IDOK},
        KindCase{"ConfirmAccepted",
                 MessageBoxKind::confirm,
                 "",
                 MessageBoxIcon::information,
                 {IDOK, IDCANCEL},
                 IDOK},
        KindCase{"ConfirmDeclined",
                 MessageBoxKind::confirm,
                 "",
                 MessageBoxIcon::information,
                 {IDOK, IDCANCEL},
                 IDCANCEL}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(MessageBoxes, NonAsciiTextReachesTheBoxUnchangedThroughEveryEntry)
{
    StandInHost host;
    // Left unbound, so its main window differs from the bound one and the last box can show that
    // an owner passed in is used.
    const StandInHost other(StandInHost::Binding::none);
    MessageBoxWatcher boxes;
    HWND owner = other.mainWindow();

    showMessageBox(MessageBoxKind::error, nonAsciiText);
    showMessageBox(MessageBoxKind::postedError, std::wstring(L"\u041E\u0448\u0438\u0431\u043A\u0430: "
                                                             L"C:\\Users\\Zo\u00EB\\\u4F5C\u4E1A"));
    showMessageBoxWithoutAllocating(MessageBoxKind::error, nonAsciiText.c_str(), owner);

    ASSERT_EQ(boxes.shown().size(), 3u);
    for (const ShownMessageBox& box : boxes.shown())
        EXPECT_EQ(box.text, nonAsciiText);
    EXPECT_EQ(boxes.shown()[1].caption, "Quillcast Error");
    EXPECT_EQ(boxes.shown()[2].owner, owner);
}

TEST(MessageBoxes, WithoutAllocatingCutsALongTextAtAWholeCharacter)
{
    StandInHost host;
    MessageBoxWatcher boxes;
    // 1021 letters and a two-byte character make 1023 bytes, which are shown whole. In the next
    // text that character starts at byte 1023, so keeping 1023 bytes would halve it; the cut falls
    // back to 1022 letters.
    const std::string fits = std::string(1021, 'a') + "\xC3\xA9";
    const std::string cutInsideACharacter = std::string(1022, 'a') + "\xC3\xA9" + "tail";

    showMessageBoxWithoutAllocating(MessageBoxKind::error, fits.c_str());
    showMessageBoxWithoutAllocating(MessageBoxKind::error, cutInsideACharacter.c_str());
    showMessageBoxWithoutAllocating(MessageBoxKind::error, "");

    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, fits);
    EXPECT_EQ(boxes.shown()[1].text, std::string(1022, 'a'));
    EXPECT_EQ(boxes.shown()[2].text, "");
    EXPECT_EQ(boxes.shown()[2].caption, "Quillcast");
}

// Answers each box as it opens without allocating, unlike the watcher, which records it.
LRESULT CALLBACK answerAtOnce(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // The hook runs after the box has handled WM_INITDIALOG. The click on OK is posted, not sent,
    // so the box finishes opening and takes it from its own message loop.
    if (code == HC_ACTION && call->message == WM_INITDIALOG)
        PostMessageW(call->hwnd, WM_COMMAND, IDOK, 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MessageBoxes, WithoutAllocatingShowsAFailureWithoutAnyAllocation)
{
    StandInHost host;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &answerAtOnce, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // Built before counting starts. Its 2000 letters exceed what the box shows, so the cutting is
    // covered by the count as well.
    const std::string text = std::string(2000, 'x') + nonAsciiText;

    allocations = 0;
    countingAllocations = true;
    const int answer = showMessageBoxWithoutAllocating(MessageBoxKind::error, text.c_str());
    countingAllocations = false;
    UnhookWindowsHookEx(hook);

    // Checked first, because a count of zero would also result if no box had opened.
    EXPECT_EQ(answer, IDOK) << "the box was not shown";
    EXPECT_EQ(allocations, 0);

    // The same count sees the allocating entry's conversion.
    hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &answerAtOnce, nullptr, GetCurrentThreadId());
    allocations = 0;
    countingAllocations = true;
    showMessageBox(MessageBoxKind::error, text);
    countingAllocations = false;
    UnhookWindowsHookEx(hook);
    EXPECT_GT(allocations, 0);
}

TEST(MessageBoxes, LastSystemErrorTextIsTheSystemsSentenceWithoutItsLineEnd)
{
    // The function reads the calling thread's last error, so the value is set directly before each
    // call, with nothing between that could change it.
    SetLastError(0);
    EXPECT_EQ(lastSystemErrorText(), L"");
    SetLastError(ERROR_ACCESS_DENIED);
    const std::wstring text = lastSystemErrorText();
    // Stops here on an empty text, since back() below needs at least one character.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
    EXPECT_NE(text.back(), L' ');
}

TEST(MessageBoxes, NoSystemTextWithoutAnError)
{
    SetLastError(0);
    EXPECT_TRUE(lastSystemErrorText().empty());
}

} // namespace
} // namespace quillcast::testing
