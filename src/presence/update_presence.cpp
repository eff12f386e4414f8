/*
 * Turns the editor's current state and the plugin settings into one Discord activity and posts it
 * to the mailbox. Each update starts from a blank activity, so a field that no branch fills keeps
 * its default instead of the previous file's value.
 */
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
    if (config.langImage && !context.fileName.empty()) {
        activity.largeImage = context.language.imageKey;
        expandFormat(context.variables, activity.largeText, config.largeTextFormat);
        // When the language's own key is already "favicon", the small image stays unset, so the
        // same icon is not shown twice.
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
    refreshEditorContext(editorContext_);
    PluginConfig config;
    {
        // The settings are copied under the lock, so the private-file test and the format
        // expansion below run without holding it and see one consistent set.
        const CriticalSectionGuard guard(configLock);
        config = pluginConfig;
    }

    PresenceActivity activity;
    activity.startTime = presenceStart_.load();
    activity.showRepositoryButton = config.buttonRepository;
    const bool hasFile = !editorContext_.fileName.empty();
    // The private branch never expands a format or copies the repository URL, so neither reaches
    // the activity.
    if (config.hideIfPrivate && hasFile && isPrivateFile(editorContext_)) {
        activity.details = privateFileDetails;
        activity.largeText = hostText;
        activity.largeImage = hostImage;
    } else {
        composeImages(activity, editorContext_, config);
        if (config.buttonRepository)
            activity.repositoryUrl = editorContext_.repositoryUrl;
        if (hasFile) {
            if (!config.hideDetails)
                expandFormat(editorContext_.variables, activity.details, config.detailsFormat);
            if (!config.hideState)
                expandFormat(editorContext_.variables, activity.state, config.stateFormat);
        }
    }

    // An update that finds the context unchanged leaves the old time standing, so repeated calls
    // alone do not count as activity.
    if (!editorContext_.unchanged)
        lastActivityTime_.store(currentUnixTime());
    // The refresh worker sends it; this thread never waits for Discord.
    mailbox_.postComposition(activity);
}

} // namespace quillcast
