#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "ui/panels/profiles/profile_wizard_parser.h"

namespace morvalen {

class DataEnvironment;
class S;

// The rules of the profile wizard: it takes the definition's steps, creates a uniquely named
// profile or takes over an edited one (which sections start switched on, what each input shows),
// and writes every change of the name, a switch or an input into the profile at once, announcing
// each with one "profile" change record. GTK-free.
class ProfileWizardModel {
public:
    // An input of a content step, by the step's and the input's positions.
    struct InputRef {
        std::size_t step = 0;
        std::size_t input = 0;
    };

    // profile: the one to edit; none creates one when loading ends.
    ProfileWizardModel(DataEnvironment& environment, std::string profileType, std::shared_ptr<Profile> profile);

    void start() { _mounted = true; }
    void dispose() { _mounted = false; }
    bool mounted() const noexcept { return _mounted; }
    void setRebuild(std::function<void()> rebuild) { _rebuild = std::move(rebuild); }

    // Ends loading with the parser's steps; nothing when the wizard is no longer shown (then no
    // profile is created).
    void load(std::vector<WizardStep> steps);
    bool isLoading() const noexcept { return _isLoading; }
    bool editing() const noexcept { return _editing; }
    const std::string& profileType() const noexcept { return _profileType; }
    const std::shared_ptr<Profile>& profile() const noexcept { return _profile; }
    const std::vector<WizardStep>& steps() const noexcept { return _steps; }
    // Positions of the top steps, in step order.
    std::vector<std::size_t> topSteps() const;
    // Position of the first step whose id is the top step's next; none for a next of -1 or no such step.
    std::optional<std::size_t> contentStep(std::size_t top) const;

    bool sectionEnabled(int id) const;
    // Switches a section and saves.
    void setSectionEnabled(int id, bool enabled);
    // Stores an input's text and saves.
    void setInputValue(InputRef input, std::string value);
    const WizardInput& input(InputRef ref) const { return _steps[ref.step].inputs[ref.input]; }

    // The name field's text; renames the profile (empty: "Unnamed Profile") and saves.
    const std::string& nameText() const noexcept { return _nameText; }
    void onNameChanged(std::string text);

    // Writes every section into the profile and sends the change record.
    void autoSave();

    std::string dialogTitle(const S& texts) const;
    static std::string sectionTitle(const S& texts, const WizardStep& step);
    static std::string inputLabel(const S& texts, const WizardInput& input);
    // The base name, else the base name + " 2", " 3", … whichever no name (trimmed, ignoring
    // case) equals.
    static std::string uniqueName(const std::string& base, const std::vector<std::string>& taken);

private:
    void _createNewProfile();
    void _applyInitialProfile();
    void _broadcast();
    void _rebuildNow();

    DataEnvironment& _environment;
    std::string _profileType;
    std::shared_ptr<Profile> _profile;
    bool _editing;
    bool _mounted = false;
    bool _isLoading = true;
    std::vector<WizardStep> _steps;
    std::map<int, bool> _sectionEnabled;
    std::string _nameText;
    std::function<void()> _rebuild;
};

}  // namespace morvalen
