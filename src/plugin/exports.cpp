#include "plugin/plugin_shell.h"

// The six functions Notepad++ looks up by name. Nothing thrown may reach the host.

using quillcast::FuncItem;
using quillcast::NppData;
using quillcast::SCNotification;

extern "C" __declspec(dllexport) void setInfo(NppData data)
{
    try {
        quillcast::pluginSetInfo(data);
    } catch (...) {
        // The shell shows its own failures; one raised while showing them (memory
        // exhausted) is dropped so that the editor keeps running.
    }
}

extern "C" __declspec(dllexport) const wchar_t* getName()
{
    return quillcast::pluginName;
}

extern "C" __declspec(dllexport) FuncItem* getFuncsArray(int* count)
{
    if (count)
        *count = quillcast::menuItemCount;
    return quillcast::pluginMenu();
}

extern "C" __declspec(dllexport) void beNotified(SCNotification* notification)
{
    if (!notification)
        return;
    try {
        quillcast::pluginBeNotified(*notification);
    } catch (...) {
        // As in setInfo: dropped so that the editor keeps running.
    }
}

extern "C" __declspec(dllexport) BOOL messageProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL isUnicode()
{
    return TRUE;
}
