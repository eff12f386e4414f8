#pragma once

#include "config/plugin_config.h"
#include "discord/presence_activity.h"
#include "editor/editor_snapshot.h"
#include "presence/workspace_resolver.h"
#include "workspace/workspace_lookup.h"

#include <string>
#include <vector>

namespace quillcast {

// What the editor's thread hands over for one composition: the editor's state and the
// settings in force, both as they were then.
struct CompositionRequest {
    EditorSnapshot editor;
    PluginConfig config{};

    friend bool operator==(const CompositionRequest& a, const CompositionRequest& b) noexcept
    {
        return a.editor == b.editor && sameSettings(a.config, b.config);
    }
};

// What the workspace lookup must answer for the request.
WorkspaceQuestion questionOf(const CompositionRequest& request);

// The activity the request shows once its lookup has answered. A private test that failed
// counts as private: a file is never shown by its name when that cannot be ruled out. A
// file in a hidden workspace shows as private whatever hideIfPrivate says: by the text of the
// paths, or by the lookup once it has read the short names in them. A private file carries
// nothing of its workspace: no branch, repository, path, link or button. Each of the user's
// buttons that Discord would refuse once expanded is left out, with a text for the user in
// leftOutButtons.
PresenceActivity composeActivity(const CompositionRequest& request, const FileLookup& lookup,
                                 std::vector<std::string>* leftOutButtons = nullptr);

} // namespace quillcast
