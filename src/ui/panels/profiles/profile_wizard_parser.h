#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// libxml2's element node.
struct _xmlNode;

namespace morvalen {

// One input of a wizard step: the profile item (by class name) or the profile field it edits.
struct WizardInput {
    std::optional<std::string> target;
    std::optional<std::string> field;
    // 0 integer, 1 time, 2 boolean, -1 text.
    int type = -1;
    // Shown in an integer input's hint; -1 when not given.
    int min = -1;
    std::optional<std::string> value;
    std::optional<std::string> text;
};

// One step of the wizard definition: a section of the form when top, else the content a section
// names by next.
struct WizardStep {
    int id = -1;
    std::optional<std::string> text;
    bool top = false;
    int next = -1;
    std::vector<WizardInput> inputs;
};

// Reads the wizard definition for one profile type ("ProfessorProfile" or "LectureProfile") from
// the XML asset and turns it into steps: wizard elements of another class are skipped, an input
// belongs to the step whose id was read last. Never throws; faults become log lines and leave the
// steps read so far.
class ProfileWizardParser {
public:
    // Under the program's assets directory.
    static constexpr std::string_view assetPath = "xml/ProfilesWizard.xml";
    // A definition larger than this is refused unread.
    static constexpr std::size_t maxAssetBytes = 1024 * 1024;

    explicit ProfileWizardParser(std::string wizardClass);

    // Reads the asset under the assets directory and handles it; the steps delivered.
    std::vector<WizardStep> go(const std::string& assetsDirectory);
    // Handles a definition given as text; the steps delivered.
    std::vector<WizardStep> parse(std::string_view text);

    // The deliveries: a new step, and an input for the first step with that id (dropped with a
    // debug line when there is none).
    void addStep(bool top, int id, std::optional<std::string> text, int next);
    void addInput(int stepId, std::string target, int type, int min, std::optional<std::string> value,
                  std::optional<std::string> text);
    void addInputField(int stepId, std::string field, int type, int min, std::optional<std::string> value,
                       std::optional<std::string> text);

    const std::string& wizardClass() const noexcept { return _wizardClass; }
    const std::vector<WizardStep>& steps() const noexcept { return _steps; }

private:
    void _processElement(const _xmlNode* node);
    void _processWizardElement(const _xmlNode* node);
    void _processStepElement(const _xmlNode* node);
    void _processInputElement(const _xmlNode* node);
    void _processChildren(const _xmlNode* node);
    WizardStep* _findStep(int stepId);

    std::string _wizardClass;
    int _currentStepId = -1;
    std::vector<WizardStep> _steps;
};

}  // namespace morvalen
