#include "presence/presence_engine.h"

#include "config/plugin_config.h"
#include "editor/format_variables.h"
#include "util/unix_time.h"

namespace quillcast {

namespace {

constexpr const char* privateFileDetails = "Private File";
constexpr const char* hostImage = "favicon";
constexpr const char* hostText = "Notepad++";

void composeImages(PresenceActivity& activity, const EditorContext& context, const PluginConfig& config)
{
    activity.largeImage.clear();
    activity.largeText.clear();
    activity.smallImage.clear();
    activity.smallText.clear();
    if (config.langImage && !context.fileName.empty()) {
        activity.largeImage = context.language.imageKey;
        expandFormat(context.variables, activity.largeText, config.largeTextFormat);
        if (context.language.imageKey != hostImage) {
            activity.smallImage = hostImage;
            activity.smallText = hostText;
        }
    } else {
        activity.largeImage = hostImage;
        activity.largeText = hostText;
    }
}

} // namespace

void PresenceEngine::updatePresence()
{
    refreshEditorContext(editorContext);
    PluginConfig config;
    {
        CriticalSectionGuard guard(configLock);
        config = pluginConfig;
    }

    // startTime belongs to the refresh worker and is left alone here.
    PresenceActivity& activity = composedActivity;
    activity.showRepositoryButton = config.buttonRepository;
    activity.repositoryUrl.clear();
    activity.state.clear();
    activity.details.clear();
    const bool hasFile = !editorContext.fileName.empty();
    if (config.hideIfPrivate && hasFile && isPrivateFile(editorContext)) {
        activity.details = privateFileDetails;
        activity.smallImage.clear();
        activity.smallText.clear();
        activity.largeText = hostText;
        activity.largeImage = hostImage;
    } else {
        composeImages(activity, editorContext, config);
        if (config.buttonRepository)
            activity.repositoryUrl = editorContext.repositoryUrl;
        if (hasFile) {
            if (!config.hideDetails)
                expandFormat(editorContext.variables, activity.details, config.detailsFormat);
            if (!config.hideState)
                expandFormat(editorContext.variables, activity.state, config.stateFormat);
        }
    }

    PresenceActivity snapshot;
    {
        CriticalSectionGuard guard(startTimeLock);
        snapshot = composedActivity;
    }
    bool changed = false;
    {
        CriticalSectionGuard guard(sharedActivityLock);
        if (snapshot != sharedActivity) {
            sharedActivity = snapshot;
            sharedActivityNew = true;
            // The user is back: the new composition replaces the idle presence.
            idleRequest.reset();
            changed = true;
        }
    }
    if (!editorContext.unchanged)
        client.lastActivityTime.store(currentUnixTime());
    // The refresh worker sends it; this thread never waits for Discord.
    if (changed)
        SetEvent(wakeEvent.get());
}

} // namespace quillcast
