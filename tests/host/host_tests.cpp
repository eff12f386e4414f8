/*
 * Checks the calls to the editor against StandInHost, which answers from its state and records
 * each message, so a test can check the answer as well as the messages it took. Three rules are
 * covered: sending is refused on a thread that doesn't own the window, text queries double their
 * buffer until the text fits or a limit is reached, and a buffer's path is fetched by asking for
 * its length first.
 */
#include "repeated_text.h"
#include "stand_in_host.h"

#include "host/host.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace quillcast {
namespace {

using testing::HostWindow;
using testing::repeated;
using testing::runOnOtherThread;
using testing::StandInHost;

constexpr char guardText[] = "NppSendMessage cannot be called from a background thread.";

// Returns the exception's text, or an empty string if the call went through, so a missing guard
// fails the comparison with guardText.
template <typename Call> std::string guardFailureOnOtherThread(Call call)
{
    std::string failure;
    // The lambda writes to a local by reference, so the other thread must be done before failure
    // is read below.
    runOnOtherThread([&] {
        try {
            call();
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    });
    return failure;
}

TEST(NppSendMessage, RefusesEveryThreadButTheWindowsOwnerWithoutSending)
{
    StandInHost host;
    // The owner's thread gets its answer first; clearing the messages then lets the final count
    // cover the refused calls alone.
    host.state().line = 8;
    EXPECT_EQ(NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLine), 8);
    host.clearMessages();

    EXPECT_EQ(
        guardFailureOnOtherThread([] { NppSendMessage(hostBinding.npp.nppHandle, msg::getCurrentLine); }),
        guardText);
    EXPECT_EQ(guardFailureOnOtherThread(
                  [] { NppSendMessage(hostBinding.npp.scintillaSecondHandle, msg::sciGetLength); }),
              guardText);
    // The helpers that build on NppSendMessage must let its exception through instead of returning
    // an empty text.
    EXPECT_EQ(guardFailureOnOtherThread([] { getHostPathText(msg::getFileName); }), guardText);
    EXPECT_EQ(guardFailureOnOtherThread([] { getConfigDirectory(); }), guardText);
    EXPECT_EQ(guardFailureOnOtherThread([] { getFullPathFromBufferId(7); }), guardText);
    EXPECT_EQ(host.totalMessageCount(), 0);
}

// The length leaves out the terminator; the capacities are the buffer sizes expected in the
// messages, in order.
struct GrowingBufferCase {
    std::size_t length;
    std::vector<WPARAM> capacities;
};

class GrowingBuffer : public ::testing::TestWithParam<GrowingBufferCase> {};

std::vector<WPARAM> capacitiesSent(const StandInHost& host, UINT message)
{
    std::vector<WPARAM> capacities;
    // The window is checked for each message, also for those the filter then leaves out.
    for (const auto& received : host.messages()) {
        EXPECT_EQ(received.window, HostWindow::main);
        if (received.message == message)
            capacities.push_back(received.wParam);
    }
    return capacities;
}

// The terminator needs room too: 259 characters fit into 260, while 260 characters need a second
// try with 520.
TEST_P(GrowingBuffer, DoublesFrom260UntilTheTextFits)
{
    const GrowingBufferCase& param = GetParam();
    StandInHost host;
    // A non-ASCII text checks the conversion too: one wide character, two UTF-8 bytes.
    host.state().currentDirectory = std::wstring(param.length, L'\u00E9');
    host.state().configDirectory = std::wstring(param.length, L'd');

    EXPECT_EQ(getHostPathText(msg::getCurrentDirectory), repeated("\xC3\xA9", param.length));
    EXPECT_EQ(capacitiesSent(host, msg::getCurrentDirectory), param.capacities);

    EXPECT_EQ(getConfigDirectory(), host.state().configDirectory);
    EXPECT_EQ(capacitiesSent(host, msg::getPluginsConfigDir), param.capacities);
}

// The longest case needs 532480 with its terminator, which is 260 doubled eleven times, and so
// twelve queries.
INSTANTIATE_TEST_SUITE_P(Lengths, GrowingBuffer,
                         ::testing::Values(GrowingBufferCase{0, {260}}, GrowingBufferCase{259, {260}},
                                           GrowingBufferCase{260, {260, 520}},
                                           GrowingBufferCase{1040, {260, 520, 1040, 2080}},
                                           GrowingBufferCase{532479,
                                                             {260, 520, 1040, 2080, 4160, 8320, 16640, 33280,
                                                              66560, 133120, 266240, 532480}}));

TEST(HostText, FailsOutOfMemoryOnceTheBufferWouldPass1048576Characters)
{
    StandInHost host;
    // One character more than the longest case above: the twelfth buffer of 532480 is too small by
    // the terminator, and the next would be 1064960, over the limit. So twelve messages go out
    // before the exception.
    host.state().fileName = std::wstring(532480, L'f');
    host.state().configDirectory = host.state().fileName;
    EXPECT_THROW(getHostPathText(msg::getFileName), std::bad_alloc);
    EXPECT_THROW(getConfigDirectory(), std::bad_alloc);
    EXPECT_EQ(host.messageCount(msg::getFileName), 12);
    EXPECT_EQ(host.messageCount(msg::getPluginsConfigDir), 12);
    EXPECT_EQ(host.messages().back().wParam, 532480u);
}

TEST(HostText, EachQueryAsksForItsOwnTextWhichEndsAtTheFirstNul)
{
    StandInHost host;
    host.state().currentDirectory = L"Z:\\work\\project";
    // The length is given because the constructor would otherwise stop at the NUL: 7 characters,
    // the NUL and 4 more make 12.
    host.state().fileName = std::wstring(L"main.py\0junk", 12);
    host.state().extension = L".py";
    EXPECT_EQ(getHostPathText(msg::getCurrentDirectory), "Z:\\work\\project");
    EXPECT_EQ(getHostPathText(msg::getFileName), "main.py");
    EXPECT_EQ(getHostPathText(msg::getExtPart), ".py");
}

TEST(BufferPath, AsksForTheLengthThenForThePathInABufferOfThatLengthAndItsTerminator)
{
    StandInHost host;
    host.state().bufferPaths[7] = L"Z:\\work\\Caf\u00E9.yaml";
    EXPECT_EQ(getFullPathFromBufferId(7), L"Z:\\work\\Caf\u00E9.yaml");
    // ASSERT, since the two messages are indexed next. A null lParam asks for the length only; the
    // second query passes a buffer.
    ASSERT_EQ(host.messageCount(msg::getFullPathFromBufferId), 2);
    EXPECT_EQ(host.messages()[0].wParam, 7u);
    EXPECT_EQ(host.messages()[0].lParam, 0);
    EXPECT_EQ(host.messages()[1].wParam, 7u);
    EXPECT_NE(host.messages()[1].lParam, 0);
    host.clearMessages();

    // No path was stored for 8, so the first query already settles the empty result.
    EXPECT_EQ(getFullPathFromBufferId(8), L"");
    EXPECT_EQ(host.totalMessageCount(), 1) << "an unknown buffer needs no second query";
}

} // namespace
} // namespace quillcast
