#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/message_bus.h"

namespace morvalen {

class MVObject;

// The kinds of node of the school tree, in declaration order (the index is the position).
enum class TreeNodeType {
    school,
    course,
    professor,
    group,
    courseLecture,
    groupLecture,
    courseMultiLecture,
    groupMultiLecture,
    courseSubLecture,
    groupSubLecture,
    manyLectures,
    courses,
    groups,
    lectures,
    professors,
    rooms,
    meetings,
    standbys,
    meeting,
    room,
    standby,
};

inline constexpr int treeNodeTypeCount = 21;

// The value's name ("courseLecture") and its text form for log lines ("TreeNodeType.courseLecture").
std::string treeNodeTypeName(TreeNodeType type);
std::string toString(TreeNodeType type);

// The selected objects of a message. The tree owns the list; a message and its map form share it.
using SelectedEntities = std::vector<std::shared_ptr<MVObject>>;

// The topic under which a school tree publishes its selection on its window's bus.
inline constexpr const char* treeSelectionTopic = "tree.selection.changed";

// One selection of the school tree, as it travels on the window's bus.
class TreeSelectionMessage {
public:
    using Time = std::chrono::system_clock::time_point;

    TreeSelectionMessage(TreeNodeType nodeType, std::shared_ptr<SelectedEntities> selectedEntities,
                         bool isMultiSelection, Time timestamp);

    // One object: a new one-element list.
    static TreeSelectionMessage single(std::shared_ptr<MVObject> entity, TreeNodeType nodeType);
    // Several objects: keeps the given list itself.
    static TreeSelectionMessage multi(std::shared_ptr<SelectedEntities> entities, TreeNodeType nodeType);
    // A branch node or nothing selected: a new empty list.
    static TreeSelectionMessage collection(TreeNodeType nodeType);

    TreeNodeType nodeType() const noexcept { return _nodeType; }
    const std::shared_ptr<SelectedEntities>& selectedEntities() const noexcept { return _selectedEntities; }
    bool isMultiSelection() const noexcept { return _isMultiSelection; }
    Time timestamp() const { return _timestamp; }

    // {"nodeType", "selectedEntities" (the list itself), "isMultiSelection", "timestamp" (local ISO-8601)}.
    Message toMap() const;
    // Missing or null keys take defaults (school, an empty list, false, now); a value of the wrong
    // type under "selectedEntities", "isMultiSelection" or "timestamp" throws TypeError.
    static TreeSelectionMessage fromMap(const Message& map);

    // "TreeSelectionMessage(nodeType: TreeNodeType.room, entityCount: 1, isMultiSelection: false)".
    std::string toString() const;

private:
    TreeNodeType _nodeType;
    std::shared_ptr<SelectedEntities> _selectedEntities;
    bool _isMultiSelection;
    Time _timestamp;
};

}  // namespace morvalen
