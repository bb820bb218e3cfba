/*
 * Keeps the editing state behind the wishes panel and turns gestures into writes on a Wisher's
 * grid. start() finds or makes the wisher, settles on a time collection, brings the grid to its
 * shape and listens to both objects. Gestures then fill one shared selection, which
 * applyWishValue() paints and records as a step that undo() and redo() move between two stacks.
 * Selection and stacks hold day and slot indices, so a change of the time collection empties them
 * all. Edits end by redrawing through the rebuild callback and telling the entity's listeners and
 * the environment.
 */
#include "ui/panels/planning/wishes_panel_model.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "board/board_dialogs.h"
#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "services/copy/copy_wishes_service.h"
#include "services/error/throw_trace.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "ui/panels/planning/wish_grid_geometry.h"
#include "utils/logging_system.h"

namespace morvalen {

namespace {

// The error's text, a line break and where it was thrown, as the panel's error lines end.
std::string wishesPanelErrorText(const std::exception& error) {
    // The trace is looked up through the exception being handled, so this must be called from
    // inside a catch block; outside one, std::current_exception() is null.
    return std::string(error.what()) + "\n" +
           formatStackTrace(resolveFrames(ThrowTraces::of(std::current_exception())));
}

// Null means either that the object is not a Wishable or that it has no wisher yet;
// _initializeWisher() makes a new one in both cases.
std::shared_ptr<Wisher> wishesPanelWisherOf(const MVObject& entity) {
    if (const auto* wishable = dynamic_cast<const Wishable*>(&entity)) return wishable->getWisher();
    return nullptr;
}

// Tries the four kinds in turn because setWisher is called on the concrete classes. An object of
// another kind is left unchanged.
void wishesPanelGiveWisher(MVObject& entity, const std::shared_ptr<Wisher>& wisher) {
    if (auto* professor = dynamic_cast<Professor*>(&entity)) return professor->setWisher(wisher);
    if (auto* room = dynamic_cast<Room*>(&entity)) return room->setWisher(wisher);
    if (auto* meeting = dynamic_cast<Meeting*>(&entity)) return meeting->setWisher(wisher);
    if (auto* lecture = dynamic_cast<CourseLecture*>(&entity)) return lecture->setWisher(wisher);
}

// Two separate but equal collections count as the same, and a null on either side never matches,
// not even another null.
bool wishesPanelSameCollection(const std::shared_ptr<TimeCollection>& a, const std::shared_ptr<TimeCollection>& b) {
    return a && b && (a == b || *a == *b);
}

// The grid has exactly one row per day of the collection and one cell per slot of that day.
bool wishesPanelShapedLike(const Wisher& wisher, const TimeCollection& collection) {
    // The row count is compared first, so the loop below can index the grid by each day of the
    // collection without running past its end.
    const auto& grid = wisher.getWishes();
    if (static_cast<int>(grid.size()) != collection.getDays()) return false;
    for (int day = 0; day < collection.getDays(); ++day) {
        if (static_cast<int>(grid[static_cast<std::size_t>(day)].size()) != collection.getNumSlots(day)) return false;
    }
    return true;
}

// The whole text as a decimal integer (blanks around it allowed), else none.
std::optional<int> wishesPanelReadInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: " 12 " gives 12, but "12x" stops at the x and gives
    // none. A number too large for int sets the fault and gives none as well.
    if (fault != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

WishesPanelModel::WishesPanelModel(DataEnvironment& environment, std::shared_ptr<MVObject> entity)
    : _environment(environment), _entity(std::move(entity)) {}

// The listeners hold a bare pointer to this model, so they must be disconnected before it goes
// away, even if dispose() was not called.
WishesPanelModel::~WishesPanelModel() {
    _detach();
}

// The flag is set first because later steps consult mounted(). The closing rebuild lets the view
// draw what was found, so a callback meant to see it has to be set before this call.
void WishesPanelModel::start() {
    *_mounted = true;
    _initializeWisher();
    _rebuildNow();
}

// Clearing the flag also tells a copyWishesFrom() still waiting on a dialog to stop when it
// resumes.
void WishesPanelModel::dispose() {
    *_mounted = false;
    _detach();
}

// With both missing, the answer is noTimeCollection, because the collection is tested first.
WishesPanelShown WishesPanelModel::shown() const {
    if (!_timeCollection) return WishesPanelShown::noTimeCollection;
    if (!_wisher) return WishesPanelShown::noWisher;
    return WishesPanelShown::editor;
}

std::string WishesPanelModel::entityName() const {
    return _entity ? _entity->getName() : std::string();
}

// Works in a fixed order: wisher, time collection, binding the two, grid shape, listeners. The
// early return and the catch keep what was set so far, and shown() then picks the matching message
// from those fields.
void WishesPanelModel::_initializeWisher() {
    if (!_entity) return;
    const std::string name = _entity->getName();
    const std::string id = std::to_string(_entity->id);
    try {
        _wisher = wishesPanelWisherOf(*_entity);
        if (!_wisher) {
            LoggingSystem::logInfo("WishesPanel: Creating new wisher for " + name + " (ID: " + id + ")");
            _wisher = std::make_shared<Wisher>();
            // An empty grid given to show the tab is no edit: the document stays as it was.
            const School::QuietEdits quiet(*_environment.school());
            // The quiet guard lives until the end of this block, so the assignment has to stay
            // inside it to go unrecorded as an edit.
            wishesPanelGiveWisher(*_entity, _wisher);
        } else {
            // Counted for the log line only; a wish of 0 is the default.
            std::size_t nonDefault = 0;
            for (const auto& day : _wisher->getWishes()) {
                nonDefault +=
                    static_cast<std::size_t>(std::count_if(day.begin(), day.end(), [](auto v) { return v != 0; }));
            }
            LoggingSystem::logInfo("WishesPanel: Loaded existing wisher for " + name + " (ID: " + id + ") with " +
                                   std::to_string(nonDefault) + " non-default wishes");
        }

        try {
            // An entity that throws here is treated like one without a collection, so the school's
            // own collection can still step in below.
            _timeCollection = _entity->getTimeCollection();
        } catch (const std::exception&) {
            _timeCollection.reset();
        }
        if (!_timeCollection) {
            if (const auto& school = _environment.school()) _timeCollection = school->getTimeCollection();
        }
        if (!_timeCollection) {
            LoggingSystem::logWarning("WishesPanel: No TimeCollection available for " + name);
            // Leaves before _attach(), so nothing is listened to while there is no collection.
            return;
        }

        const auto bound = _wisher->getTimeCollection();
        const bool hasDays = !_wisher->getWishes().empty();
        // Binding again is skipped only when the wisher already has this collection, or an equal
        // one, and its grid has rows. This keeps the stored wishes from being set up afresh.
        if (bound && wishesPanelSameCollection(bound, _timeCollection) && hasDays) {
            LoggingSystem::logInfo("WishesPanel: Preserving existing wishes for " + name +
                                   " - skipping setTimeCollection");
        } else {
            // Names the first condition that failed. A wisher bound to an equal collection but
            // without rows gives "empty wishes"; one bound to a different collection gives "wrong
            // TC".
            const std::string reason = !bound                                              ? "no TC"
                                       : wishesPanelSameCollection(bound, _timeCollection) ? "empty wishes"
                                                                                           : "wrong TC";
            LoggingSystem::logInfo("WishesPanel: Initializing time collection for " + name + " (reason: " + reason +
                                   ")");
            _wisher->setTimeCollection(_timeCollection);
        }
        // A grid of another shape would refuse paint on cells the grid shows and take it on cells
        // it does not: it is brought to the collection's shape, keeping the cells both have.
        if (!wishesPanelShapedLike(*_wisher, *_timeCollection)) {
            // A copy, not a reference, because the next two calls work on the wisher's own grid
            // while the old values are still needed.
            const Wisher::Grid old = _wisher->getWishes();
            _wisher->setTimeCollection(_timeCollection);
            _wisher->timeChanged();
            for (std::size_t day = 0; day < old.size(); ++day) {
                for (std::size_t slot = 0; slot < old[day].size(); ++slot) {
                    // Cells outside the new shape are dropped: if a day shrinks from 10 slots to
                    // 8, slots 8 and 9 fail isValidCell(). Zeros are skipped as they are the
                    // default.
                    if (old[day][slot] != 0 && isValidCell(static_cast<int>(day), static_cast<int>(slot)))
                        _wisher->setWish(static_cast<int>(day), static_cast<int>(slot), old[day][slot]);
                }
            }
            LoggingSystem::logInfo("WishesPanel: Reshaped the wishes of " + name + " to " + _timeCollection->getName());
        }
        // Comes last so that the setup writes above do not reach the entity's listeners through
        // connections made here.
        _attach();
    } catch (const std::exception& error) {
        LoggingSystem::logError("WishesPanel: Error initializing wisher for " + name + ": " +
                                wishesPanelErrorText(error));
    }
}

// Old connections are dropped first, so a repeated call does not leave two listeners on one
// object. Both callbacks capture this, which is why dispose() and the destructor disconnect them.
void WishesPanelModel::_attach() {
    _detach();
    if (_wisher) {
        _wisherConnection = _wisher->addListener([this] { _notifyEntity(); });
    }
    if (_timeCollection) {
        _collectionConnection = _timeCollection->addListener([this] { _onTimeCollectionChanged(); });
    }
}

void WishesPanelModel::_detach() {
    _wisherConnection.disconnect();
    _collectionConnection.disconnect();
}

void WishesPanelModel::_onTimeCollectionChanged() {
    // A changed week grid resets the wish grids: old steps would write into cells of other times.
    _clearSelection();
    _undoStack.clear();
    _redoStack.clear();
    _dragStart.reset();
    _dragging = false;
    ++_shapeVersion;
    // The stale state above is cleared even when the panel is not shown; only the redraw depends
    // on it.
    if (mounted()) _rebuildNow();
}

// Without a callback the model works on and simply draws nothing.
void WishesPanelModel::_rebuildNow() {
    if (_rebuild) _rebuild();
}

// Passes a change of the wishes on as a change of the entity, for those who listen to the entity
// and not to its wisher.
void WishesPanelModel::_notifyEntity() {
    try {
        if (_entity) _entity->notifyListeners();
    } catch (const std::exception&) {
        // A failing listener of the entity does not stop the edit.
    }
}

// Used by painting, undo and redo. Copying and profile changes announce themselves with a
// DataChange broadcast instead.
void WishesPanelModel::_markDocumentChanged() {
    _environment.markAsChanged();
    _environment.markValidationStale(true);
}

// Indices start at 0: with 5 days of 8 slots, (4, 7) is valid while (5, 0) and (4, 8) are not. The
// day is checked before the slot, so getNumSlots() is asked only about a day in range.
bool WishesPanelModel::isValidCell(int day, int slot) const {
    return _timeCollection && day >= 0 && day < _timeCollection->getDays() && slot >= 0 &&
           slot < _timeCollection->getNumSlots(day);
}

// The validity test comes first, so the slot type is read only for a cell that exists.
bool WishesPanelModel::isWorkingSlot(int day, int slot) const {
    return isValidCell(day, slot) && _timeCollection->getSlotType(day, slot) == slotTypeLective;
}

// The vector keeps the order and the set answers isSelected(); they must hold the same cells, so
// they are emptied together.
void WishesPanelModel::_clearSelection() {
    _selection.clear();
    _selected.clear();
}

void WishesPanelModel::_select(std::vector<CellPosition> cells, bool add) {
    if (!add) _clearSelection();
    for (const auto& cell : cells) {
        // The set's insert decides whether the vector grows, which drops duplicates: adding (0,1)
        // and (0,2) to a selection of (0,1) leaves two cells, not three.
        if (_selected.insert(cell).second) _selection.push_back(cell);
    }
}

std::optional<std::int64_t> WishesPanelModel::onCellClick(int day, int slot, bool isShiftHeld) {
    if (!isValidCell(day, slot)) {
        LoggingSystem::logWarning("WishesPanel: Invalid cell coordinates (" + std::to_string(day) + ", " +
                                  std::to_string(slot) + ")");
        return std::nullopt;
    }
    const CellPosition cell(day, slot);
    if (isShiftHeld) {
        if (_selected.erase(cell) > 0) {
            // The set has just confirmed the cell was selected, and both containers hold the same
            // cells, so the search finds it.
            _selection.erase(std::find(_selection.begin(), _selection.end(), cell));
        } else {
            _select({cell}, true);
        }
        _rebuildNow();
        return std::nullopt;
    }
    // A press on a cell that is already selected keeps the whole selection, so the value menu can
    // paint all of it.
    if (!isSelected(cell)) _select({cell}, false);
    _rebuildNow();
    return _wisher ? _wisher->getWish(day, slot) : 0;
}

void WishesPanelModel::onDayHeaderClick(int day, bool isShiftHeld) {
    if (!_timeCollection) return;
    std::vector<CellPosition> cells;
    for (int slot = 0; slot < _timeCollection->getNumSlots(day); ++slot) {
        // Only working slots are taken. A day without any, clicked without Shift, therefore leaves
        // the selection empty.
        if (isWorkingSlot(day, slot)) cells.emplace_back(day, slot);
    }
    _select(std::move(cells), isShiftHeld);
    _rebuildNow();
}

// Selects by overlap in time, not by slot index, because days may divide their hours differently.
// Non-working slots are included, unlike in onDayHeaderClick().
void WishesPanelModel::onTimeSlotClick(const TimeSlot& timeSlot, bool isShiftHeld) {
    if (!_timeCollection) return;
    std::vector<CellPosition> cells;
    const int s = timeSlot.startMinutes();
    const int e = timeSlot.endMinutes();
    for (int day = 0; day < _timeCollection->getDays(); ++day) {
        const auto& intervals = _timeCollection->getTimeSlotsForDay(day);
        for (std::size_t slot = 0; slot < intervals.size(); ++slot) {
            const auto start = intervals[slot]->startMinutes();
            // Strict comparisons leave out slots that merely touch. For a time slot from 510 to
            // 570, a slot at 480 lasting 60 overlaps (480 < 570 and 510 < 540), while one starting
            // at 570 does not.
            if (start < e && s < start + intervals[slot]->durationMinutes())
                cells.emplace_back(day, static_cast<int>(slot));
        }
    }
    _select(std::move(cells), isShiftHeld);
    _rebuildNow();
}

// The pressed cell becomes the fixed corner that onDragUpdate() measures from until onDragEnd(),
// and it replaces the earlier selection.
void WishesPanelModel::onDragStart(int day, int slot) {
    _dragStart = CellPosition(day, slot);
    _dragging = true;
    _select({CellPosition(day, slot)}, false);
    _rebuildNow();
}

void WishesPanelModel::onDragUpdate(int day, int slot) {
    if (!_dragStart || !_dragging) return;
    std::vector<CellPosition> cells;
    // Takes the rectangle between the fixed corner and the current cell, in whichever direction
    // the drag went: from (1,4) to (3,2) covers days 1 to 3 and slots 2 to 4, nine cells. It is
    // rebuilt on each update, so dragging back releases cells.
    for (int d = std::min(_dragStart->day, day); d <= std::max(_dragStart->day, day); ++d) {
        for (int s = std::min(_dragStart->slot, slot); s <= std::max(_dragStart->slot, slot); ++s)
            cells.emplace_back(d, s);
    }
    _select(std::move(cells), false);
    _rebuildNow();
}

// The selection stays, ready for applyWishValue().
void WishesPanelModel::onDragEnd() {
    _dragStart.reset();
    _dragging = false;
}

void WishesPanelModel::applyWishValue(std::int64_t value) {
    if (_selection.empty() || !_wisher) return;
    try {
        std::unordered_map<CellPosition, std::int64_t> oldValues;
        // Old values have to be read before the first write below, or undo would restore the new
        // value. If two cells hold 0 and 1 and 2 is applied, the step stores 0 and 1 as old values
        // and 2 as the new one.
        for (const auto& cell : _selection) oldValues.emplace(cell, _wisher->getWish(cell.day, cell.slot));
        WishChange change(std::unordered_set<CellPosition>(_selection.begin(), _selection.end()), std::move(oldValues),
                          value);
        for (const auto& cell : _selection) _wisher->setWish(cell.day, cell.slot, value);
        _clearSelection();
        _undoStack.push_back(std::move(change));
        // A fresh edit ends the redo line, since those steps were recorded against a grid that has
        // now moved on.
        _redoStack.clear();
    } catch (const std::exception& error) {
        LoggingSystem::logError("WishesPanel: Error applying wish value: " + wishesPanelErrorText(error));
        return;
    }
    _rebuildNow();
    _notifyEntity();
    _markDocumentChanged();
}

void WishesPanelModel::undo() {
    if (_undoStack.empty() || !_wisher) return;
    try {
        // The step is moved out before the pop, which destroys the stack's element; a reference to
        // it would dangle.
        WishChange change = std::move(_undoStack.back());
        _undoStack.pop_back();
        _redoStack.push_back(change);
        for (const auto& cell : change.cells) {
            const auto old = change.oldValues.find(cell);
            // Each cell gets its own earlier value back; one without a recorded value falls back
            // to 0.
            _wisher->setWish(cell.day, cell.slot, old != change.oldValues.end() ? old->second : 0);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError("WishesPanel: Undo operation failed: " + wishesPanelErrorText(error));
        // After a failure part of the step may already be written, so the recorded steps no longer
        // fit the grid and both stacks are emptied.
        _undoStack.clear();
        _redoStack.clear();
    }
    _rebuildNow();
    _notifyEntity();
    _markDocumentChanged();
}

// Mirror of undo(), with one difference: a single new value goes into all cells of the step.
void WishesPanelModel::redo() {
    if (_redoStack.empty() || !_wisher) return;
    try {
        WishChange change = std::move(_redoStack.back());
        _redoStack.pop_back();
        _undoStack.push_back(change);
        for (const auto& cell : change.cells) _wisher->setWish(cell.day, cell.slot, change.newValue);
    } catch (const std::exception& error) {
        LoggingSystem::logError("WishesPanel: Redo operation failed: " + wishesPanelErrorText(error));
        _undoStack.clear();
        _redoStack.clear();
    }
    _rebuildNow();
    _notifyEntity();
    _markDocumentChanged();
}

// Only the selection is saved; undo steps and a running drag are not. Cell (1,4) becomes "1,4".
PanelState WishesPanelModel::captureState() const {
    std::vector<std::string> cells;
    for (const auto& cell : _selection) cells.push_back(std::to_string(cell.day) + "," + std::to_string(cell.slot));
    return PanelState(0.0, Message{{"selectedCells", cells}});
}

void WishesPanelModel::restoreState(const PanelState& state) {
    const auto& values = state.formValues();
    // A state without this key leaves the current selection alone, whereas an empty list clears
    // it.
    if (!values.contains("selectedCells")) return;
    const auto* list = values.get<std::vector<std::string>>("selectedCells");
    if (!list) {
        LoggingSystem::logError("WishesPanel: Error restoring state: selectedCells is not a list");
        return;
    }
    std::vector<CellPosition> cells;
    for (const auto& text : *list) {
        const auto comma = text.find(',');
        // Exactly one comma is required: "2,5" is read as day 2, slot 5, while "25" and "1,2,3"
        // are skipped without dropping the rest of the list.
        if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) continue;
        const auto day = wishesPanelReadInt(std::string_view(text).substr(0, comma));
        const auto slot = wishesPanelReadInt(std::string_view(text).substr(comma + 1));
        if (day && slot) cells.emplace_back(*day, *slot);
    }
    _select(std::move(cells), false);
    _rebuildNow();
}

// A null entity fails both casts and gives false.
bool WishesPanelModel::canCopyWishes() const {
    return dynamic_cast<const Professor*>(_entity.get()) != nullptr ||
           dynamic_cast<const CourseLecture*>(_entity.get()) != nullptr;
}

bool WishesPanelModel::supportsProfiles() const {
    return dynamic_cast<const Professor*>(_entity.get()) != nullptr;
}

std::vector<std::shared_ptr<MVObject>> WishesPanelModel::copyCandidates() const {
    std::vector<std::shared_ptr<MVObject>> candidates;
    const auto& school = _environment.school();
    if (!school || !_entity) return candidates;
    if (dynamic_cast<const Professor*>(_entity.get())) {
        for (const auto& professor : school->professors()) {
            // Teachers are offered whatever their time collection; only lectures are filtered by
            // it.
            if (professor && professor.get() != _entity.get()) candidates.push_back(professor);
        }
    } else if (dynamic_cast<const CourseLecture*>(_entity.get())) {
        for (const auto& lecture : school->courseLectures()) {
            if (!lecture || lecture.get() == _entity.get()) continue;
            std::shared_ptr<TimeCollection> collection;
            try {
                collection = lecture->getTimeCollection();
            } catch (const std::exception&) {
            }
            // Same fallback as in _initializeWisher(), so a lecture without a collection of its
            // own is compared by the one its panel would use.
            if (!collection) collection = school->getTimeCollection();
            // If this model has no collection, nothing matches and no lecture is offered.
            if (wishesPanelSameCollection(collection, _timeCollection)) candidates.push_back(lecture);
        }
    }
    return candidates;
}

std::string WishesPanelModel::wishSourceLabel(const MVObject& object) {
    try {
        if (const auto* lecture = dynamic_cast<const CourseLecture*>(&object)) {
            const auto course = lecture->getCourse();
            const std::string own = lecture->getName();
            // Needs both names: course "Algebra" and lecture "Group 2" give "Algebra - Group 2".
            // Without a usable course name the lecture's own name stands alone.
            if (course && !course->getName().empty() && !own.empty()) return course->getName() + " - " + own;
            if (!own.empty()) return own;
        }
        const std::string name = object.getName();
        if (!name.empty()) return name;
        return "?";
    } catch (const std::exception&) {
        return "?";
    }
}

Task<void> WishesPanelModel::copyWishesFrom(std::shared_ptr<BoardDialogs> dialogs) {
    // Keeps the model alive across the waits below, during which the panel and its state may be
    // released.
    const auto self = shared_from_this();
    if (!canCopyWishes()) co_return;
    const S texts = appStrings();
    const auto target = _entity;

    auto candidates = copyCandidates();
    if (candidates.empty()) {
        auto telling =
            dialogs->showCopyResultDialog(texts.copyClose(), texts.copyNoOtherEntities(), texts.copyResultTitle());
        co_await std::move(telling);
        co_return;
    }
    auto picking = dialogs->showCopySourcePicker(texts.cancel(), std::move(candidates), texts.copyWishesHint(),
                                                 &WishesPanelModel::wishSourceLabel, texts.copyWishesPickerTitle());
    const auto chosen = co_await std::move(picking);
    // The user may have cancelled, or the panel may have closed while the picker was open; in
    // either case nothing is copied.
    if (!chosen || !mounted() || _entity != target) co_return;

    // The copy writes straight to the target and adds no step to the undo stack.
    const CopyWishesResult result = CopyWishesService::copy(chosen, target);
    _rebuildNow();
    _notifyEntity();
    const bool teacher = dynamic_cast<const Professor*>(target.get()) != nullptr;
    _environment.broadcastChange(DataChange(ChangeType::updated, teacher ? "professor" : "courseLecture",
                                            std::to_string(target->id), {}, "Copied wishes to " + target->getName()));

    // Handlers of the broadcast may have closed the panel. The copy stands; only the result dialog
    // is left out.
    if (!mounted()) co_return;
    std::string text =
        texts.copyWishesResult(static_cast<long long>(result.copied), static_cast<long long>(result.skipped));
    if (result.profileCopied) text += " " + texts.copyProfileAlsoCopied();
    auto telling = dialogs->showCopyResultDialog(texts.copyClose(), text, texts.copyResultTitle());
    co_await std::move(telling);
}

// Does nothing for an entity that is not a teacher. The change is broadcast only after
// setProfile() has succeeded, but the redraw follows a failure too, so the view shows the profile
// the teacher really has.
void WishesPanelModel::onProfileChanged(const std::shared_ptr<ProfessorProfile>& profile) {
    auto professor = std::dynamic_pointer_cast<Professor>(_entity);
    if (!professor) return;
    try {
        professor->setProfile(profile);
        _environment.broadcastChange(DataChange(ChangeType::updated, "professor", std::to_string(professor->id), {},
                                                "Assigned profile to " + professor->getName()));
    } catch (const std::exception& error) {
        LoggingSystem::logError("WishesPanel: Error in profile changed handler: " + wishesPanelErrorText(error));
    }
    _rebuildNow();
}

}  // namespace morvalen
