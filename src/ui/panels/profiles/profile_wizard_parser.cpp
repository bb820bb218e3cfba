/*
 * Turns the wizard definition in an XML asset into a flat list of steps with their inputs. go
 * reads the asset into a string and hands it to parse, which walks the element tree recursively:
 * wizard, step and input elements have handlers of their own, and other elements are passed
 * through to their children. The step handler records the current step id and later inputs are
 * attached by that id, so document order matters. Faults are caught and logged at several levels,
 * so a bad element costs at most its own subtree and the walk goes on.
 */
#include "ui/panels/profiles/profile_wizard_parser.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "utils/conversion_utilities.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "xml/strict_xml.h"

namespace morvalen {

namespace {

// Logged twice: a debug line and the error log.
void wizardParserFault(const std::string& debugPrefix, const std::string& errorPrefix, const std::exception& error) {
    LogSink::write(debugPrefix + error.what());
    LoggingSystem::logError(errorPrefix + error.what());
}

int wizardParserInt(const std::string& text) {
    return static_cast<int>(ConversionUtilities::stringToInt(text));
}

// The match is case-sensitive: "Time" gives 1, while "time" or "Integer" falls through to -1 and
// makes a text input, as a missing type does.
int wizardParserType(const std::optional<std::string>& type) {
    if (!type) return -1;
    if (*type == "integer") return 0;
    if (*type == "Time") return 1;
    if (*type == "boolean") return 2;
    return -1;
}

}  // namespace

ProfileWizardParser::ProfileWizardParser(std::string wizardClass) : _wizardClass(std::move(wizardClass)) {}

std::vector<WizardStep> ProfileWizardParser::go(const std::string& assetsDirectory) {
    std::string text;
    try {
        const auto path = std::filesystem::path(assetsDirectory) / std::string(assetPath);
        std::error_code fault;
        // The size is taken before the file is opened, so an oversized asset is refused without
        // being read. The error_code overload reports a missing file through fault, which lets it
        // become the same FormatError as a failed open.
        const auto size = std::filesystem::file_size(path, fault);
        if (fault) throw FormatError("Unable to load asset: " + path.string());
        if (size > maxAssetBytes) throw FormatError("The wizard definition is larger than allowed: " + path.string());
        std::ifstream in(path, std::ios::binary);
        if (!in) throw FormatError("Unable to load asset: " + path.string());
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
    } catch (const std::exception& error) {
        wizardParserFault("Error parsing XML: ", "ProfileWizardParser error: ", error);
        return _steps;
    }
    return parse(text);
}

std::vector<WizardStep> ProfileWizardParser::parse(std::string_view text) {
    // Held outside both try blocks so that parsing and walking log under different prefixes while
    // the document stays alive as long as its nodes are being read.
    std::optional<XmlDocument> document;
    try {
        document.emplace(parseStrictXml(text));
    } catch (const std::exception& error) {
        wizardParserFault("Error parsing XML: ", "ProfileWizardParser error: ", error);
        return _steps;
    }
    try {
        LogSink::write("ProfileWizardParser start document: ");
        if (const xmlNode* root = document->root()) _processElement(root);
    } catch (const std::exception& error) {
        wizardParserFault(
            "Error processing wizard document: ", "ProfileWizardParser document processing error: ", error);
    }
    // Returns a copy of what has been gathered. The list is not cleared between calls, so a second
    // parse on one instance appends to the steps of the first.
    return _steps;
}

void ProfileWizardParser::_processChildren(const xmlNode* node) {
    for (const xmlNode* child : xml::childElements(node)) _processElement(child);
}

// Catching here, once per element, lets the loop in _processChildren go on with the next sibling
// after a fault.
void ProfileWizardParser::_processElement(const xmlNode* node) {
    try {
        const std::string_view name = xml::nameOf(node);
        if (name == "wizard") {
            _processWizardElement(node);
        } else if (name == "step") {
            _processStepElement(node);
        } else if (name == "input") {
            _processInputElement(node);
        } else {
            _processChildren(node);
        }
    } catch (const std::exception& error) {
        wizardParserFault("Error processing element: ", "ProfileWizardParser element processing error: ", error);
    }
}

void ProfileWizardParser::_processWizardElement(const xmlNode* node) {
    try {
        const auto wizardClass = xml::attribute(node, "class");
        // A class mismatch skips the whole subtree. A wizard element without a class is accepted
        // for every profile type.
        if (wizardClass && *wizardClass != _wizardClass) return;
        if (wizardClass) LogSink::write("ProfileWizardParser wizard class: " + *wizardClass);
    } catch (const std::exception& error) {
        wizardParserFault("Error processing wizard element: ", "ProfileWizardParser wizard element error: ", error);
        return;
    }
    _processChildren(node);
}

void ProfileWizardParser::_processStepElement(const xmlNode* node) {
    try {
        const xmlNode* element = node;
        const auto top = xml::attribute(element, "top");
        const auto id = xml::attribute(element, "id");
        const auto next = xml::attribute(element, "next");
        const int stepId = id ? wizardParserInt(*id) : -1;
        // A step without an id is stored as -1 but leaves the current id alone. After a step with
        // id 3, the inputs inside an id-less step therefore go to step 3; before any id was read,
        // they go to the first id-less step.
        if (id) _currentStepId = stepId;
        // "end" is tested before the conversion because it is not a number; like a missing next it
        // becomes -1, meaning no content step.
        const int nextId = !next || *next == "end" ? -1 : wizardParserInt(*next);
        addStep(top && *top == "true", stepId, xml::attribute(element, "text"), nextId);
    } catch (const std::exception& error) {
        wizardParserFault("Error processing step element: ", "ProfileWizardParser step element error: ", error);
        // The children are left out together with the failed step, since their inputs could not be
        // attached to it.
        return;
    }
    _processChildren(node);
}

void ProfileWizardParser::_processInputElement(const xmlNode* node) {
    try {
        const xmlNode* element = node;
        const auto target = xml::attribute(element, "target");
        const auto field = xml::attribute(element, "field");
        const int type = wizardParserType(xml::attribute(element, "type"));
        const auto min = xml::attribute(element, "min");
        const int minimum = min ? wizardParserInt(*min) : -1;
        const auto value = xml::attribute(element, "val");
        const auto text = xml::attribute(element, "text");
        // target wins when both attributes are present; an input with neither is dropped without a
        // log line.
        if (target) {
            addInput(_currentStepId, *target, type, minimum, value, text);
        } else if (field) {
            addInputField(_currentStepId, *field, type, minimum, value, text);
        }
    } catch (const std::exception& error) {
        wizardParserFault("Error processing input element: ", "ProfileWizardParser input element error: ", error);
    }
}

// With duplicate ids the first step wins, so inputs read under the second one land on the first.
// The pointer refers into _steps and holds only until the next step is appended.
WizardStep* ProfileWizardParser::_findStep(int stepId) {
    for (auto& step : _steps) {
        if (step.id == stepId) return &step;
    }
    return nullptr;
}

void ProfileWizardParser::addStep(bool top, int id, std::optional<std::string> text, int next) {
    WizardStep step;
    step.top = top;
    step.id = id;
    step.text = std::move(text);
    step.next = next;
    _steps.push_back(std::move(step));
}

void ProfileWizardParser::addInput(int stepId, std::string target, int type, int min, std::optional<std::string> value,
                                   std::optional<std::string> text) {
    WizardStep* step = _findStep(stepId);
    if (!step) {
        LogSink::write("Step " + std::to_string(stepId) + " not found for input " + target);
        return;
    }
    step->inputs.push_back(WizardInput{std::move(target), std::nullopt, type, min, std::move(value), std::move(text)});
}

void ProfileWizardParser::addInputField(int stepId, std::string field, int type, int min,
                                        std::optional<std::string> value, std::optional<std::string> text) {
    WizardStep* step = _findStep(stepId);
    if (!step) {
        LogSink::write("Step " + std::to_string(stepId) + " not found for inputField " + field);
        return;
    }
    step->inputs.push_back(WizardInput{std::nullopt, std::move(field), type, min, std::move(value), std::move(text)});
}

}  // namespace morvalen
