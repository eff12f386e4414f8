#pragma once

#include "host/host_interface.h"

#include <string>

// The one door to the host: every host and Scintilla message goes through here.
namespace quillcast {

struct HostBinding {
    NppData npp{};
    HINSTANCE module = nullptr;
};

extern HostBinding hostBinding;

// Throws a UserFacingError (a std::runtime_error) when called from a thread that does not
// own the window.
LRESULT NppSendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Text queries with a growing buffer; std::bad_alloc beyond 1,048,576 characters.
std::string getHostPathText(UINT message);
std::wstring getConfigDirectory();

// The full path of one of the editor's buffers (the idFrom of a file notification); empty
// for a buffer the host does not know.
std::wstring getFullPathFromBufferId(UINT_PTR bufferId);

} // namespace quillcast
