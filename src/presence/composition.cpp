/*
 * Turns an editor snapshot, the settings and a file lookup into the activity to show. questionOf
 * comes first and asks the lookup only for what the settings need; composeActivity then takes the
 * answer. It decides on hiding before it expands any format, and fills the variables before the
 * pictures, texts and buttons that use them. Buttons that would be refused are dropped one by one,
 * with a reason for the caller that wants it.
 */
#include "presence/composition.h"

#include "config/hidden_workspaces.h"
#include "editor/format_variables.h"
#include "util/unicode.h"
#include "workspace/forge_links.h"

#include <optional>
#include <string_view>

namespace quillcast {
namespace {

constexpr const char* privateFileDetails = "Private File";
constexpr const char* hostImage = "favicon";
constexpr const char* hostText = "Notepad++";

// Discord's limits for a button, which it refuses the whole activity over.
constexpr std::size_t longestButtonLabel = 32;
constexpr std::size_t longestButtonUrl = 512;
// Room to tell an address over the limit from one cut at it.
constexpr std::size_t buttonUrlExpansionBytes = 2 * longestButtonUrl;

// Each picture by its address under the base when there is one, by its key otherwise.
class Pictures {
public:
    // The base is worked out once, so that all pictures of one activity share it.
    explicit Pictures(const PluginConfig& config) : base_(pictureBaseAddress(config).address) {}

