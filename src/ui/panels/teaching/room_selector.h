#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/room_assignment.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class MessagesHook;
class Roomable;

// The room of a student group, meeting, course lecture or sub-lecture, group lecture or group
// sub-lecture: the rooms still available, the assign and unassign arrows, and the rooms assigned,
// including those a group lecture inherits, shown locked. An object holds at most one room of
// its own here.
class RoomSelector : public BasePanel {
public:
    RoomSelector(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> roomable);

    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

class RoomSelectorState : public BasePanelState {
public:
    static constexpr std::chrono::milliseconds doubleTapLimit{400};

    // One row of the assigned column.
    struct AssignedRow {
        std::string name;
        // "(Course Lecture)" and the like; empty for the source none.
        std::string sourceLabel;
        bool locked = false;
        bool selected = false;
    };

    // messages shows why an inherited room cannot be removed; may be null.
    RoomSelectorState(std::shared_ptr<RoomSelector> panel, MessagesHook* messages);

    void onPanelShowing() override;

    std::vector<RoomAssignment> assignments() const;
    // "Any Room" first where the school uses rooms and the entity takes it (not a student group),
    // then the school's rooms not assigned, by name (character codes).
    std::vector<std::shared_ptr<RoomInstance>> availableRooms() const;
    bool hasOwnAssignment() const;
    bool canAssign() const;
    bool canUnassign() const;
    std::string assignTooltip() const;
    std::vector<AssignedRow> assignedRows() const;
    // The fixed English label of a source, empty for none.
    static std::string sourceLabel(RoomAssignmentSource source);

    const std::shared_ptr<RoomInstance>& selectedRoom() const noexcept { return _selectedRoom; }
    const std::optional<RoomAssignment>& selectedAssignment() const noexcept { return _selectedAssignment; }

    // A tap on a row of either column; two on the same row within the limit assign (available)
    // or remove (own assigned room). An inherited row only toggles.
    void tapAvailable(const std::shared_ptr<RoomInstance>& room);
    void tapAssigned(const RoomAssignment& assignment);
    // The arrows.
    void assignSelected();
    void unassignSelected();

    // Called after every change of what the panel shows.
    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

private:
    Roomable* _roomable() const;
    bool _takesAnyRoom() const;
    void _handleTap(const std::string& key, const std::function<void()>& single,
                    const std::function<void()>& doubleTap);
    void _changed();

    MessagesHook* _messages;
    std::shared_ptr<RoomInstance> _selectedRoom;
    std::optional<RoomAssignment> _selectedAssignment;
    std::optional<std::string> _lastTapKey;
    std::chrono::steady_clock::duration _lastTapTime{};
    std::function<void()> _onChanged;
};

// Tells every session whose rooms come from the object (its own, its group lectures', a group's
// lectures') to work its resources out again after the object's rooms changed.
void notifySessionsDrawingRoomsFrom(MVObject& object);

}  // namespace morvalen
