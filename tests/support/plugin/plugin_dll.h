#pragma once

#include "host/host_interface.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillcast::testing {

// Quillcast.dll as Notepad++ sees it: loaded with LoadLibraryW and its six exports
// resolved by name. Unloads the DLL when destroyed (call unload() to do it earlier).
class PluginDll {
public:
    using SetInfo = void (*)(NppData);
    using GetName = const wchar_t* (*)();
    using GetFuncsArray = FuncItem* (*)(int*);
    using BeNotified = void (*)(SCNotification*);
    using MessageProc = BOOL (*)(UINT, WPARAM, LPARAM);
    using IsUnicode = BOOL (*)();

    // The DLL next to the running executable (the build copies it there).
    static std::filesystem::path besideExecutable()
    {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        return std::filesystem::path(path).parent_path() / L"Quillcast.dll";
    }

    explicit PluginDll(const std::filesystem::path& path = besideExecutable())
        : module_(LoadLibraryW(path.c_str()))
    {
        if (!module_)
            throw std::runtime_error("cannot load " + path.string());
        setInfo = resolve<SetInfo>("setInfo");
        getName = resolve<GetName>("getName");
        getFuncsArray = resolve<GetFuncsArray>("getFuncsArray");
        beNotified = resolve<BeNotified>("beNotified");
        messageProc = resolve<MessageProc>("messageProc");
        isUnicode = resolve<IsUnicode>("isUnicode");
    }
    PluginDll(const PluginDll&) = delete;
    PluginDll& operator=(const PluginDll&) = delete;
    ~PluginDll() { unload(); }

    void unload()
    {
        if (module_)
            FreeLibrary(module_);
        module_ = nullptr;
    }

    // Sends one notification with the given code, as the host does; file notifications
    // carry the buffer id in idFrom.
    void notify(UINT code, HWND sender = nullptr, UINT_PTR idFrom = 0)
    {
        SCNotification notification{};
        notification.nmhdr.hwndFrom = sender;
        notification.nmhdr.idFrom = idFrom;
        notification.nmhdr.code = code;
        beNotified(&notification);
    }

    SetInfo setInfo = nullptr;
    GetName getName = nullptr;
    GetFuncsArray getFuncsArray = nullptr;
    BeNotified beNotified = nullptr;
    MessageProc messageProc = nullptr;
    IsUnicode isUnicode = nullptr;

private:
    template <typename Function> Function resolve(const char* name)
    {
        auto* address = GetProcAddress(module_, name);
        if (!address)
            throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    }

    HMODULE module_ = nullptr;
};

} // namespace quillcast::testing
