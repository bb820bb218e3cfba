/*
 * Builds the message that tells of a selection in the school tree, and converts it to and from the
 * keyed map that the bus carries. The factories single, multi and collection stamp the current
 * time and pass through one constructor, which makes sure there is a list. toMap and fromMap agree
 * on four keys and on the type held under each, so a change to one needs the same change in the
 * other. The list of objects is shared through its pointer and not copied on the way.
 */
#include "ui/panels/tree_selection_message.h"

#include <any>
#include <array>
#include <utility>

#include "exceptions/errors.h"
#include "utils/iso_time.h"
#include "utils/iso_time_parse.h"

namespace morvalen {
namespace {

// The position in this table is the enum's value, used in both directions: courseLecture is 4, and
// so is its name. A new kind must go into the same place in both lists, and treeNodeTypeCount must
// grow with them, as a count too large would leave null pointers at the end.
constexpr std::array<const char*, treeNodeTypeCount> treeNodeTypeNames = {
    "school",
    "course",
    "professor",
    "group",
    "courseLecture",
    "groupLecture",
    "courseMultiLecture",
    "groupMultiLecture",
    "courseSubLecture",
    "groupSubLecture",
    "manyLectures",
    "courses",
    "groups",
    "lectures",
    "professors",
    "rooms",
    "meetings",
    "standbys",
    "meeting",
    "room",
    "standby",
};

// Microseconds are what the text form keeps, so a message's time never holds more.
TreeSelectionMessage::Time nowToTheMicrosecond() {
    // The cast drops the finer digits: 1.2345678 s becomes 1.234567 s.
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// Treats three cases alike: the key is missing, the value is empty, or it holds a nullptr.
bool isNull(const std::any* value) {
    return value == nullptr || !value->has_value() || value->type() == typeid(std::nullptr_t);
}

}  // namespace

std::string treeNodeTypeName(TreeNodeType type) {
    const auto index = static_cast<std::size_t>(type);
    // A value outside the enum, made by a cast, gets the name of the first kind instead of reading
    // past the table.
    return index < treeNodeTypeNames.size() ? treeNodeTypeNames[index] : "school";
}

std::string toString(TreeNodeType type) {
    return "TreeNodeType." + treeNodeTypeName(type);
}

// A null list is replaced by a new empty one, so toString can read the size without a test.
TreeSelectionMessage::TreeSelectionMessage(TreeNodeType nodeType, std::shared_ptr<SelectedEntities> selectedEntities,
                                           bool isMultiSelection, Time timestamp)
    : _nodeType(nodeType),
      _selectedEntities(selectedEntities ? std::move(selectedEntities) : std::make_shared<SelectedEntities>()),
      _isMultiSelection(isMultiSelection),
      _timestamp(timestamp) {}

TreeSelectionMessage TreeSelectionMessage::single(std::shared_ptr<MVObject> entity, TreeNodeType nodeType) {
    auto list = std::make_shared<SelectedEntities>();
    list->push_back(std::move(entity));
    return TreeSelectionMessage(nodeType, std::move(list), false, nowToTheMicrosecond());
}

TreeSelectionMessage TreeSelectionMessage::multi(std::shared_ptr<SelectedEntities> entities, TreeNodeType nodeType) {
    return TreeSelectionMessage(nodeType, std::move(entities), true, nowToTheMicrosecond());
}

TreeSelectionMessage TreeSelectionMessage::collection(TreeNodeType nodeType) {
    return TreeSelectionMessage(nodeType, std::make_shared<SelectedEntities>(), false, nowToTheMicrosecond());
}

Message TreeSelectionMessage::toMap() const {
    Message map;
    map.set("nodeType", treeNodeTypeName(_nodeType));
    // Stores the shared pointer itself, so a later change to the list shows in the map as well.
    // fromMap casts to exactly this type.
    map.set("selectedEntities", _selectedEntities);
    map.set("isMultiSelection", _isMultiSelection);
    map.set("timestamp", toLocalIsoString(_timestamp));
    return map;
}

TreeSelectionMessage TreeSelectionMessage::fromMap(const Message& map) {
    std::shared_ptr<SelectedEntities> entities;
    if (const std::any* value = map.find("selectedEntities"); !isNull(value)) {
        // The pointer form of any_cast gives null on another type instead of throwing
        // bad_any_cast, which lets the error name the key.
        const auto* list = std::any_cast<std::shared_ptr<SelectedEntities>>(value);
        if (list == nullptr) throw TypeError("selectedEntities: expected a list");
        entities = *list ? *list : std::make_shared<SelectedEntities>();
    } else {
        entities = std::make_shared<SelectedEntities>();
    }

    // Stays school when the name matches no entry of the table.
    TreeNodeType nodeType = TreeNodeType::school;
    if (const auto* name = map.get<std::string>("nodeType")) {
        for (std::size_t index = 0; index < treeNodeTypeNames.size(); ++index) {
            if (*name == treeNodeTypeNames[index]) {
                nodeType = static_cast<TreeNodeType>(index);
                break;
            }
        }
    }

    bool isMulti = false;
    if (const std::any* value = map.find("isMultiSelection"); !isNull(value)) {
        const auto* flag = std::any_cast<bool>(value);
        if (flag == nullptr) throw TypeError("isMultiSelection: expected a boolean");
        isMulti = *flag;
    }

    std::string timeText;
    if (const std::any* value = map.find("timestamp"); !isNull(value)) {
        const auto* text = std::any_cast<std::string>(value);
        if (text == nullptr) throw TypeError("timestamp: expected a text");
        timeText = *text;
    }
    // A text that the parser rejects by throwing does not fail the message: the current time takes
    // its place.
    Time timestamp;
    try {
        timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(parseIsoDateTime(timeText));
    } catch (const std::exception&) {
        timestamp = nowToTheMicrosecond();
    }
    return TreeSelectionMessage(nodeType, std::move(entities), isMulti, timestamp);
}

std::string TreeSelectionMessage::toString() const {
    // The qualification is needed because the member toString hides the free function of that
    // name.
    return "TreeSelectionMessage(nodeType: " + morvalen::toString(_nodeType) +
           ", entityCount: " + std::to_string(_selectedEntities->size()) +
           ", isMultiSelection: " + (_isMultiSelection ? "true" : "false") + ")";
}

}  // namespace morvalen
