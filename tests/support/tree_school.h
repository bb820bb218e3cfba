#pragma once

// The school tree wired to the school of tree_school_body.h, its document and one document
// window on a manual executor, as a window content wires it: the callback resolves the entity and
// sets the window's selection, and every change of the window hands the tree its new inputs.
// Selections and bus messages are recorded.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/selection_entity_resolver.h"
#include "interfaces/manual_executor.h"
#include "messaging/message_bus.h"
#include "objects/school.h"
#include "support/tree_school_body.h"
#include "ui/panels/tree_selection_message.h"
#include "ui/widgets/school_tree_model.h"

namespace morvalen::testing {

// One selection the tree proposed to the window.
struct ProposedSelection {
    std::optional<std::string> type;
    std::optional<std::string> id;
    int action = 0;
    std::optional<std::vector<std::shared_ptr<MVObject>>> multi;
};

// The school, its document, one window and its bus, wired to a tree model of type Tree (the
// headless model or a view that offers setInputs).
template <typename Tree>
struct TreeWiring {
    std::shared_ptr<School> school;
    std::shared_ptr<DataEnvironment> environment;
    std::shared_ptr<DocumentWindow> window;
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    std::vector<ProposedSelection> proposed;
    std::vector<TreeSelectionMessage> published;
    std::vector<TimetableProblem> problems;
    Tree* tree = nullptr;
    Connection windowConnection;

    TreeWiring(Executor& executor, const nlohmann::ordered_json& body)
        : school(School::fromJson(body)),
          environment(std::make_shared<DataEnvironment>(executor, "tree.mvx", school)),
          window(
              std::make_shared<DocumentWindow>(environment, WindowType::document, nlohmann::ordered_json::object())) {
        bus->subscribe(treeSelectionTopic,
                       [this](const Message& message) { published.push_back(TreeSelectionMessage::fromMap(message)); });
    }
    ~TreeWiring() {
        windowConnection.disconnect();
        window->dispose();
        environment->dispose();
    }
    TreeWiring(const TreeWiring&) = delete;
    TreeWiring& operator=(const TreeWiring&) = delete;

    void attach(Tree& t) {
        tree = &t;
        windowConnection = window->addListener([this] { feed(); });
        feed();
    }
    // What the window content hands the tree.
    void feed() {
        SchoolTreeInputs inputs;
        inputs.school = school;
        inputs.selectedEntityType = window->selectedEntityType();
        inputs.selectedEntities = window->selectedEntities();
        for (const auto& entity : inputs.selectedEntities) {
            if (entity) inputs.selectedEntityIds.push_back(std::to_string(entity->id));
        }
        inputs.messageBus = bus;
        inputs.problems = problems;
        inputs.onSelectionChanged = [this](const std::optional<std::string>& type, const std::optional<std::string>& id,
                                           int action,
                                           const std::optional<std::vector<std::shared_ptr<MVObject>>>& multi) {
            proposed.push_back({type, id, action, multi});
            std::shared_ptr<MVObject> entity;
            if (type) entity = resolveSelectionEntity(*school, *type, id);
            window->setSelection(type, entity, action, multi);
        };
        tree->setInputs(std::move(inputs));
    }
    void setProblems(std::vector<TimetableProblem> list) {
        problems = std::move(list);
        feed();
    }
};

}  // namespace morvalen::testing
