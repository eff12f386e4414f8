#pragma once

#include "host/host_interface.h"

// What the plug-in's exports do; the exports themselves only forward here and keep
// every exception inside the DLL.
namespace quillcast {

inline constexpr int menuItemCount = 7;
inline constexpr wchar_t pluginName[] = L"Quillcast";

void pluginSetInfo(const NppData& data);
FuncItem* pluginMenu();
void pluginBeNotified(const SCNotification& notification);

void togglePresence();
void toggleHiddenWorkspace();
void openOptionsDialog();
void editConfigurationFile();
void showAboutBox();

} // namespace quillcast
