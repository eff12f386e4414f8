#pragma once

#include <windows.h>

// Our own declarations of the records and numbers that Notepad++ and Scintilla use
// to talk to a plug-in.
namespace quillcast {

struct NppData {
    HWND nppHandle;
    HWND scintillaMainHandle;
    HWND scintillaSecondHandle;
};

struct ShortcutKey {
    bool isCtrl;
    bool isAlt;
    bool isShift;
    UCHAR key;
};

using PluginCommand = void (*)();

inline constexpr int menuItemNameLength = 64;

struct FuncItem {
    wchar_t itemName[menuItemNameLength];
    PluginCommand pFunc;
    int cmdID;
    bool init2Check;
    ShortcutKey* pShKey;
};

// Scintilla's notification record, which the host passes on to plug-ins. Its own
// notifications fill the header alone; the plug-in reads updated only for SCN_UPDATEUI.
struct SCNotification {
    NMHDR nmhdr;
    INT_PTR position;
    int ch;
    int modifiers;
    int modificationType;
    const char* text;
    INT_PTR length;
    INT_PTR linesAdded;
    int message;
    UINT_PTR wParam;
    LONG_PTR lParam;
    INT_PTR line;
    int foldLevelNow;
    int foldLevelPrev;
    int margin;
    int listType;
    int x;
    int y;
    int token;
    INT_PTR annotationLinesAdded;
    int updated; // SCN_UPDATEUI: the update flags below
    int listCompletionMethod;
    int characterSource;
};

// What an SCN_UPDATEUI reports as changed (SC_UPDATE_*).
namespace updateFlag {
inline constexpr int content = 0x1;
inline constexpr int selection = 0x2;
inline constexpr int verticalScroll = 0x4;
inline constexpr int horizontalScroll = 0x8;
} // namespace updateFlag

// A toolbar button's pictures: the bitmap for the standard icon set, the icons for the
// Fluent light and dark sets. The host wants all three.
struct ToolbarIconsWithDarkMode {
    HBITMAP hToolbarBmp;
    HICON hToolbarIcon;
    HICON hToolbarIconDarkMode;
};

namespace msg {
inline constexpr UINT getCurrentScintilla = 2028; // NPPM_GETCURRENTSCINTILLA
inline constexpr UINT getCurrentLangType = 2029;  // NPPM_GETCURRENTLANGTYPE
// wParam a command's cmdID, lParam TRUE or FALSE: checks the menu item and the toolbar
// button of that command alike.
inline constexpr UINT setMenuItemCheck = 2064;    // NPPM_SETMENUITEMCHECK
inline constexpr UINT getPluginsConfigDir = 2070; // NPPM_GETPLUGINSCONFIGDIR
inline constexpr UINT doOpen = 2101;              // NPPM_DOOPEN
inline constexpr UINT getCurrentDirectory = 4026; // NPPM_GETCURRENTDIRECTORY
inline constexpr UINT getFileName = 4027;         // NPPM_GETFILENAME
inline constexpr UINT getExtPart = 4029;          // NPPM_GETEXTPART
inline constexpr UINT getCurrentLine = 4032;      // NPPM_GETCURRENTLINE
inline constexpr UINT getCurrentColumn = 4033;    // NPPM_GETCURRENTCOLUMN
inline constexpr UINT sciGetLength = 2006;        // SCI_GETLENGTH
inline constexpr UINT sciGetCurrentPos = 2008;    // SCI_GETCURRENTPOS
inline constexpr UINT sciGetLineCount = 2154;     // SCI_GETLINECOUNT

// Turns the buffer id that file notifications carry into the file's path.
inline constexpr UINT getFullPathFromBufferId = 2082; // NPPM_GETFULLPATHFROMBUFFERID

// wParam a command's cmdID, lParam a ToolbarIconsWithDarkMode; sent at NPPN_TBMODIFICATION.
inline constexpr UINT addToolbarIconForDarkMode = 2125; // NPPM_ADDTOOLBARICON_FORDARKMODE
} // namespace msg

// Since Notepad++ 8.5.4 the editor themes a plug-in's dialog on request; older editors
// answer 0 and leave it as it is.
namespace darkMode {
inline constexpr UINT subclassAndTheme = 2136;       // NPPM_DARKMODESUBCLASSANDTHEME
inline constexpr WPARAM initialTheming = 0x0000000B; // NppDarkMode::dmfInit, for WM_INITDIALOG
inline constexpr WPARAM changedTheming = 0x0000000C; // NppDarkMode::dmfHandleChange, after 1027
} // namespace darkMode

namespace notify {
inline constexpr UINT ready = 1001;               // NPPN_READY
inline constexpr UINT toolbarModification = 1002; // NPPN_TBMODIFICATION
inline constexpr UINT fileBeforeSave = 1007;      // NPPN_FILEBEFORESAVE
inline constexpr UINT fileSaved = 1008;           // NPPN_FILESAVED
inline constexpr UINT shutdown = 1009;            // NPPN_SHUTDOWN
inline constexpr UINT bufferActivated = 1010;     // NPPN_BUFFERACTIVATED
inline constexpr UINT langChanged = 1011;         // NPPN_LANGCHANGED
inline constexpr UINT beforeShutdown = 1019;      // NPPN_BEFORESHUTDOWN
inline constexpr UINT cancelShutdown = 1020;      // NPPN_CANCELSHUTDOWN
inline constexpr UINT fileRenamed = 1023;         // NPPN_FILERENAMED
inline constexpr UINT darkModeChanged = 1027;     // NPPN_DARKMODECHANGED
inline constexpr UINT updateUi = 2007;            // SCN_UPDATEUI
} // namespace notify

} // namespace quillcast
