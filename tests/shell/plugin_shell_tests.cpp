#include "message_box_watcher.h"
#include "stand_in_host.h"

#include "host/host.h"
#include "plugin/plugin_shell.h"
#include "presence/pending_error.h"

#include <gtest/gtest.h>

namespace quillcast::testing {
namespace {

void notifyShell(UINT code)
{
    SCNotification notification{};
    notification.nmhdr.code = code;
    pluginBeNotified(notification);
}

TEST(PluginShell, ShowsTheLastPostedWorkerErrorOnceAtTheNextNotification)
{
    StandInHost host;
    MessageBoxWatcher boxes;

    postError("first failure");
    postError("second failure");
    notifyShell(0xFFFFFF00u); // a code the plug-in ignores still shows the waiting error
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast Error");
    EXPECT_EQ(boxes.shown()[0].text, "second failure");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
    EXPECT_EQ(host.totalMessageCount(), 0) << "an ignored code asks the host nothing";

    notifyShell(0xFFFFFF00u);
    postError("");
    notifyShell(0xFFFFFF00u);
    EXPECT_EQ(boxes.shown().size(), 1u) << "the slot is empty after showing, and an empty text raises no box";
}

TEST(PluginShell, OptionsWithoutTheDialogTemplateShowsTheSystemsReason)
{
    StandInHost host;
    MessageBoxWatcher boxes;
    // This executable holds no dialog 107, so DialogBoxParamW fails with -1.
    const HINSTANCE previousModule = hostBinding.module;
    hostBinding.module = GetModuleHandleW(nullptr);
    openOptionsDialog();
    hostBinding.module = previousModule;

    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string prefix = "An error has occurred in the plugin. Reason:\n\n";
    EXPECT_EQ(boxes.shown()[0].text.rfind(prefix, 0), 0u) << boxes.shown()[0].text;
    EXPECT_GT(boxes.shown()[0].text.size(), prefix.size());
    EXPECT_EQ(boxes.shown()[0].caption, "Quillcast");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBoxIcon::error);
    EXPECT_EQ(boxes.shown()[0].owner, host.mainWindow());
}

} // namespace
} // namespace quillcast::testing
