// A host that unloads the DLL without NPPN_SHUTDOWN, while the presence runs. In its own
// executable: the workers go on running in it afterwards.
#include "plugin_session.h"

#include <gtest/gtest.h>

namespace quillcast::testing {
namespace {

DWORD WINAPI unloadDll(LPVOID session) noexcept
{
    static_cast<PluginSession*>(session)->dll->unload();
    return 0;
}

TEST(Unload, FreeLibraryWithoutTheShutDownReturns)
{
    PluginSession session;
    const std::filesystem::path file = session.scratch.writeFile("work/a.txt", "text\n");
    session.start();
    session.openAtStart(file, 0, 5);
    ASSERT_TRUE(session.waitForActivity([](const nlohmann::json& activity) {
        return activity.is_object() && activity.value("details", "") == "Editing: a.txt";
    }));

    // On a thread of its own, so that a FreeLibrary that never returns fails this test
    // instead of hanging it.
    const KernelHandle unloading(CreateThread(nullptr, 0, unloadDll, &session, 0, nullptr));
    ASSERT_TRUE(unloading);
    EXPECT_EQ(WaitForSingleObject(unloading.get(), StandInDiscord::defaultWaitMs), WAIT_OBJECT_0);
}

} // namespace
} // namespace quillcast::testing
