#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/task.h"
#include "ui/config/column_config.h"
#include "ui/config/entity_dialogs.h"
#include "ui/config/stat_config.h"
#include "ui/panels/tree_selection_message.h"

namespace morvalen {

class DataEnvironment;
class MVObject;

// Everything the object list needs to know about one kind of school object T. The generator is
// the object that owns the items (the school, or one course); functions given a generator of
// another kind throw TypeError. Texts of the fields are read when the getter runs, texts the
// functions produce at each call. Nothing here creates a change record.
template <typename T>
struct EntityConfiguration {
    using Item = std::shared_ptr<T>;
    using Generator = std::shared_ptr<MVObject>;

    std::string entityName;
    std::string entityNamePlural;
    std::string icon;
    std::function<Generator(DataEnvironment&, const std::optional<TreeSelectionMessage>&)>
        getGeneratorFromTreeSelection;
    std::function<std::vector<Item>(const Generator&)> getList;
    std::function<Item(const Generator&, const Item&)> addObject;
    // Absent: the list offers no edit action.
    std::function<bool(const Generator&, const Item&)> updateObject;
    std::function<bool(const Generator&, std::int64_t)> removeObject;
    std::vector<ColumnConfig<T>> columns;
    std::vector<StatConfig<T>> stats;
    std::string emptyStateMessage;
    std::function<Task<Item>(EntityDialogs&, DataEnvironment&, const Generator&)> addDialogBuilder;
    std::function<Task<Item>(EntityDialogs&, DataEnvironment&, const Generator&, const Item&)> editDialogBuilder;
    std::function<bool(const Item&, const std::string&)> searchMatcher;
    std::function<std::optional<std::string>(const Item&)> cannotDeleteReason;
    std::function<bool(const Item&)> hasRelationships;
    std::function<std::string(const Item&)> relationshipWarning;
};

// The generator as the kind a configuration works on; TypeError for any other object.
template <typename G>
std::shared_ptr<G> generatorAs(const std::shared_ptr<MVObject>& generator, const char* expected) {
    auto typed = std::dynamic_pointer_cast<G>(generator);
    if (!typed) throw TypeError(std::string("Expected a ") + expected + " as the list's generator");
    return typed;
}

}  // namespace morvalen
