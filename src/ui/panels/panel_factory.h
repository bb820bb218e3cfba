#pragma once

#include <any>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exceptions/errors.h"
#include "ui/panels/base_panel.h"
#include "ui/panels/panel_descriptor.h"

namespace morvalen {

class MessageBus;

// A panel type that the factory cannot build yet (no builder for its class, or an object list of
// an unknown kind).
class PanelNotImplementedError : public MvError {
public:
    using MvError::MvError;
};

// What the factory hands a panel builder once it has matched the panel type and checked the entity.
struct PanelBuildRequest {
    std::string panelType;
    std::shared_ptr<DataEnvironment> environment;
    // The checked entity (none for the panels that take none).
    std::shared_ptr<MVObject> entity;
    // The synchronisation and itinerary panels: the selection, or a list of the one entity.
    std::shared_ptr<SelectedEntities> lectures;
    // The object lists: the window's bus, the listed kind ("Professor", …, "CourseLecture") and its
    // EntityConfiguration<kind>.
    std::shared_ptr<MessageBus> messageBus;
    std::string listKind;
    std::any configuration;
    // The profile management panel: "ProfessorProfile" or "LectureProfile".
    std::string mode;
};

// Turns a panel descriptor, the document, the selected entity and the window's bus into a panel
// controller, checking that the entity suits the panel (an ErrorPanel says why when it does not).
// Panels are kept in one process-wide cache of 50, least recently used out, so reselecting the same
// object hands back the very same controller. User-interface thread only.
class PanelFactory {
public:
    using Builder = std::function<std::shared_ptr<BasePanel>(const PanelBuildRequest&)>;
    static constexpr std::size_t capacity = 50;

    PanelFactory() = delete;

    // May throw: PanelNotImplementedError for a panel class without a builder or an unknown object
    // list, TypeError for a configuration panel given no course lecture. Nothing is cached then.
    static std::shared_ptr<BasePanel> createPanel(const PanelDescriptor& descriptor,
                                                  const std::shared_ptr<DataEnvironment>& environment,
                                                  const PanelEntity& entity,
                                                  const std::shared_ptr<MessageBus>& messageBus);
    // Drops every cached panel of every document.
    static void clearCache();
    // Drops the cached panels built for that very object (a lecture replaced under its id).
    static void dropPanelsOf(const MVObject& entity);

    // Installs the builder of one panel class ("WishesPanel", "FixSessionsPanel", "ObjectGeneratorListPanel",
    // "ProfileManagementPanel", …); replaces an earlier one. An empty builder removes it.
    static void registerBuilder(const std::string& panelClass, Builder builder);

    // The clock of the cache's access times (tests make ties); an empty one restores the system clock.
    static void setClock(std::function<std::chrono::system_clock::time_point()> now);

    // For tests and diagnostics.
    static std::size_t cacheSize();
    static std::vector<std::string> cacheKeys();
    static std::string generateCacheKey(const std::string& panelType, const PanelEntity& entity);
};

}  // namespace morvalen
