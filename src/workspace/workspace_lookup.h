#pragma once

#include "workspace/file_system.h"

#include <string>
#include <vector>

namespace quillcast {

struct FileLookup {
    // The root folder's name; the directory's last component (lastPathComponent) when there
    // is no root.
    std::string workspaceName;
    // The folder whose name that is, spelt as the directory spells it: what "Hide this
    // workspace" hides.
    std::string workspaceFolder;
    // The "View Repository" address, empty when there is none or wantUrl is false.
    std::string repositoryUrl;
    // git would ignore the file (only computed when wantPrivate).
    bool privateFile = false;
    // A source of the private test was not read in full (EntryKind::unknown, a read that
    // failed, a file over its size limit, a line over maxIgnoreLineBytes): the caller then
    // treats the file as private.
    bool privateTestFailed = false;
    // What HEAD names: the branch, or the detached commit's short hash; empty outside a
    // repository or when HEAD could not be read.
    std::string branch;
    // Origin has the branch as a remote-tracking ref (only asked when wantLink).
    bool branchOnRemote = false;
    // The file's path below the workspace folder, "/" between the names; empty for no file.
    std::string pathInWorkspace;
    // The directory lies in one of the hidden folders given, once 8.3 short names on either
    // side are read as their long names; also when a short name could not be read.
    bool inHiddenWorkspace = false;
};

// What the presence needs to know of the file's workspace, read anew at every call.
// Inside a git repository (the nearest ".git" above, a directory or a file) the workspace is
// the repository; outside one it is the nearest directory holding a ".gitignore". The
// private test follows git: info/exclude, then every .gitignore from the root down to the
// file's directory, with core.ignoreCase; outside a repository, without case. directory: as
// the editor gives it, with no trailing backslash; empty for an unsaved buffer, and then
// nothing is looked up. fileName: the bare name. hiddenFolders: the hidden folders that only
// long names can match the directory with; only paths holding a "~" are asked about. In a
// repository HEAD is read every time; wantLink also asks whether origin has the branch.
// Throws only when memory runs out; file-system failures are results.
FileLookup lookUpFile(const FileSystem& fileSystem, const std::string& directory, const std::string& fileName,
                      bool wantUrl, bool wantPrivate, const std::vector<std::string>& hiddenFolders = {},
                      bool wantLink = false);

// The text after the last "\" or "/" when the text holds a "\"; otherwise the text itself.
std::string lastPathComponent(const std::string& text);

} // namespace quillcast
