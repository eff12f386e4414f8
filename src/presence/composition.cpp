#include "presence/composition.h"

#include "config/hidden_workspaces.h"
#include "editor/format_variables.h"

namespace quillcast {
namespace {

constexpr const char* privateFileDetails = "Private File";
constexpr const char* hostImage = "favicon";
constexpr const char* hostText = "Notepad++";

void composeImages(PresenceActivity& activity, const EditorSnapshot& editor, const FormatVariables& variables,
                   const PluginConfig& config)
{
    if (config.langImage && !editor.fileName.empty()) {
        activity.largeImage = editor.language.imageKey;
        expandFormat(variables, activity.largeText, config.largeTextFormat);
        if (editor.language.imageKey != hostImage) {
            activity.smallImage = hostImage;
            activity.smallText = hostText;
        }
    } else {
        activity.largeImage = hostImage;
        activity.largeText = hostText;
    }
}

} // namespace

WorkspaceQuestion questionOf(const CompositionRequest& request)
{
    return {request.editor.directory, request.editor.fileName, request.config.buttonRepository,
            request.config.hideIfPrivate,
            foldersNeedingLongNames(request.editor.directory, request.config.hiddenWorkspaces)};
}

PresenceActivity composeActivity(const CompositionRequest& request, const FileLookup& lookup)
{
    const EditorSnapshot& editor = request.editor;
    const PluginConfig& config = request.config;
    PresenceActivity activity;
    activity.showRepositoryButton = config.buttonRepository;
    const bool hasFile = !editor.fileName.empty();
    const bool privateByRules = config.hideIfPrivate && (lookup.privateFile || lookup.privateTestFailed);
    const bool hidden =
        lookup.inHiddenWorkspace || isInHiddenWorkspace(editor.directory, config.hiddenWorkspaces);
    if (hasFile && (privateByRules || hidden)) {
        activity.details = privateFileDetails;
        activity.largeText = hostText;
        activity.largeImage = hostImage;
        return activity;
    }
    FormatVariables variables = editor.variables;
    variables[slotIndex(FormatSlot::workspace)].value = lookup.workspaceName;
    composeImages(activity, editor, variables, config);
    if (config.buttonRepository)
        activity.repositoryUrl = lookup.repositoryUrl;
    if (hasFile) {
        if (!config.hideDetails)
            expandFormat(variables, activity.details, config.detailsFormat);
        if (!config.hideState)
            expandFormat(variables, activity.state, config.stateFormat);
    }
    return activity;
}

} // namespace quillcast