    [[nodiscard]] std::string of(std::string_view key) const
    {
        return base_ ? pictureAddress(*base_, key) : std::string(key);
    }

private:
    std::optional<std::string> base_;
};

StatusDisplay statusDisplayOf(StatusDisplayChoice choice) noexcept
{
    // There is no default label, so a compiler can warn about a choice added later; a value
    // outside the three still ends as the name.
    switch (choice) {
    case StatusDisplayChoice::details:
        return StatusDisplay::details;
    case StatusDisplayChoice::state:
        return StatusDisplay::state;
    case StatusDisplayChoice::name:
        break;
    }
    return StatusDisplay::name;
}

void composeImages(PresenceActivity& activity, const EditorSnapshot& editor, const FormatVariables& variables,
                   const PluginConfig& config, const Pictures& pictures)
{
    // Without a file, or with language pictures off, the host's picture is the large one and the
    // small one stays unset.
    if (config.langImage && !editor.fileName.empty()) {
        activity.largeImage = pictures.of(editor.language.imageKey);
        expandFormat(variables, activity.largeText, configText(config.largeTextFormat));
        // When the language's picture is the host's own, a small copy beside it would show the
        // same picture twice.
        if (editor.language.imageKey != hostImage) {
            activity.smallImage = pictures.of(hostImage);
            activity.smallText = hostText;
        }
    } else {
        activity.largeImage = pictures.of(hostImage);
        activity.largeText = hostText;
    }
}

// Searches the formats as written, whatever the hide settings say: a variable in the details
// format counts even with hideDetails on. That may ask the lookup for more than is shown, but
// never for too little.
bool mentions(const PluginConfig& config, std::string_view variable)
{
    const auto in = [variable](std::string_view format) {
        return format.find(variable) != std::string_view::npos;
    };
    if (in(configText(config.detailsFormat)) || in(configText(config.stateFormat)) ||
        in(configText(config.largeTextFormat)))
        return true;
    for (const ConfigButton& button : config.buttons) {
        if (in(button.label) || in(button.url))
            return true;
    }
    return false;
}

// Why Discord would refuse the button; null when it takes it.
const char* buttonProblem(const ActivityButton& button)
{
    // The length is taken in UTF-16 units after trimming: a label of blanks counts as empty, and a
    // character outside the basic plane counts as two.
    const std::size_t labelLength = utf16Length(trimBlanks(toValidUtf8(button.label)));
    if (labelLength == 0)
        return "its label is empty";
    if (labelLength > longestButtonLabel)
        return "its label is longer than 32 characters";
    // Tested without a limit first, so that an address that is merely too long gets its own reason
    // below instead of being called malformed.
    if (!webAddress(button.url, std::string_view::npos))
        return "its address is not an absolute http or https address";
    if (!webAddress(button.url, longestButtonUrl))
        return "its address is longer than 512 characters";
    return nullptr;
}

std::string leftOutButtonText(const ConfigButton& button, std::size_t index, const char* problem)
{
    // A button without a line number in the file is named by its position, index 0 being the
    // first.
    const std::string which =
        button.line > 0 ? "The button on line " + std::to_string(button.line) + " of Quillcast.yaml"
                        : std::string(index == 0 ? "The first" : "The second") + " button of the settings";
    return which + " is left out: " + problem + ".";
}

void composeButtons(PresenceActivity& activity, const FormatVariables& variables, const PluginConfig& config,
                    std::vector<std::string>* leftOut)
{
    for (std::size_t index = 0; index < config.buttons.size(); ++index) {
        const ConfigButton& entry = config.buttons[index];
        ActivityButton button;
        expandFormat(variables, button.label, entry.label);
        // The larger bound lets an address that expands to 600 characters arrive too long and be
        // refused. Cut at 512, it could pass as valid and lead to the wrong page.
        expandFormat(variables, button.url, entry.url, buttonUrlExpansionBytes);
        if (const char* problem = buttonProblem(button)) {
            // Without a list the button is dropped silently.
            if (leftOut != nullptr)
                leftOut->push_back(leftOutButtonText(entry, index, problem));
            continue;
        }
        activity.buttons.push_back(std::move(button));
    }
}

// The variables only the lookup can fill in.
void setWorkspaceVariables(FormatVariables& variables, const FileLookup& lookup)
{
    const auto set = [&variables](FormatSlot slot, std::string value) {
        variables[slotIndex(slot)].value = std::move(value);
    };
    set(FormatSlot::workspace, lookup.workspaceName);
    set(FormatSlot::branch, lookup.branch);
    set(FormatSlot::path, lookup.pathInWorkspace);
    RepositoryName repository = repositoryNameOf(lookup.repositoryUrl);
    // Without a repository name the workspace's name stands in for it, and the owner is emptied so
    // that no value from the snapshot remains.
    if (repository.name.empty()) {
        set(FormatSlot::repo, lookup.workspaceName);
        set(FormatSlot::owner, {});
    } else {
        set(FormatSlot::repo, std::move(repository.name));
        set(FormatSlot::owner, std::move(repository.owner));
    }
}

} // namespace

WorkspaceQuestion questionOf(const CompositionRequest& request)
{
    const PluginConfig& config = request.config;
    // The repository's address is wanted not only for the button and the file link: the repo and
    // owner variables are parsed from it too.
    return {
        .directory = request.editor.directory,
        .fileName = request.editor.fileName,
        .wantUrl = config.buttonRepository || config.linkFile || mentions(config, "%(repo)") ||
                   mentions(config, "%(owner)"),
        .wantPrivate = config.hideIfPrivate,
        .wantLink = config.linkFile,
        .hiddenWorkspaces = foldersNeedingLongNames(request.editor.directory, config.hiddenWorkspaces),
    };
}

// leftOutButtons may be null. Texts are appended to what it holds, and a hidden file adds none.
PresenceActivity composeActivity(const CompositionRequest& request, const FileLookup& lookup,
                                 std::vector<std::string>* leftOutButtons)
{
    const EditorSnapshot& editor = request.editor;
    const PluginConfig& config = request.config;
    const Pictures pictures(config);
    PresenceActivity activity;
    activity.showRepositoryButton = config.buttonRepository;
    activity.statusDisplay = statusDisplayOf(config.statusDisplay);
    const bool hasFile = !editor.fileName.empty();
    // A privacy test that failed counts as private, so doubt hides the file.
    const bool privateByRules = config.hideIfPrivate && (lookup.privateFile || lookup.privateTestFailed);
    // Either source is enough. The direct check needs nothing from the lookup, so a directory it
    // finds on the list is hidden even when the lookup is empty.
    const bool hidden =
        lookup.inHiddenWorkspace || isInHiddenWorkspace(editor.directory, config.hiddenWorkspaces);
    // Nothing that names the file's place goes out: no branch, repository, path, link or button.
    if (hasFile && (privateByRules || hidden)) {
        activity.details = privateFileDetails;
        activity.largeText = hostText;
        activity.largeImage = pictures.of(hostImage);
        // Leaves before the variables are filled; the state, the small picture and the
        // repository's address keep their initial values.
        return activity;
    }
    // A copy, because the request is const and the lookup's values go on top of the snapshot's.
    FormatVariables variables = editor.variables;
    setWorkspaceVariables(variables, lookup);
    composeImages(activity, editor, variables, config, pictures);
    // With the repository button off, the large picture gets no link either.
    if (config.buttonRepository && !lookup.repositoryUrl.empty()) {
        activity.repositoryUrl = lookup.repositoryUrl;
        activity.largeUrl = lookup.repositoryUrl;
    }
    // Without a file the details and state stay unset, but the buttons below are composed all the
    // same.
    if (hasFile) {
        if (!config.hideDetails)
            expandFormat(variables, activity.details, configText(config.detailsFormat));
        if (!config.hideState)
            expandFormat(variables, activity.state, configText(config.stateFormat));
        // Only a branch origin has: a page of a branch never pushed would not be found.
        if (config.linkFile && lookup.branchOnRemote)
            activity.detailsUrl = forgeFileUrl(lookup.repositoryUrl, lookup.branch, lookup.pathInWorkspace);
    }
    composeButtons(activity, variables, config, leftOutButtons);
    return activity;
}

} // namespace quillcast
