#pragma once

#include <string>
#include <string_view>

// Paths compared as Windows resolves them, on their text alone: the editor's thread asks, so
// nothing here touches the file system or the process's current directory. Texts are UTF-8.
namespace quillcast {

// The path made full by the system's own rules ("." and "..", trailing dots and blanks,
// either separator, runs of them) once a "\\?\" or "\\.\" prefix before a drive or "UNC" is
// taken off, with no separator at the end. Empty when the path is not absolute (a drive
// and a separator, or a "\\server" root): it would depend on the current directory.
std::wstring fullPathOf(std::string_view path);

// Whether directory is folder or lies inside it at any depth, both as fullPathOf gives them,
// without regard to case. An empty folder holds nothing.
bool fullPathIsWithin(std::wstring_view directory, std::wstring_view folder) noexcept;

// The same on texts: "C:\a" holds "C:\A\b" but not "C:\ab".
bool pathIsWithin(std::string_view directory, std::string_view folder);

// An 8.3 short name ("PROGRA~1") always holds a "~": a path without one is compared on its
// text alone, and only one with it may name a folder that only the file system can tell.
bool mayHoldShortName(std::string_view path) noexcept;

} // namespace quillcast
