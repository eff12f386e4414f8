/*
 * Loads the button's bitmap and its two icons under owning pointers, and gives up that ownership
 * only when all three are there, so an early return or a partial failure leaks nothing.
 */
#include "ui/toolbar_icons.h"

#include "ui/resource_ids.h"

#include <memory>
#include <type_traits>

namespace quillcast {
namespace {

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const noexcept { DeleteObject(bitmap); }
};

// The icons are loaded without LR_SHARED, so each is a private copy that DestroyIcon must free.
struct IconDeleter {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};

using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

OwnedIcon loadIcon(HINSTANCE module, int id)
{
    // The small-icon width serves for both sides, as the icons are square.
    const int size = GetSystemMetrics(SM_CXSMICON);
    return OwnedIcon(static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

} // namespace

std::optional<ToolbarIconsWithDarkMode> loadToolbarIcons(HINSTANCE module)
{
    // The bitmap's light grey becomes the toolbar's face colour.
    OwnedBitmap bitmap(static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(IDB_TOOLBAR), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS)));
    OwnedIcon light = loadIcon(module, IDI_TOOLBAR_LIGHT);
    OwnedIcon dark = loadIcon(module, IDI_TOOLBAR_DARK);
    if (!bitmap || !light || !dark)
        return std::nullopt;
    // After release the deleters no longer run, and the handles belong to whoever receives the
    // result.
    return ToolbarIconsWithDarkMode{bitmap.release(), light.release(), dark.release()};
}

} // namespace quillcast
