#pragma once

// The two-list teacher picker's rules without any widget: what each list shows, which row is
// selected, which arrow may be pressed, and when two taps on a row count as a double tap.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class Clock;

// One row of a teacher list: the teacher's name, and below it the seminar when it has one.
struct ProfessorSelectorRow {
    std::shared_ptr<Professor> professor;
    std::string name;
    // Empty when the teacher has no seminar or an empty one.
    std::string seminar;
    bool selected = false;
};

class ProfessorSelectorModel {
public:
    enum class Side { available, assigned };
    using Move = std::function<void(const std::shared_ptr<Professor>&)>;

    // Two taps on one row closer together than this move its teacher.
    static constexpr std::chrono::milliseconds doubleTapLimit{400};

    // Without titles the lists are "Available Professors" and "Assigned Professors". The clock
    // times the taps (monotonic time). onAssign and onUnassign perform a move; the caller then
    // hands in the new lists.
    ProfessorSelectorModel(const Clock& clock, Move onAssign, Move onUnassign,
                           std::optional<std::string> availableTitle = std::nullopt,
                           std::optional<std::string> assignedTitle = std::nullopt);

    // New lists from the caller. A selection whose teacher left its list is dropped; the others
    // stay.
    void setLists(std::vector<std::shared_ptr<Professor>> available, std::vector<std::shared_ptr<Professor>> assigned);
    // Off: both lists are shown as they are, but neither arrow nor a double tap moves anyone.
    void setEditable(bool editable);
    bool editable() const noexcept { return _editable; }

    const std::string& title(Side side) const { return side == Side::available ? _availableTitle : _assignedTitle; }
    // "No " and the lower-cased title, for an empty list.
    std::string emptyText(Side side) const;
    std::size_t size(Side side) const { return list(side).size(); }
    const std::vector<std::shared_ptr<Professor>>& list(Side side) const {
        return side == Side::available ? _available : _assigned;
    }
    // What row index of the list shows.
    ProfessorSelectorRow row(Side side, std::size_t index) const;

    const std::shared_ptr<Professor>& selected(Side side) const {
        return side == Side::available ? _selectedAvailable : _selectedAssigned;
    }
    bool canAssign() const { return _editable && _selectedAvailable != nullptr; }
    bool canUnassign() const { return _editable && _selectedAssigned != nullptr; }

    // A tap on row index of the list: the first toggles the row's selection, a second on the same
    // row within the limit moves the teacher across.
    void tap(Side side, std::size_t index);
    // The arrows: the selected teacher of that side moves across.
    void pressAssign();
    void pressUnassign();

    // Called after every change of what the selector shows.
    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

    // The row's second line: the seminar text, or empty.
    static std::string seminarLine(const Professor& professor);

private:
    void _move(Side from, std::shared_ptr<Professor> professor);
    void _changed();

    const Clock& _clock;
    Move _onAssign;
    Move _onUnassign;
    std::string _availableTitle;
    std::string _assignedTitle;
    bool _editable = true;
    std::vector<std::shared_ptr<Professor>> _available;
    std::vector<std::shared_ptr<Professor>> _assigned;
    std::shared_ptr<Professor> _selectedAvailable;
    std::shared_ptr<Professor> _selectedAssigned;
    // The last tap, keyed by list and teacher id, so a teacher that moved across does not pair
    // a tap in one list with a tap in the other.
    std::optional<std::string> _lastTapKey;
    std::chrono::steady_clock::duration _lastTapTime{};
    std::function<void()> _onChanged;
};

}  // namespace morvalen
