// The toolbar button's pictures, loaded from the built Quillcast.dll and handed to the
// stand-in host as the plug-in registers its button.
#include "stand_in_host.h"

#include "host/host.h"
#include "ui/toolbar_icons.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace quillcast {
namespace {

using testing::StandInHost;
using testing::ToolbarRegistration;

const wchar_t dllPath[] = L"" QUILLCAST_DLL_PATH;

class DllResources : public ::testing::Test {
protected:
    DllResources()
        : module_(LoadLibraryExW(dllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~DllResources() override
    {
        if (module_)
            FreeLibrary(module_);
    }

    HMODULE module_;
};

SIZE iconSize(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {};
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof(mask), &mask);
    if (info.hbmColor != nullptr)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Without a colour bitmap the mask holds the AND and XOR halves one above the other.
    return {mask.bmWidth, info.hbmColor != nullptr ? mask.bmHeight : mask.bmHeight / 2};
}

TEST_F(DllResources, GiveTheHostABitmapAndTwoIconsOfTheirKinds)
{
    ASSERT_NE(module_, nullptr);
    StandInHost host;
    std::optional<ToolbarIconsWithDarkMode> icons = loadToolbarIcons(module_);
    ASSERT_TRUE(icons.has_value());

    BITMAP bitmap{};
    ASSERT_EQ(GetObjectW(icons->hToolbarBmp, sizeof(bitmap), &bitmap), static_cast<int>(sizeof(bitmap)));
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 16);
    const LONG small = GetSystemMetrics(SM_CXSMICON);
    for (HICON icon : {icons->hToolbarIcon, icons->hToolbarIconDarkMode}) {
        const SIZE size = iconSize(icon);
        EXPECT_EQ(size.cx, small);
        EXPECT_EQ(size.cy, small);
    }
    EXPECT_NE(icons->hToolbarIcon, icons->hToolbarIconDarkMode);

    NppSendMessage(host.mainWindow(), msg::addToolbarIconForDarkMode, 22001,
                   reinterpret_cast<LPARAM>(&*icons));
    ASSERT_EQ(host.toolbarRegistrations().size(), 1u);
    const ToolbarRegistration& button = host.toolbarRegistrations()[0];
    EXPECT_EQ(button.commandId, 22001);
    EXPECT_TRUE(button.bitmapValid);
    EXPECT_TRUE(button.iconValid);
    EXPECT_TRUE(button.darkIconValid);

    DeleteObject(icons->hToolbarBmp);
    DestroyIcon(icons->hToolbarIcon);
    DestroyIcon(icons->hToolbarIconDarkMode);
}

TEST(ToolbarIcons, AModuleWithoutThePicturesGivesNone)
{
    // This test executable carries no resources of the plug-in.
    EXPECT_FALSE(loadToolbarIcons(GetModuleHandleW(nullptr)).has_value());
}

} // namespace
} // namespace quillcast
