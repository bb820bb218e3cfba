/*
 * Keeps the state behind two lists of teachers and turns taps and arrow presses into moves between
 * them. A move never edits the lists here: the tap or arrow ends in _move, which runs the caller's
 * callback, and the lists change only when setLists is called. Each side has its own selection,
 * held as a shared pointer. Changes to lists, editability or selection end in _changed, so a
 * listener can redraw from row and selected.
 */
#include "ui/widgets/professor_selector_model.h"

#include <algorithm>
#include <utility>

#include "generated/s.h"
#include "interfaces/clock.h"
#include "objects/professor.h"
#include "utils/text.h"

namespace morvalen {
namespace {

bool professorSelectorListed(const std::vector<std::shared_ptr<Professor>>& list,
                             const std::shared_ptr<Professor>& professor) {
    // Compares pointers, not ids: a new object for the same teacher counts as absent, so setLists
    // drops that selection.
    return std::find(list.begin(), list.end(), professor) != list.end();
}

}  // namespace

ProfessorSelectorModel::ProfessorSelectorModel(const Clock& clock, Move onAssign, Move onUnassign,
                                               std::optional<std::string> availableTitle,
                                               std::optional<std::string> assignedTitle)
    : _clock(clock), _onAssign(std::move(onAssign)), _onUnassign(std::move(onUnassign)) {
    const S texts = S::of();
    _availableTitle = availableTitle ? *availableTitle : texts.professorSelectorAvailableProfessors();
    _assignedTitle = assignedTitle ? *assignedTitle : texts.professorSelectorAssignedProfessors();
}

void ProfessorSelectorModel::setLists(std::vector<std::shared_ptr<Professor>> available,
                                      std::vector<std::shared_ptr<Professor>> assigned) {
    _available = std::move(available);
    _assigned = std::move(assigned);
    if (_selectedAvailable && !professorSelectorListed(_available, _selectedAvailable)) _selectedAvailable = nullptr;
    if (_selectedAssigned && !professorSelectorListed(_assigned, _selectedAssigned)) _selectedAssigned = nullptr;
    _changed();
}

void ProfessorSelectorModel::setEditable(bool editable) {
    // An unchanged value notifies nobody. Selections survive switching off, so the arrows work
    // again once editing returns.
    if (_editable == editable) return;
    _editable = editable;
    _changed();
}

std::string ProfessorSelectorModel::emptyText(Side side) const {
    return S::of().professorSelectorEmptyList(text::toLower(title(side)));
}

ProfessorSelectorRow ProfessorSelectorModel::row(Side side, std::size_t index) const {
    // An index past the end throws here, whereas tap ignores it.
    const auto& professor = list(side).at(index);
    ProfessorSelectorRow row;
    row.professor = professor;
    row.name = professor->getName();
    row.seminar = seminarLine(*professor);
    row.selected = professor == selected(side);
    return row;
}

std::string ProfessorSelectorModel::seminarLine(const Professor& professor) {
    return professor.seminar().value_or("");
}

void ProfessorSelectorModel::tap(Side side, std::size_t index) {
    const auto& shown = list(side);
    if (index >= shown.size()) return;
    // Copied, because the move callback may call setLists and replace the vector that shown refers
    // to.
    const std::shared_ptr<Professor> professor = shown[index];
    const auto now = _clock.monotonicNow();
    const std::string key =
        std::string(side == Side::available ? "avail:" : "assigned:") + std::to_string(professor->id);
    // The limit is exclusive: a second tap after 399 ms pairs, one after 400 ms counts as a new
    // first tap.
    if (_lastTapKey && *_lastTapKey == key && now - _lastTapTime < doubleTapLimit) {
        // Forgetting the pair makes a quick third tap a first tap again.
        _lastTapKey.reset();
        if (_editable) {
            _move(side, professor);
            return;
        }
    } else {
        _lastTapKey = key;
        _lastTapTime = now;
    }
    // A single tap, or a double tap while nothing may move: the row's selection toggles.
    auto& selection = side == Side::available ? _selectedAvailable : _selectedAssigned;
    selection = selection == professor ? nullptr : professor;
    _changed();
}

void ProfessorSelectorModel::pressAssign() {
    if (canAssign()) _move(Side::available, _selectedAvailable);
}

void ProfessorSelectorModel::pressUnassign() {
    if (canUnassign()) _move(Side::assigned, _selectedAssigned);
}

// Taken by value so the teacher stays alive if the callback's setLists clears the selection it
// came from.
void ProfessorSelectorModel::_move(Side from, std::shared_ptr<Professor> professor) {
    // Every move forgets the last tap: a tap on the teacher in its new list starts afresh.
    _lastTapKey.reset();
    const Move& move = from == Side::available ? _onAssign : _onUnassign;
    // Without a callback nothing moves, yet the selection is still cleared and the listener told.
    if (move) move(professor);
    (from == Side::available ? _selectedAvailable : _selectedAssigned) = nullptr;
    _changed();
}

void ProfessorSelectorModel::_changed() {
    if (_onChanged) _onChanged();
}

}  // namespace morvalen
