/*
 * Keeps the DLL's own module handle, which dialogs and icons need later.
 */
#include "host/host.h"

BOOL APIENTRY DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
        quillcast::hostBinding.module = instance;
    return TRUE;
}
