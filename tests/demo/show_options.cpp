#include "plugin_session.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

// Opens the real settings dialog through the DLL's "Options" command, as the editor's
// menu does, and keeps it open until it is closed; used to take the README's picture.
int main()
{
    try {
        // The editor has the common controls (SysLink, tooltips) ready before plug-ins load.
        INITCOMMONCONTROLSEX controls{sizeof(controls),
                                      ICC_LINK_CLASS | ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);

        quillcast::testing::PluginSession session;
        session.writeConfig(
            "detailsFormat: \"Editing: %(file)\"\nstateFormat: \"Line %(line) of %(line_count)\"\n"
            "buttonRepository: true\nhideIfPrivate: true\nlinkFile: true\n");
        session.start();
        int count = 0;
        quillcast::FuncItem* items = session.dll->getFuncsArray(&count);
        const quillcast::FuncItem* options =
            std::find_if(items, items + count, [](const quillcast::FuncItem& item) {
                return std::wcscmp(item.itemName, L"Options") == 0;
            });
        if (options == items + count)
            throw std::runtime_error("the menu has no Options command");
        options->pFunc();
        session.shutdown();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot show the dialog: %s\n", error.what());
        return 1;
    }
}
